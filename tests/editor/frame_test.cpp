/*
 * Tests of the editor's whole frame. Each test opens the editor through EditorFixture, runs frames
 * in the harness, then reads what was drawn: text runs found by their string, rectangles found by
 * fill colour, and raw ImGui vertices scanned with the two helpers here. Expected positions come
 * from the 900 by 580 window, the 16 px panel margin, column widths of 170 and 360 px plus a third
 * column taking the rest, and 16 px gaps between columns. Other tests check that the parameter
 * setter is never called, that the preset snapshot is taken once per opening, that parameters stay
 * owned for as long as the window lives, and that steady frames allocate nothing.
 */
#include "allocation_counter.h"
#include "editor/frame.h"
#include "editor/memory_slots.h"
#include "editor_fixture.h"
#include "framework/gui/param_write.h"
#include "presets/preset.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <optional>

namespace {

using fw::gui::Color32;
using fw::gui::FontId;
using quorvin::editor::slots::loaded_preset_snapshot;
using quorvin::presets::UserPreset;

// These constants must match what default_state reports; every expected position below derives
// from them and from panel_margin.
constexpr float width = 900.0f;
constexpr float height = 580.0f;
constexpr float panel_margin = 16.0f;

// The vertical extent of every vertex painted in `color` within two pixels of x.
std::optional<std::pair<float, float>> vertical_line_at(const ImDrawData& d, float x,
                                                        Color32 color) {
    // Stays empty until a vertex matches, so a caller can tell "no line here" apart from a line
    // that starts at y 0.
    std::optional<std::pair<float, float>> span;
    // Walks each vertex buffer of each draw list directly, ignoring draw commands and clip rects,
    // so any vertex of the colour counts wherever it was drawn.
    for (int l = 0; l < d.CmdListsCount; ++l)
        for (const ImDrawVert& v : d.CmdLists[l]->VtxBuffer) {
            // The 2 px tolerance on x admits vertices on both sides of a thin line's centre, as
            // the widened quad of an anti-aliased stroke has them.
            if (v.col != color.packed() || std::fabs(v.pos.x - x) > 2.0f) continue;
            // The first match seeds both ends, so the min and max that follow leave it unchanged.
            if (!span) span = {v.pos.y, v.pos.y};
            span->first = std::min(span->first, v.pos.y);
            span->second = std::max(span->second, v.pos.y);
        }
    return span;
}

TEST(EditorFrame, WindowStateDefaultsTo900By580) {
    const auto state = quorvin::editor::default_state();
    EXPECT_EQ(state->size(), (fw::gui::Size{900, 580}));
    // Compares the pointers, not the values: each call must hand out a new state object.
    EXPECT_NE(state, quorvin::editor::default_state()) << "a new state each time";
}

TEST(EditorFrame, TitleRowStatusStripAndColumnHeaders) {
    EditorFixture f;
    auto h = f.open();
    h->run_frames(2);

    const auto title = h->find_text("QUORVIN");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font, FontId::monospace(26.0f));
    EXPECT_EQ(title->color, Color32::hex(0xFFFFFF));
    EXPECT_NEAR(title->bounds.min.x, panel_margin, 3.0f);

    const auto subtitle = h->find_text("Feedback Network Synthesizer");
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->font, FontId::proportional(12.0f));
    EXPECT_EQ(subtitle->color, Color32::hex(0xC8B478));
    EXPECT_GT(subtitle->bounds.min.y, title->bounds.max.y);

    // The strip: 28 px along the bottom edge, the full width.
    const auto strip = h->bounds_of(Color32::hex(0x1C1E1C));
    ASSERT_TRUE(strip);
    // The strip runs from 580 - 28 = 552 down to 580; 0.6 px of slack allows for half-pixel
    // placement of filled rectangles.
    EXPECT_NEAR(strip->min.y, height - 28.0f, 0.6f);
    EXPECT_NEAR(strip->max.y, height, 0.6f);
    EXPECT_NEAR(strip->min.x, 0.0f, 0.6f);
    EXPECT_NEAR(strip->max.x, width, 0.6f);

    const auto background = h->bounds_of(Color32::hex(0x09090B));
    ASSERT_TRUE(background);
    EXPECT_NEAR(background->max.y, height - 28.0f, 0.6f) << "the central panel ends at the strip";

    for (const char* name : {"GLOBAL", "FREEZE", "NETWORK"}) {
        const auto header = h->find_text(name);
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(header->font, FontId::monospace(12.0f)) << name;
        EXPECT_EQ(header->color, Color32::hex(0xFFFFFF)) << name;
    }
    // Headers are centred in their column: GLOBAL in 170 px, NETWORK in the rest.
    const auto global = h->find_text("GLOBAL");
    // GLOBAL's column starts at the margin and is 170 px wide, so its header's centre is expected
    // at 16 + 85 = 101.
    EXPECT_NEAR((global->bounds.min.x + global->bounds.max.x) / 2, panel_margin + 85.0f, 2.0f);
    // The third column starts after 170 + 16 + 360 + 16 = 562 px of panel, at x 578, and ends at
    // 900 - 16 = 884, so NETWORK's centre should be near 731.
    const float col3_left = panel_margin + 562.0f;
    const float col3_right = width - panel_margin;
    const auto network = h->find_text("NETWORK");
    EXPECT_NEAR((network->bounds.min.x + network->bounds.max.x) / 2, (col3_left + col3_right) / 2,
                2.0f);
    EXPECT_GT(global->bounds.min.y, subtitle->bounds.max.y + 12.0f);
}

// The distance from `corner` to the nearest vertex painted in exactly `color`.
float nearest_vertex(const ImDrawData& d, ImVec2 corner, Color32 color) {
    // Returned when nothing has the colour, which makes an EXPECT_GT pass and an EXPECT_LT fail.
    float nearest = 1e9f;
    for (int l = 0; l < d.CmdListsCount; ++l)
        for (const ImDrawVert& v : d.CmdLists[l]->VtxBuffer)
            if (v.col == color.packed())
                nearest = std::min(nearest, std::hypot(v.pos.x - corner.x, v.pos.y - corner.y));
    return nearest;
}

TEST(EditorFrame, TheStatusStripHasRoundedUpperCornersAndASeparatorAlongItsTop) {
    EditorFixture f;
    auto h = f.open();
    h->run_frames(2);
    const Color32 fill = Color32::hex(0x1C1E1C);
    // The strip's top edge: 580 - 28 = 552.
    const float top = height - 28.0f;
    // A corner of radius 8 keeps its fill 8 (1 - 1/sqrt 2) px away from the square corner.
    EXPECT_GT(nearest_vertex(h->draw_data(), ImVec2(0, top), fill), 2.0f);
    // The upper corners must keep their fill more than 2 px away; the lower corners stay square,
    // with a fill vertex within 1 px of the window's corners.
    EXPECT_GT(nearest_vertex(h->draw_data(), ImVec2(width, top), fill), 2.0f);
    EXPECT_LT(nearest_vertex(h->draw_data(), ImVec2(0, height), fill), 1.0f);
    EXPECT_LT(nearest_vertex(h->draw_data(), ImVec2(width, height), fill), 1.0f);

    // The separator: a 1 px line in the non-interactive stroke across the strip's top.
    std::optional<fw::gui::Rect> strip_line;
    // Bounds every vertex in the stroke colour that lies no higher than one pixel above the
    // strip's top.
    const ImDrawData& d = h->draw_data();
    for (int l = 0; l < d.CmdListsCount; ++l)
        for (const ImDrawVert& v : d.CmdLists[l]->VtxBuffer) {
            // The y cut-off leaves out the column dividers in the same colour, since they end at
            // 552 - 16 = 536, well above 551.
            if (v.col != Color32::hex(0x27272A).packed() || v.pos.y < top - 1.0f) continue;
            if (!strip_line) strip_line = fw::gui::Rect{{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}};
            strip_line->min = {std::min(strip_line->min.x, v.pos.x),
                               std::min(strip_line->min.y, v.pos.y)};
            strip_line->max = {std::max(strip_line->max.x, v.pos.x),
                               std::max(strip_line->max.y, v.pos.y)};
        }
    ASSERT_TRUE(strip_line);
    EXPECT_NEAR(strip_line->min.x, 0.0f, 0.6f);
    EXPECT_NEAR(strip_line->max.x, width, 0.6f);
    // Anti-aliased lines widen their quads; the middle stays on the centre of the strip's top
    // pixel row (a centre on a row edge would paint two rows at half strength).
    EXPECT_FLOAT_EQ((strip_line->min.y + strip_line->max.y) / 2, top + 0.5f);
    // Under 4 px tall, so a thin line passes but a filled band in this colour fails.
    EXPECT_LT(strip_line->height(), 4.0f);
}

TEST(EditorFrame, DividersRunDownTheColumnRowInTheMiddleOfEachGap) {
    EditorFixture f;
    auto h = f.open();
    h->run_frames(2);
    const Color32 border = Color32::hex(0x27272A);
    // GLOBAL ends at 16 + 170 = 186; the 16 px gap after it has its middle at 194.
    const float x1 = panel_margin + 170.0f + 8.0f;
    // The second column ends at 186 + 16 + 360 = 562; the middle of the next gap is at 570.
    const float x2 = panel_margin + 170.0f + 16.0f + 360.0f + 8.0f;
    const auto header = h->find_text("GLOBAL");
    ASSERT_TRUE(header);
    for (float x : {x1, x2}) {
        const auto line = vertical_line_at(h->draw_data(), x, border);
        ASSERT_TRUE(line) << x;
        // The divider tops may be up to 4 px from the header text's top.
        EXPECT_NEAR(line->first, header->bounds.min.y, 4.0f) << "from the columns' top";
        // Dividers stop a panel margin above the strip: 580 - 28 - 16 = 536.
        EXPECT_NEAR(line->second, height - 28.0f - panel_margin, 1.0f) << "to the row's bottom";
    }
}

TEST(EditorFrame, HeaderRowSeparatorAndColumnsStackWithTheirSpaces) {
    EditorFixture f;
    auto h = f.open();
    h->run_frames(2);
    const Color32 stroke = Color32::hex(0x27272A);

    // The separator: one line across the panel's inner width, under the header row
    // (the dividers below it are the other lines in this stroke).
    const float x1 = panel_margin + 178.0f;
    const float x2 = panel_margin + 554.0f;
    std::optional<fw::gui::Rect> separator;
    const ImDrawData& d = h->draw_data();
    for (int l = 0; l < d.CmdListsCount; ++l)
        for (const ImDrawVert& v : d.CmdLists[l]->VtxBuffer) {
            // Keeping only the upper half of the window leaves out the strip's separator at 552.
            if (v.col != stroke.packed() || v.pos.y > height / 2) continue;
            // Drops vertices within 3 px of either divider, so only the horizontal separator is
            // left in this colour.
            if (std::fabs(v.pos.x - x1) < 3.0f || std::fabs(v.pos.x - x2) < 3.0f) continue;
            if (!separator) separator = fw::gui::Rect{{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}};
            separator->min = {std::min(separator->min.x, v.pos.x),
                              std::min(separator->min.y, v.pos.y)};
            separator->max = {std::max(separator->max.x, v.pos.x),
                              std::max(separator->max.y, v.pos.y)};
        }
    ASSERT_TRUE(separator);
    EXPECT_NEAR(separator->min.x, panel_margin, 0.6f);
    EXPECT_NEAR(separator->max.x, width - panel_margin, 0.6f);
    // The middle of the anti-aliased quad's vertical extent is the line's centre.
    const float separator_y = (separator->min.y + separator->max.y) / 2;
    // A fraction of exactly 0.5 (78.5, say) places the centre in the middle of a pixel row, not on
    // the edge between two rows.
    EXPECT_FLOAT_EQ(separator_y - std::floor(separator_y), 0.5f) << "on one pixel row's centre";

    // Under the subtitle: item spacing 8, 12 px of space, half the separator's 6.
    const auto subtitle = h->find_text("Feedback Network Synthesizer");
    ASSERT_TRUE(subtitle);
    // The expected gap is 8 + 12 + 3 = 23 px, give or take 3.
    EXPECT_NEAR(separator_y - subtitle->bounds.max.y, 8.0f + 12.0f + 3.0f, 3.0f);

    // The columns start below the separator's 6 px: item spacing 8, then 8 px of space.
    const auto divider = vertical_line_at(d, x1, stroke);
    ASSERT_TRUE(divider);
    // The divider's top should lie 3 + 8 + 8 = 19 px below the separator's centre.
    EXPECT_NEAR(divider->first - separator_y, 3.0f + 8.0f + 8.0f, 1.0f);
}

TEST(EditorFrame, ColumnsPaintUpToThePanelsEdgesNotTheirOwn) {
    EditorFixture f;
    auto h = f.open();
    h->run_frames(2);
    const ImDrawData& d = h->draw_data();
    // A header and the horizontal extent its column is expected to have.
    struct Column {
        const char* header;
        float left, right;
    };
    // GLOBAL spans 16 to 186; NETWORK spans 578 to 884.
    const Column columns[] = {{"GLOBAL", 16.0f, 186.0f}, {"NETWORK", 578.0f, width - panel_margin}};
    for (const Column& c : columns) {
        const auto header = h->find_text(c.header);
        ASSERT_TRUE(header) << c.header;
        std::optional<ImVec4> clip;
        // Walks commands by index rather than the flat vertex buffer, so each white header vertex
        // can be traced to the command that draws it and to that command's ClipRect.
        for (int l = 0; l < d.CmdListsCount && !clip; ++l) {
            const ImDrawList& list = *d.CmdLists[l];
            for (const ImDrawCmd& cmd : list.CmdBuffer)
                for (unsigned i = 0; i < cmd.ElemCount && !clip; ++i) {
                    const ImDrawVert& v =
                        list.VtxBuffer[cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + i]];
                    if (v.col == Color32::hex(0xFFFFFF).packed() &&
                        v.pos.x >= header->bounds.min.x && v.pos.x <= header->bounds.max.x &&
                        v.pos.y >= header->bounds.min.y && v.pos.y <= header->bounds.max.y)
                        clip = cmd.ClipRect;
                }
        }
        ASSERT_TRUE(clip) << c.header;
        // ClipRect holds left, top, right and bottom in x, y, z and w; the clip must reach more
        // than 4 px past the column's own sides.
        EXPECT_LT(clip->x, c.left - 4.0f) << c.header;
        EXPECT_GT(clip->z, c.right + 4.0f) << c.header;
        // The clip reaches at least to the panel's inner right edge at 884.
        EXPECT_GE(clip->z, width - panel_margin) << c.header;
    }
}

TEST(EditorFrame, FramesReadButNeverWriteParameters) {
    EditorFixture f;
    auto h = f.open();
    // A hovering pointer in the middle of the window, over five frames, must still produce no
    // setter calls.
    h->move_mouse(450, 300);
    h->run_frames(5);
    EXPECT_TRUE(h->setter().calls.empty());
}

TEST(EditorFrame, TheSnapshotIsTakenInTheFirstFrameOfEachOpening) {
    EditorFixture f;
    // This setter is separate from the harness's own, so the mix change below reaches the
    // parameters without going through the editor's frames.
    fw::gui::RecordingSetter setter;
    {
        auto h = f.open();
        // There is no snapshot before the first frame, so the frame takes it, not open().
        EXPECT_FALSE(loaded_preset_snapshot.present(h->context().memory()));
        h->run_frame();
        const UserPreset* first = loaded_preset_snapshot.find(h->context().memory());
        ASSERT_NE(first, nullptr);
        // The snapshot is a preset built from the parameters as they are, with both strings empty.
        EXPECT_EQ(*first, UserPreset::from_params(*f.params, "", ""));
        EXPECT_TRUE(first->name.empty());

        // Turning a knob while open leaves the snapshot alone.
        fw::gui::set_float(setter, f.params->mix, 0.9f);
        h->run_frame();
        // The snapshot is not taken again on later frames, so it still holds the old mix.
        EXPECT_NE(loaded_preset_snapshot.find(h->context().memory())->mix, 0.9f);
        // Moves off the default tab, so the reopening below can show that memory starts over.
        quorvin::editor::slots::selected_tab.set(h->context().memory(), 2);
    }
    // Reopened: defaults again, and a snapshot of the parameters as they are now.
    auto h = f.open();
    h->run_frame();
    // The fallback of 9 differs from the expected 0, so an absent slot cannot pass this check.
    EXPECT_EQ(quorvin::editor::slots::selected_tab.get_or(h->context().memory(), 9), 0)
        << "the Nodes page again";
    EXPECT_FLOAT_EQ(loaded_preset_snapshot.find(h->context().memory())->mix, 0.9f);
}

TEST(EditorFrame, ShareTheObjectsItWasGivenForAsLongAsItLives) {
    EditorFixture f;
    // A weak_ptr watches the parameters without keeping them alive.
    std::weak_ptr<quorvin::params::QuorvinParams> params = f.params;
    auto h = f.open();
    f.params.reset();
    f.viz.reset();
    f.editor.reset(); // the plug-in drops its editor; the open window keeps its references
    h->run_frame();
    // After the fixture drops every reference and a frame runs, the parameters still live through
    // the harness.
    EXPECT_FALSE(params.expired());
    h.reset();
    // They expire only when the harness goes, so the window was their last owner.
    EXPECT_TRUE(params.expired());
}

TEST(EditorFrame, SteadyFramesAllocateNothingOfTheirOwn) {
    EditorFixture f;
    auto h = f.open();
    // Warm-up frames first, so allocations made while the editor settles are left out of the
    // count.
    h->run_frames(5);
    // Created only after the warm-up, so its count covers just the 30 steady frames.
    test_support::AllocationCounter counter;
    h->run_frames(30);
    EXPECT_EQ(counter.allocations(), 0u);
}

} // namespace
