/*
 * Tests the knob widget drawn through WidgetFixture's harness, locating each part by the distinct
 * colour the test theme gives it: arc_points geometry, the track, value arc and pointer for the
 * lowest and highest values, the value and label text, vertical dragging with and without shift,
 * and double-click reset. The parameter runs linearly from 0 to 10 dB with default 5, which is
 * normalized 0.5. KnobFixture::set runs a frame after each change so the drawing reflects the new
 * value.
 */
#include "gui/knob.h"

#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellmor::gui {
namespace {

using testing::color;
using testing::distinct_theme;
using testing::WidgetFixture;

fw::FloatParam make_param(float default_value) {
    fw::FloatParamSpec spec;
    spec.name = "Gain";
    spec.default_value = default_value;
    spec.range = fw::FloatRange::linear(0, 10);
    spec.unit = " dB";
    return fw::FloatParam(std::move(spec));
}

struct KnobFixture {
    Theme theme = distinct_theme();
    fw::FloatParam param = make_param(5.0f);
    WidgetFixture f{[this](fw::gui::Context& ctx, fw::ParamSetter& setter) {
        knob(ctx, setter, param, "GAIN", theme);
    }};
    // The knob's centre: the column is 56 wide and the knob sits centred at its top.
    fw::gui::Vec2 centre() const { return {20.0f + 28.0f, 20.0f + 20.0f}; }
    void set(double normalized) {
        param.set_normalized(normalized);
        f.h().run_frame();
    }
};

TEST(KitKnob, ArcPointsSweepFromTheLowerLeft) {
    // Point 0 is radius 18 at 45 degrees below the left, point 16 straight up and point 32 at 45
    // degrees below the right: a sweep through the top.
    const auto full = arc_points(100.0f, 50.0f, knob_end_angle);
    EXPECT_NEAR(full[0].x, 100.0f - 18.0f * std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(full[0].y, 50.0f + 18.0f * std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(full[16].x, 100.0f, 1e-4f) << "the middle of the sweep is straight up";
    EXPECT_NEAR(full[16].y, 32.0f, 1e-4f);
    EXPECT_NEAR(full[32].x, 100.0f + 18.0f * std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(full[32].y, 50.0f + 18.0f * std::sqrt(0.5f), 1e-4f);
}

TEST(KitKnob, ValueArcAndPointerFollowTheValue) {
    KnobFixture k;
    k.set(0.0);
    const auto& h = k.f.h();
    EXPECT_FALSE(h.bounds_of(color(k.theme.knob_value))) << "no value arc at 0";
    const auto track = h.bounds_of(color(k.theme.knob_track));
    ASSERT_TRUE(track);
    const fw::gui::Vec2 c = k.centre();
    // The painter strokes through pixel centres, half a point down and right,
    // and a line of width 2 reaches 2 either side of its path.
    EXPECT_NEAR(track->min.x, c.x + 0.5f - 20.0f, 0.1f);
    EXPECT_NEAR(track->max.x, c.x + 0.5f + 20.0f, 0.1f);
    EXPECT_NEAR(track->min.y, c.y + 0.5f - 20.0f, 0.1f);
    auto pointer = h.bounds_of(color(k.theme.text));
    ASSERT_TRUE(pointer);
    // At value 0 the pointer lies wholly left of and below the centre.
    EXPECT_LT(pointer->max.x, c.x - 4.0f) << "points to the lower left";
    EXPECT_GT(pointer->min.y, c.y + 4.0f);

    k.set(1.0);
    const auto value = h.bounds_of(color(k.theme.knob_value));
    ASSERT_TRUE(value);
    // At full value the value arc's bounds match the track's, so it covers the whole sweep.
    EXPECT_NEAR(value->min.x, track->min.x, 0.01f) << "the value arc covers the track";
    EXPECT_NEAR(value->max.x, track->max.x, 0.01f);
    EXPECT_NEAR(value->max.y, track->max.y, 0.01f);
    pointer = h.bounds_of(color(k.theme.text));
    EXPECT_GT(pointer->min.x, c.x + 4.0f) << "points to the lower right";
    EXPECT_GT(pointer->min.y, c.y + 4.0f);

    // The value is shown with one decimal and the unit appended.
    const auto shown = h.find_text("10.0 dB");
    ASSERT_TRUE(shown) << "the value with its unit";
    EXPECT_EQ(shown->color, color(k.theme.text_secondary));
    EXPECT_NEAR((shown->bounds.min.x + shown->bounds.max.x) * 0.5f, c.x, 1.0f);
    const auto label = h.find_text("GAIN");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->color, color(k.theme.text_muted));
    EXPECT_NEAR((label->bounds.min.x + label->bounds.max.x) * 0.5f, c.x, 1.0f);
    EXPECT_GT(label->bounds.min.y, 60.0f) << "below the knob";
}

TEST(KitKnob, VerticalDragTurnsItAndStopsAtTheEnds) {
    struct Case {
        bool shift;
        float start, moved, expected;
    };
    // 40 points up from 0.5 gives 0.7, so a drag moves 0.005 per point and 200 points span the
    // range; shift cuts that to a tenth (0.54); 0.9 plus 0.5 and 0.1 minus 0.75 clamp to 1 and 0;
    // the 3-point sideways move has no effect.
    for (const Case c : {Case{false, 0.5f, -40.0f, 0.7f}, Case{false, 0.5f, 40.0f, 0.3f},
                         Case{true, 0.5f, -40.0f, 0.54f}, Case{false, 0.9f, -100.0f, 1.0f},
                         Case{false, 0.1f, 150.0f, 0.0f}}) {
        KnobFixture k;
        k.set(c.start);
        k.f.h().set_modifiers({.shift = c.shift});
        const fw::gui::Vec2 p = k.centre();
        k.f.h().drag(p, {p.x + 3.0f, p.y + c.moved}, 8);
        EXPECT_NEAR(k.param.unmodulated_normalized(), c.expected, 1e-5)
            << (c.shift ? "fine " : "") << c.moved;
        // The change must go through the setter, and its last call must target this parameter.
        ASSERT_FALSE(k.f.h().setter().calls.empty());
        EXPECT_EQ(k.f.h().setter().calls.back().param, &k.param);
    }
}

TEST(KitKnob, DoubleClickReturnsItToItsDefault) {
    KnobFixture k;
    k.set(0.9);
    const fw::gui::Vec2 p = k.centre();
    // Only the second click of the pair resets, to the default 0.5, and the single setter call is
    // that reset.
    k.f.h().click(p.x, p.y);
    EXPECT_NEAR(k.param.unmodulated_normalized(), 0.9, 1e-6) << "a single click changes nothing";
    k.f.h().click(p.x, p.y);
    EXPECT_NEAR(k.param.unmodulated_normalized(), 0.5, 1e-6);
    EXPECT_EQ(k.f.h().setter().calls.size(), 1u) << "one plain set";
}

} // namespace
} // namespace pellmor::gui
