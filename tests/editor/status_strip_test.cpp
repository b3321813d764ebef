#include "editor/memory_slots.h"
#include "editor/node_links.h"
#include "editor/status_strip.h"
#include "editor_fixture.h"
#include "framework/gui/param_write.h"
#include "presets/preset.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

namespace {

using fw::gui::Color32;
using fw::gui::FontId;
using quorvin::editor::DELAY_PATTERNS;
using quorvin::presets::UserPreset;

constexpr float strip_top = 580.0f - 28.0f;

struct StripFixture : EditorFixture {
    std::unique_ptr<fw::gui::Harness> h = open();
    StripFixture() { h->run_frames(2); }

    fw::gui::RecordingSetter& setter() { return h->setter(); }
    fw::gui::Memory& memory() { return h->context().memory(); }
    fw::gui::TextRun text(std::string_view t) {
        const auto run = h->find_text(t);
        EXPECT_TRUE(run) << t;
        return run.value_or(fw::gui::TextRun{});
    }
    void click_text(std::string_view t) {
        const auto run = text(t);
        h->click(run.bounds.center().x, run.bounds.center().y);
        h->run_frame();
    }
    // The PANIC/CLEAR control: the CLEAR text's centre, under the cover or not.
    fw::gui::Vec2 control() {
        const auto clear = h->find_text("CLEAR");
        EXPECT_TRUE(clear);
        return clear ? clear->bounds.center() : fw::gui::Vec2{};
    }
    void click_control() {
        const auto c = control();
        h->click(c.x, c.y);
    }
    // The CLEAR text itself, drawn last over its four outline copies.
    Color32 clear_color() {
        std::optional<fw::gui::TextRun> last;
        for (const auto& run : h->texts())
            if (run.text == "CLEAR") last = run;
        EXPECT_TRUE(last);
        return last ? last->color : Color32{};
    }
    bool armed() { return quorvin::editor::slots::panic_armed.get_or(memory(), false); }
};

TEST(StatusStrip, ReadsMakerBarsAndTempoOnlyWhenTheHostGivesOne) {
    StripFixture f;
    const auto maker = f.text("Corvalent & Quill");
    EXPECT_EQ(maker.font, FontId::monospace(10.0f));
    EXPECT_EQ(maker.color, Color32::hex(0x786E5A));
    EXPECT_GT(maker.bounds.min.y, strip_top);
    EXPECT_FALSE(f.h->find_text("0.0 BPM"));
    for (const auto& run : f.h->texts())
        EXPECT_EQ(run.text.find("BPM"), std::string::npos) << run.text;

    f.viz->set_tempo(120.0f);
    f.h->run_frame();
    const auto tempo = f.text("120.0 BPM");
    EXPECT_EQ(tempo.color, Color32::hex(0x71717A));
    const auto pattern = f.text("Delay Pattern: Mesh");
    EXPECT_GT(pattern.bounds.min.x, tempo.bounds.max.x);
    EXPECT_EQ(pattern.color, Color32::hex(0x8CB48C));
    EXPECT_TRUE(f.h->find_text("v0.2.1"));
}

TEST(StatusStrip, HoveringTheMakerOrTheVersionShowsTheAboutBox) {
    for (const char* anchor : {"Corvalent & Quill", "v0.2.1"}) {
        StripFixture f;
        const auto run = f.text(anchor);
        f.h->move_mouse(run.bounds.center().x, run.bounds.center().y);
        f.h->run_frames(2);
        EXPECT_TRUE(f.h->find_text("Quorvin")) << anchor;
        EXPECT_TRUE(f.h->find_text("Version 0.2.1")) << anchor;
        EXPECT_TRUE(f.setter().calls.empty());
    }
}

TEST(DelayPatterns, ThePatternMenuOpensUpwardsInsideTheWindowAndWritesSixteenSets) {
    StripFixture f;
    f.click_text("Delay Pattern: Mesh");
    // Every name in the menu, above the strip and within the window.
    const char* names[] = {"Mesh", "Ring", "Diffusion", "Ping Pong", "Spiral", "Cluster"};
    float last_y = 0.0f;
    for (const char* name : names) {
        const auto item = f.text(name);
        EXPECT_LT(item.bounds.max.y, strip_top) << name;
        EXPECT_GE(item.bounds.min.x, 0.0f) << name;
        EXPECT_LE(item.bounds.max.x, 900.0f) << name;
        EXPECT_GT(item.bounds.min.y, last_y) << name << " in index order";
        last_y = item.bounds.min.y;
    }
    EXPECT_TRUE(f.setter().calls.empty());

    f.params->node_count.set_normalized(0.0); // two nodes: the others still get their times
    f.click_text("Cluster");
    const auto& calls = f.setter().calls;
    ASSERT_EQ(calls.size(), 16u);
    for (std::size_t k = 0; k < 8; ++k) {
        const auto& node = f.params->nodes[k];
        EXPECT_EQ(calls[2 * k].param, &node.delay_sync) << k;
        EXPECT_EQ(calls[2 * k].normalized, 0.0) << k;
        EXPECT_EQ(calls[2 * k + 1].param, &node.delay_ms) << k;
        EXPECT_EQ(calls[2 * k + 1].normalized,
                  node.delay_ms.plain_to_normalized(DELAY_PATTERNS[5][k]))
            << k;
    }
    EXPECT_FALSE(f.h->find_text("Diffusion")) << "the menu closed";
    EXPECT_TRUE(f.h->find_text("Delay Pattern: Cluster"));
}

TEST(DelayPatterns, TheButtonTogglesTheMenuAndAClickOutsideClosesIt) {
    StripFixture f;
    f.click_text("Delay Pattern: Mesh");
    EXPECT_TRUE(f.h->find_text("Spiral"));
    f.click_text("Delay Pattern: Mesh");
    EXPECT_FALSE(f.h->find_text("Spiral")) << "a second click closes it";
    f.click_text("Delay Pattern: Mesh");
    f.h->click(450.0f, 300.0f);
    f.h->run_frame();
    EXPECT_FALSE(f.h->find_text("Spiral")) << "a click elsewhere closes it";
    EXPECT_TRUE(f.setter().calls.empty());
}

// The menu stands on the button, its lower edge on the button's upper edge, and covers no part
// of it; the button's own tooltip is a 10 pt label in the default colour.
TEST(DelayPatterns, TheMenuStandsOnTheButtonAndTheTooltipIsSmallText) {
    StripFixture f;
    const Color32 button_fill = Color32::hex(0x324632, 100);
    const fw::gui::Rect strip{{0.0f, strip_top}, {900.0f, 580.0f}};
    const auto button = f.h->bounds_of(button_fill, strip);
    ASSERT_TRUE(button);
    const auto label = f.text("Delay Pattern: Mesh");
    f.h->move_mouse(label.bounds.center().x, label.bounds.center().y);
    f.h->run_frames(2);
    const auto tooltip = f.text("How delay times are distributed across nodes");
    EXPECT_EQ(tooltip.font, FontId::proportional(10.0f));
    EXPECT_EQ(tooltip.color, Color32::hex(0xA1A1AA));

    f.click_text("Delay Pattern: Mesh");
    f.h->move_mouse(450.0f, 300.0f); // away, so that the button is drawn at rest
    f.h->run_frames(2);
    const auto menu = f.h->bounds_of(Color32::hex(0x191E19, 245));
    ASSERT_TRUE(menu);
    // Filled shapes keep their exact colour half a pixel inside their edges.
    EXPECT_NEAR(button->min.y - menu->max.y, 1.0f, 0.5f)
        << "its lower edge on the button's upper edge";
    EXPECT_NEAR(menu->min.x, button->min.x, 0.5f);
    EXPECT_LE(menu->max.y, f.text("Delay Pattern: Mesh").bounds.min.y);
}

// With nodes 1 and 2 linked (the default), a pattern's times are kept as they are: the Nodes
// page does not take the pattern for a linked edit and rescale the partner.
TEST(DelayPatterns, LinkedNodesKeepThePatternsTimes) {
    StripFixture f;
    f.h->run_frames(3); // the Nodes page builds its links
    f.click_text("Delay Pattern: Mesh");
    f.click_text("Ring");
    f.h->run_frames(4);
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(f.params->nodes[k].delay_ms.plain(), DELAY_PATTERNS[1][k],
                    DELAY_PATTERNS[1][k] * 1e-3)
            << "node " << k + 1;
}

TEST(PanicClear, TheFirstClickArmsTheSecondPanicsAndRestoresTheSnapshot) {
    StripFixture f;
    const UserPreset snapshot = *quorvin::editor::slots::loaded_preset_snapshot.find(f.memory());
    // The user turns things after the window opened.
    fw::gui::set_float(f.setter(), f.params->mix, 0.9f);
    fw::gui::set_float(f.setter(), f.params->nodes[3].delay_ms, 777.0f);
    f.setter().calls.clear();

    f.click_control();
    EXPECT_TRUE(f.armed());
    EXPECT_TRUE(f.setter().calls.empty());
    EXPECT_FALSE(f.viz->check_and_clear_panic());
    f.h->run_frames(2); // a tooltip whose text grew takes its new size in a later frame
    EXPECT_TRUE(f.h->find_text("Restore to last loaded preset"));

    f.click_control();
    EXPECT_FALSE(f.armed());
    EXPECT_TRUE(f.viz->check_and_clear_panic());
    ASSERT_EQ(f.setter().calls.size(), 121u);
    fw::gui::RecordingSetter expected;
    expected.apply = false;
    snapshot.to_preset().apply(expected, *f.params);
    for (std::size_t i = 0; i < 121; ++i) {
        EXPECT_EQ(f.setter().calls[i].param, expected.calls[i].param) << i;
        EXPECT_EQ(f.setter().calls[i].normalized, expected.calls[i].normalized) << i;
    }
    EXPECT_FLOAT_EQ(f.params->mix.plain(), 0.5f);
    EXPECT_NEAR(f.params->nodes[3].delay_ms.plain(), 250.0, 1e-3);
    f.h->run_frames(2);
    EXPECT_TRUE(f.h->find_text("Revert changes"));
}

TEST(PanicClear, AnyOtherClickDisarms) {
    StripFixture f;
    f.click_control();
    ASSERT_TRUE(f.armed());
    f.h->click(450.0f, 300.0f); // anywhere else in the window
    EXPECT_FALSE(f.armed());
    f.click_control();
    EXPECT_TRUE(f.armed()) << "the next click arms again instead of clearing";
    EXPECT_FALSE(f.viz->check_and_clear_panic());
    EXPECT_TRUE(f.setter().calls.empty());
}

// The cover's geometry and alphas follow the armed state over 0.4 s; while it rises it is
// drawn in front of the central panel and not clipped to the strip.
TEST(PanicClear, TheCoverSlidesUpAboveTheStripAndFades) {
    StripFixture f;
    const Color32 cover = Color32::hex(0xAA2D2D);
    const auto rest = f.h->bounds_of(cover);
    ASSERT_TRUE(rest);
    const auto panic = f.text("PANIC");
    EXPECT_EQ(panic.color, Color32::hex(0xFFE6E6));
    EXPECT_EQ(f.clear_color(), Color32::hex(0xFFDCDC, 180)) << "t = 180 at rest";

    f.click_control();
    f.h->advance_clock(0.2 - 0.03); // halfway, less the click's frames
    const ImDrawData& half = f.h->run_frame();
    const auto risen = f.h->bounds_of(cover);
    ASSERT_TRUE(risen);
    EXPECT_NEAR(rest->min.y - risen->min.y, 11.0f, 1.0f);
    EXPECT_LT(risen->min.y, strip_top) << "it rises out of the strip";

    // The command that paints the cover may draw above the strip, and comes after the
    // central panel's background.
    int background_list = -1;
    int cover_list = -1;
    for (int l = 0; l < half.CmdListsCount; ++l) {
        const ImDrawList& list = *half.CmdLists[l];
        for (const ImDrawCmd& cmd : list.CmdBuffer)
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v = list.VtxBuffer[list.IdxBuffer[cmd.IdxOffset + i]];
                if (v.col == Color32::hex(0x09090B).packed()) background_list = l;
                if (v.col == cover.packed()) {
                    cover_list = l;
                    EXPECT_LE(cmd.ClipRect.y, risen->min.y) << "clipped to the strip";
                }
            }
    }
    EXPECT_GT(cover_list, background_list);

    f.h->advance_clock(0.5);
    f.h->run_frame();
    EXPECT_FALSE(f.h->bounds_of(cover)) << "gone once armed";
    EXPECT_EQ(f.clear_color(), Color32::hex(0xFFDCDC, 255));
}

// Right to left from the strip's end: the version, then the item spacing and 16 px, then the
// 72 x 20 control.
TEST(PanicClear, TheControlStandsSixteenPixelsAndOneSpacingLeftOfTheVersion) {
    StripFixture f;
    // Filled shapes keep their exact colour half a pixel inside their edges.
    const auto control = f.h->bounds_of(Color32::hex(0x781E1E));
    ASSERT_TRUE(control);
    EXPECT_NEAR(control->width() + 1.0f, 72.0f, 0.5f);
    EXPECT_NEAR(control->height() + 1.0f, 20.0f, 0.5f);
    const auto version = f.text("v0.2.1");
    EXPECT_NEAR(version.bounds.min.x - (control->max.x + 0.5f), 8.0f + 16.0f, 1.5f);
}

// A state the host loads while the window is open is what CLEAR goes back to.
TEST(PanicClear, AfterAHostStateLoadClearRestoresTheLoadedState) {
    StripFixture f;
    f.params->mix.set_normalized(0.2); // the host's loaded values land in the parameters
    f.params->nodes[0].delay_ms.set_plain(1234.0f);
    f.viz->note_host_state_load();
    f.h->run_frame();
    fw::gui::set_float(f.setter(), f.params->mix, 0.9f); // then the user turns Mix
    f.click_control();
    f.click_control();
    EXPECT_FLOAT_EQ(f.params->mix.plain(), 0.2f);
    EXPECT_NEAR(f.params->nodes[0].delay_ms.plain(), 1234.0, 1e-2);
}

} // namespace
