/*
 * Checks the Harness's read-back of a frame's draw data: find_text returns a drawn string's font,
 * colour and screen bounds, and bounds_of returns the box covered by one fill colour, or nothing
 * when no shape has that colour.
 */
#include "framework/gui/testing/harness.h"
#include "framework/gui/widgets.h"
#include "test_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace fw::gui {
namespace {

TEST(GuiDrawInspection, ReadsTextBackWithItsFontColourAndPlace) {
    auto editor = make_test_editor(
        [](Context& ctx, ParamSetter&) {
            in_window([&] {
                ImGui::SetCursorScreenPos(ImVec2(40, 50));
                // An explicit colour with no alpha argument; the read-back below must give the
                // same Color32 back.
                label(ctx, "EXC  1 ─ 2", FontId::monospace(11.0f), Color32::hex(0x78DC64));
                label(ctx, "Mix 50%", FontId::proportional(12.0f));
                label(ctx, "█▓▒░", FontId::monospace(11.0f), Color32::hex(0x50A050, 128));
            });
        },
        FontConfig{{12.0f}, {11.0f}});
    Harness h(*editor);
    h.run_frame();

    const auto exc = h.find_text("EXC  1 ─ 2");
    ASSERT_TRUE(exc);
    EXPECT_EQ(exc->font, FontId::monospace(11.0f));
    EXPECT_EQ(exc->color, Color32::hex(0x78DC64));
    // Loose tolerances allow for glyph bearings and line spacing between the cursor and the first
    // inked pixel.
    EXPECT_NEAR(exc->bounds.min.x, 40.0f, 2.0f);
    EXPECT_NEAR(exc->bounds.min.y, 50.0f, 4.0f);

    const auto mix = h.find_text("Mix 50%");
    ASSERT_TRUE(mix) << "labels without a colour use the non-interactive foreground";
    EXPECT_EQ(mix->color, h.context().style().visuals.widgets.noninteractive.fg_stroke.color);
    // The second label is laid out below the first, not beside it.
    EXPECT_GT(mix->bounds.min.y, exc->bounds.max.y);

    const auto blocks = h.find_text("█▓▒░");
    ASSERT_TRUE(blocks);
    // The alpha of 128 passed to the label must survive into the draw data.
    EXPECT_EQ(blocks->color, Color32::hex(0x50A050, 128));
}

TEST(GuiDrawInspection, FindsTheBoxOfAPaintedColour) {
    auto editor = make_test_editor([](Context&, ParamSetter&) {
        in_window([] {
            // Only the top corners are rounded, yet the reported box must still span the full
            // rectangle, within 0.6 px.
            ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(10, 20), ImVec2(110, 48),
                                                      Color32::hex(0x1C1E1C).packed(), 8.0f,
                                                      ImDrawFlags_RoundCornersTop);
        });
    });
    Harness h(*editor);
    h.run_frame();
    const auto box = h.bounds_of(Color32::hex(0x1C1E1C));
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->min.x, 10.0f, 0.6f);
    EXPECT_NEAR(box->min.y, 20.0f, 0.6f);
    EXPECT_NEAR(box->max.x, 110.0f, 0.6f);
    EXPECT_NEAR(box->max.y, 48.0f, 0.6f);
    // A colour that was never painted gives an empty result.
    EXPECT_FALSE(h.bounds_of(Color32::hex(0x123456)));
}

} // namespace
} // namespace fw::gui
