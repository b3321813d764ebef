#include "editor/memory_slots.h"
#include "editor/sections.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace {

using fw::gui::Color32;
using quorvin::params::FreezeModeParam;

struct GlobalFixture : EditorFixture {
    std::unique_ptr<fw::gui::Harness> h = open();
    GlobalFixture() { h->run_frames(2); }

    fw::gui::RecordingSetter& setter() { return h->setter(); }
    Color32 name_color(const char* name) { return h->find_text(name).value().color; }
    // The check box sits above its name in the cell.
    void click_cell(const char* name) {
        const auto text = h->find_text(name).value();
        h->click(text.bounds.center().x, text.bounds.min.y - 18.0f);
        h->run_frame();
    }
    void click_text(const char* text) {
        const auto run = run_with(text).value();
        h->click(run.bounds.center().x, run.bounds.center().y);
        h->run_frame();
    }
    int freeze_index() const { return params->freeze_mode.index(); }
    // Neighbouring words of one colour read back as one run.
    std::optional<fw::gui::TextRun> run_with(std::string_view word) const {
        for (const auto& run : h->texts())
            if (run.text.find(word) != std::string::npos) return run;
        return std::nullopt;
    }
};

TEST(FreezeControls, NothingRememberedAndNotFrozenTheButtonFreezesFull) {
    GlobalFixture f;
    EXPECT_EQ(f.name_color("Full"), Color32::hex(0x8CA08C));
    EXPECT_EQ(f.name_color("+In"), Color32::hex(0x647864));
    f.click_text("Freeze");
    ASSERT_EQ(f.setter().calls.size(), 1u);
    EXPECT_EQ(f.setter().calls[0].normalized, 1.0 / 3.0);
    EXPECT_EQ(f.freeze_index(), 1);
    EXPECT_EQ(f.name_color("Full"), Color32::hex(0x22D3EE)) << "frozen";
    const auto button = f.h->find_text("Freeze").value();
    EXPECT_EQ(button.color, Color32::hex(0xFFFFFF));
    EXPECT_TRUE(f.h->bounds_of(Color32::hex(0x22D3EE, 150))) << "the frozen fill";
    EXPECT_TRUE(f.h->find_text("Toggle freeze")) << "the pointer still rests on the button";
}

TEST(FreezeControls, PartialWhileNotFrozenIsRememberedWithoutASet) {
    GlobalFixture f;
    f.click_cell("Partial");
    EXPECT_TRUE(f.setter().calls.empty());
    EXPECT_EQ(f.name_color("Partial"), Color32::hex(0x8CA08C));
    EXPECT_EQ(f.name_color("Full"), Color32::hex(0x647864));
    f.click_text("Freeze");
    ASSERT_EQ(f.setter().calls.size(), 1u);
    EXPECT_EQ(f.freeze_index(), 3);
    // The ticked cell clicked again changes nothing.
    f.click_cell("Partial");
    EXPECT_EQ(f.setter().calls.size(), 1u);
}

TEST(FreezeControls, FrozenACellSwitchesTheModeAtOnceAndTheButtonUnfreezes) {
    GlobalFixture f;
    f.params->freeze_mode.set_normalized(2.0 / 3.0); // With Input, set by the host
    f.h->run_frame();
    EXPECT_EQ(f.name_color("+In"), Color32::hex(0x22D3EE));
    f.click_cell("Full");
    EXPECT_EQ(f.freeze_index(), 1);
    f.click_text("Freeze");
    EXPECT_EQ(f.freeze_index(), 0);
    EXPECT_EQ(f.setter().calls.size(), 2u);
}

TEST(FreezeControls, AHostsFreezeShowsUntilUnfrozenThenFullAgain) {
    GlobalFixture f;
    f.params->freeze_mode.set_normalized(1.0); // Partial
    f.h->run_frame();
    EXPECT_EQ(quorvin::editor::remembered_freeze_mode(f.h->context().memory(), *f.params),
              FreezeModeParam::Partial);
    EXPECT_EQ(f.name_color("Partial"), Color32::hex(0x22D3EE));
    f.click_text("Freeze");
    EXPECT_EQ(f.freeze_index(), 0);
    EXPECT_EQ(f.name_color("Full"), Color32::hex(0x8CA08C));
    EXPECT_FALSE(quorvin::editor::slots::remembered_freeze_mode.present(f.h->context().memory()))
        << "reading the default stores nothing";
}

TEST(GlobalColumn, FiveKnobsWithTheirLabelsInThreeRows) {
    GlobalFixture f;
    const char* labels[] = {"Mix", "Output", "Feedback", "Damping", "Spread"};
    for (const char* label : labels) {
        const auto run = f.h->find_text(label);
        ASSERT_TRUE(run) << label;
        EXPECT_EQ(run->color, Color32::hex(0xA78BFA)) << label;
        EXPECT_EQ(run->font, fw::gui::FontId::proportional(11.0f)) << label;
        EXPECT_LT(run->bounds.max.x, 16.0f + 170.0f) << label;
    }
    const auto spread = f.h->find_text("Spread");
    EXPECT_NEAR(spread->bounds.center().x, 16.0f + 85.0f, 1.0f) << "the last row is centred";
    EXPECT_GT(f.h->find_text("Feedback")->bounds.min.y, f.h->find_text("Mix")->bounds.max.y);
    EXPECT_TRUE(f.h->find_text("50 %")) << "the Mix knob's value";
}

TEST(PageTabs, RingsLightAboveTheirThresholdsAndAClickSelects) {
    GlobalFixture f;
    const Color32 muted = Color32::hex(0x71717A);
    f.params->modulation.mod_depth.set_plain(0.01f);
    f.h->run_frame();
    EXPECT_EQ(f.run_with("NODES").value().color, Color32::hex(0xFFFFFF));
    EXPECT_EQ(f.run_with("EXCITER").value().color, muted);
    EXPECT_EQ(f.run_with("MODULATION").value().color, muted);
    EXPECT_FALSE(quorvin::editor::tab_activity(*f.params).modulation);

    f.params->modulation.mod_depth.set_plain(0.011f);
    f.params->exciter.exc_source.set_normalized(1.0 / 3.0);
    f.h->run_frame();
    EXPECT_EQ(f.run_with("MODULATION").value().color, Color32::hex(0xA1A1AA));
    EXPECT_EQ(f.run_with("EXCITER").value().color, Color32::hex(0xA1A1AA));
    EXPECT_TRUE(f.h->bounds_of(Color32::hex(0xFACC15, 100))) << "the lit ring";

    const auto modulation = f.run_with("MODULATION").value();
    // The last word of its run: near the run's right end.
    const float x = modulation.bounds.max.x - 10.0f;
    const float y = modulation.bounds.center().y;
    f.h->move_mouse(x, y);
    f.h->run_frame();
    EXPECT_EQ(f.h->context().mouse_cursor(), ImGuiMouseCursor_Hand);
    f.h->click(x, y);
    f.h->run_frame();
    EXPECT_EQ(quorvin::editor::slots::selected_tab.get_or(f.h->context().memory(), 0), 2);
    EXPECT_EQ(f.run_with("MODULATION").value().color, Color32::hex(0xFFFFFF));
    EXPECT_TRUE(f.setter().calls.empty());
}

} // namespace

namespace {

TEST(PageTabs, TheBarStandsInTheColumnsCentred350PxAndItsRingsAre3PxInRadius) {
    GlobalFixture f;
    // Column 2 starts 16 + 170 + 16 px from the window's left edge and is 360 px wide; its
    // content is 350 px wide, centred, and the bar of 220 px is centred in that.
    constexpr float content_left = 16.0f + 170.0f + 16.0f + 5.0f;
    // Only the bar's row: the page below it paints in the same accent.
    const auto label = f.h->find_text("NODES").value().bounds;
    const fw::gui::Rect bar_row{{0.0f, label.min.y - 8.0f}, {900.0f, label.max.y + 8.0f}};
    const auto nodes_ring = f.h->bounds_of(Color32::hex(0x22D3EE), bar_row);
    ASSERT_TRUE(nodes_ring);
    EXPECT_NEAR(nodes_ring->center().x, content_left + 65.0f + 4.0f, 0.01f);
    // A 1 px stroke around a radius of 3, and a pixel of anti-aliasing on each side.
    EXPECT_NEAR(nodes_ring->width(), 2.0f * 3.0f + 1.0f + 2.0f, 0.5f);
}

} // namespace

namespace {

TEST(FreezeControls, AModeChosenByAClickHoldsForTheRestOfThatFrame) {
    GlobalFixture f;
    f.click_cell("Partial");
    const Color32 lit = Color32::hex(0x8CA08C);
    const Color32 dim = Color32::hex(0x647864);
    // Full is to the left of Partial: in the frame of the click on Full, the cell it
    // leaves (drawn later) is no longer ticked, and the name of the one it ticks is lit.
    const auto full = f.h->find_text("Full").value();
    f.h->click(full.bounds.center().x, full.bounds.min.y - 18.0f);
    EXPECT_EQ(f.name_color("Full"), lit);
    EXPECT_EQ(f.name_color("Partial"), dim);
    EXPECT_EQ(f.name_color("+In"), dim);
    f.h->run_frame();
    EXPECT_EQ(f.name_color("Full"), lit);
    EXPECT_EQ(f.name_color("Partial"), dim);
    EXPECT_TRUE(f.setter().calls.empty()) << "not frozen: nothing is set";
}

} // namespace
