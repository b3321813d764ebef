#include "gui/dropdown.h"

#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string_view>

namespace pellmor::gui {
namespace {

using testing::color;
using testing::distinct_theme;
using testing::WidgetFixture;

constexpr std::array<std::string_view, 3> waves = {"Sine", "Triangle", "Square"};

struct DropdownFixture {
    Theme theme = distinct_theme();
    std::size_t selected = 1;
    WidgetFixture f{[this](fw::gui::Context& ctx, fw::ParamSetter&) {
        dropdown(ctx, "wave", waves, selected, theme);
    }};
    fw::gui::Harness& h() { return f.h(); }
    // The button is 90 x 20 at (20, 20); row i of its list at y = 42 + 20 i.
    void click_button() { h().click(60.0f, 30.0f); }
    void click_row(int i) { h().click(60.0f, 52.0f + 20.0f * float(i)); }
    bool list_shown() {
        h().run_frame();
        return h().find_text("Sine").has_value(); // never the button's text in these tests
    }
};

TEST(KitDropdown, ShowsTheSelectedItemOrDashes) {
    DropdownFixture d;
    d.h().run_frame();
    const auto shown = d.h().find_text("Triangle");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->color, color(d.theme.text));
    EXPECT_NEAR(shown->bounds.min.x, 32.0f, 1.5f) << "12 right of the left edge";
    EXPECT_FALSE(d.h().find_text("Sine")) << "closed: no list";

    d.selected = 5;
    d.h().run_frame();
    EXPECT_TRUE(d.h().find_text("--"));
}

TEST(KitDropdown, TheButtonTogglesTheList) {
    DropdownFixture d;
    d.click_button();
    ASSERT_TRUE(d.list_shown());
    const auto chosen = d.h().find_text("Triangle");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(d.h().find_text("Sine")->color, color(d.theme.text));
    // Two runs say "Triangle": the button's (in text) and the chosen row's (in accent).
    bool accent_row = false;
    for (const auto& run : d.h().texts())
        accent_row |= run.text == "Triangle" && run.color == color(d.theme.accent);
    EXPECT_TRUE(accent_row);
    EXPECT_TRUE(d.h().bounds_of(color(d.theme.surface_raised))) << "the chosen row's fill";
    const auto list = d.h().bounds_of(color(d.theme.surface));
    ASSERT_TRUE(list);
    EXPECT_NEAR(list->min.x, 20.0f, 0.6f) << "the list's frame spans the button's width";
    EXPECT_NEAR(list->max.x, 110.0f, 0.6f);
    EXPECT_NEAR(list->min.y, 40.0f, 0.6f) << "from the button's bottom edge";
    EXPECT_NEAR(list->max.y, 40.0f + 3 * 20.0f + 4.0f, 0.6f);

    d.click_button();
    EXPECT_FALSE(d.list_shown());
    EXPECT_EQ(d.selected, 1u);
}

TEST(KitDropdown, ARowChoosesAndCloses) {
    DropdownFixture d;
    d.click_button();
    ASSERT_TRUE(d.list_shown());
    d.click_row(2);
    EXPECT_EQ(d.selected, 2u);
    EXPECT_FALSE(d.list_shown());
    d.h().run_frame();
    EXPECT_TRUE(d.h().find_text("Square"));
}

// Each row reads the selection before its own click is handled: on the frame
// of a click the clicked row still shows the old choice, and only the rows
// after it compare against the new one.
TEST(KitDropdown, OnTheClickFrameEachRowComparesWithTheSelectionBeforeIt) {
    struct Case {
        int clicked;
        std::array<bool, 3> accent; // Sine, Triangle, Square in accent on the click frame
    };
    for (const Case c : {Case{2, {false, true, false}}, Case{0, {false, false, false}},
                         Case{1, {false, true, false}}}) {
        DropdownFixture d;
        d.click_button();
        ASSERT_TRUE(d.list_shown());
        d.h().move_mouse(60.0f, 52.0f + 20.0f * float(c.clicked));
        d.h().press();
        d.h().run_frame();
        d.h().release();
        d.h().run_frame(); // the click frame: the list is still drawn
        EXPECT_EQ(d.selected, std::size_t(c.clicked));
        for (std::size_t i = 0; i < waves.size(); ++i) {
            bool accent = false;
            for (const auto& run : d.h().texts())
                accent |= run.text == waves[i] && run.color == color(d.theme.accent);
            EXPECT_EQ(accent, c.accent[i]) << waves[i] << " after a click on row " << c.clicked;
        }
    }
}

// The chevron is two separate strokes of width 1.5: a "v" while closed, a "^"
// while open, centred 12 left of the right edge.
TEST(KitDropdown, ChevronIsTwoStrokesPointingWhereTheListIs) {
    DropdownFixture d;
    const fw::gui::Color32 muted = color(d.theme.text_muted);
    auto apex_below_centre = [&] {
        // The stroke's vertices nearest the chevron's middle column are its apex.
        float apex_y = 0.0f, best = 1e9f;
        for (const ImVec2 v : testing::vertices_of(d.h().draw_data(), muted))
            if (std::abs(v.x - 98.5f) < best) {
                best = std::abs(v.x - 98.5f);
                apex_y = v.y;
            }
        return apex_y > 30.5f;
    };
    d.h().run_frame();
    // A thick stroke gives each of its end points two vertices in its own colour.
    EXPECT_EQ(testing::vertices_of(d.h().draw_data(), muted).size(), 8u) << "two segments";
    auto b = d.h().bounds_of(muted);
    ASSERT_TRUE(b);
    EXPECT_NEAR((b->min.x + b->max.x) * 0.5f, 98.5f, 0.1f);
    EXPECT_NEAR((b->min.y + b->max.y) * 0.5f, 30.5f, 0.1f);
    EXPECT_TRUE(apex_below_centre()) << "closed: a v";

    d.click_button();
    d.h().run_frame();
    EXPECT_EQ(testing::vertices_of(d.h().draw_data(), muted).size(), 8u);
    EXPECT_FALSE(apex_below_centre()) << "open: a ^";
}

TEST(KitDropdown, AClickElsewhereClosesWithoutChoosing) {
    DropdownFixture d;
    d.click_button();
    ASSERT_TRUE(d.list_shown());
    d.h().click(300.0f, 250.0f);
    EXPECT_FALSE(d.list_shown());
    EXPECT_EQ(d.selected, 1u);

    d.click_button();
    ASSERT_TRUE(d.list_shown());
    d.h().click(60.0f, 104.0f); // inside the list's margin, below the last row
    EXPECT_TRUE(d.list_shown()) << "a click on the list's frame keeps it open";
}

TEST(KitDropdown, OnlyOneListIsOpenInAContext) {
    Theme theme = distinct_theme();
    std::size_t a = 0, b = 0;
    constexpr std::array<std::string_view, 2> other = {"Up", "Down"};
    WidgetFixture f{[&](fw::gui::Context& ctx, fw::ParamSetter&) {
        dropdown(ctx, "first", waves, a, theme);
        ImGui::SetCursorScreenPos(ImVec2(200, 20));
        dropdown(ctx, "second", other, b, theme);
    }};
    f.h().click(60.0f, 30.0f);
    f.h().run_frame();
    EXPECT_TRUE(f.h().find_text("Square"));
    f.h().click(240.0f, 30.0f);
    f.h().run_frame();
    EXPECT_FALSE(f.h().find_text("Square")) << "opening the second closed the first";
    EXPECT_TRUE(f.h().find_text("Down"));
}

} // namespace
} // namespace pellmor::gui
