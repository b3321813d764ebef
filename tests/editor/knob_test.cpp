/*
 * Tests of the knob, drawn on its own in a WidgetFixture with its centre at (40, 40), together
 * with the arc geometry, the time formatter and the Cell width scope used around knobs. The
 * harness drives mouse moves, presses, clicks and a test clock frame by frame. Results are read
 * from the parameter's normalized value, the setter's recorded calls, the knob trail stored in
 * context memory, or the draw data by colour and text. Drag cases pin the rate at 0.005 per px, or
 * 0.001 with Shift, with clamping to 0..1. Trail cases pin recording to at most once per 35 ms and
 * dots to an age of 20 to 500 ms.
 */
#include "editor/cell.h"
#include "editor/colors.h"
#include "editor/knob.h"
#include "editor/memory_slots.h"
#include "editor/time_text.h"
#include "framework/gui/widgets.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

namespace {

using fw::gui::Color32;
using fw::gui::Vec2;
using namespace quorvin::editor;

// Passed to draw_knob_no_label; trail_vertices picks out the trail's dots by this RGB at partial
// alpha.
constexpr Color32 accent = Color32::hex(0xA78BFA);
// Drags and clicks in these tests start here.
constexpr Vec2 center{40, 40}; // of the knob at (20, 20)

struct KnobFixture : WidgetFixture {
    explicit KnobFixture(fw::ParamSetter* setter = nullptr)
        : WidgetFixture(
              [this](fw::gui::Context& ctx, fw::ParamSetter& s) {
                  // When a LateSetter is attached, land() runs at the top of each frame before the
                  // knob draws, so sets from one frame reach the parameter only in the next.
                  if (late) late->land();
                  draw_knob_no_label(ctx, s, *param, theme, accent);
              },
              setter) {
        // The drawing lambda reads param anew each frame, so a test can point it at another
        // parameter after construction.
        param = &params->damping;
        open();
    }
    // Null unless a test attaches its LateSetter after constructing the fixture.
    LateSetter* late = nullptr;
    const fw::FloatParam* param = nullptr;
};

// Vertices painted in `rgb` at any alpha below 255: the trail's dots.
int trail_vertices(const ImDrawData& d) {
    int n = 0;
    for (int l = 0; l < d.CmdListsCount; ++l)
        for (const ImDrawVert& v : d.CmdLists[l]->VtxBuffer) {
            const Color32 c = Color32::from_packed(v.col);
            // Alpha strictly between 0 and 255 separates the faded dots from the knob's opaque
            // accent paint; the bool adds 1 per matching vertex.
            n += c.r == accent.r && c.g == accent.g && c.b == accent.b && c.a > 0 && c.a < 255;
        }
    return n;
}

// For example, from 0.5 a drag 20 px up adds 20 × 0.005 = 0.1, giving 0.6; with Shift, 200 px adds
// only 0.2.
TEST(Knob, DragAmountsAndClamps) {
    struct Case {
        float from;
        float dy;
        bool shift;
        float expected;
    } cases[] = {
        {0.0f, -200.0f, false, 1.0f}, // 0.005 per px
        {0.0f, -200.0f, true, 0.2f},  // 0.001 per px with Shift
        {0.0f, -400.0f, false, 1.0f}, // further up keeps 1
        {0.3f, 200.0f, false, 0.0f},  // below 0 keeps 0
        {0.5f, -20.0f, false, 0.6f},
    };
    for (const Case& c : cases) {
        KnobFixture f;
        f.params->damping.set_normalized(c.from);
        // Set before the drag so that Shift is held for all of it.
        if (c.shift) f.h->set_modifiers({.shift = true});
        // Dragging in 20 steps, a negative dy moves up the screen and raises the value.
        f.h->drag(center, {center.x, center.y + c.dy}, 20);
        EXPECT_NEAR(f.params->damping.unmodulated_normalized(), c.expected, 1e-5)
            << c.from << " by " << c.dy << (c.shift ? " with Shift" : "");
    }
}

TEST(Knob, EveryDragFrameSetsOnceAStillOneTooAndAHostThatAppliesLateDoesNotSlowIt) {
    LateSetter late;
    KnobFixture f(&late);
    f.late = &late;
    f.h->move_mouse(center.x, center.y);
    f.h->press();
    f.h->run_frame();
    // A press without movement starts no drag, so nothing is set.
    EXPECT_EQ(late.calls, 0) << "a press is no drag yet";
    for (int step = 1; step <= 20; ++step) {
        // Each frame moves another 10 px up; after 20 frames that is 200 px.
        f.h->move_mouse(center.x, center.y - 10.0f * float(step));
        f.h->run_frame();
        EXPECT_EQ(late.calls, step) << "one set per drag frame";
    }
    f.h->run_frame(); // the pointer holds still
    // A frame with the pointer still during the drag also sets, making 21 sets.
    EXPECT_EQ(late.calls, 21);
    f.h->release();
    f.h->run_frames(2);
    EXPECT_EQ(late.calls, 21) << "no set after the release";
    // 200 px at 0.005: the drag kept its own value although every set landed a frame late.
    EXPECT_FLOAT_EQ(static_cast<float>(f.params->damping.unmodulated_normalized()), 1.0f);
}

TEST(Knob, DoubleClickSetsTheDefaultsNormalisedValueOnASkewedRange) {
    KnobFixture f;
    f.param = &f.params->exciter.exc_impulse_decay; // skewed 10..2000 ms, default 500
    fw::gui::RecordingSetter& setter = f.h->setter();
    // With apply on, recorded sets reach the parameter, so the plain value can be checked
    // afterwards.
    setter.apply = true;
    f.params->exciter.exc_impulse_decay.set_normalized(0.9);
    f.h->click(center.x, center.y);
    // Two clicks at the same spot with no movement make a double-click.
    f.h->click(center.x, center.y);
    ASSERT_EQ(setter.calls.size(), 1u) << "clicks are no drags; only the double-click sets";
    const fw::FloatParam& p = f.params->exciter.exc_impulse_decay;
    // The normalized value of 500 ms on the skewed range, not 500 placed linearly within 10..2000.
    EXPECT_EQ(setter.calls[0].normalized, p.plain_to_normalized(500.0));
    EXPECT_FLOAT_EQ(p.unmodulated_value(), 500.0f);
}

TEST(Knob, ValueArcPointerAndTextFollowTheValue) {
    KnobFixture f;
    const Color32 value = to_color(f.theme.knob_value);
    f.params->damping.set_normalized(0.0);
    f.h->run_frame();
    EXPECT_FALSE(f.h->bounds_of(value)) << "no value arc at 0";
    EXPECT_TRUE(f.h->bounds_of(to_color(f.theme.knob_track)));
    EXPECT_TRUE(f.h->find_text("0 %"));
    // The pointer dot sits at 3 pi / 4, lower left, 13 px out.
    const auto pointer = f.h->bounds_of(to_color(f.theme.text));
    ASSERT_TRUE(pointer);
    // 13 × √0.5 ≈ 9.19, so the dot is expected near (30.8, 49.2); screen y grows downwards.
    EXPECT_NEAR(pointer->center().x, center.x - 13.0f * std::sqrt(0.5f), 0.3f);
    EXPECT_NEAR(pointer->center().y, center.y + 13.0f * std::sqrt(0.5f), 0.3f);

    f.params->damping.set_normalized(1.0);
    f.h->run_frame();
    const auto arc = f.h->bounds_of(value);
    ASSERT_TRUE(arc);
    // 36 px of arc, its 2 px stroke and a pixel of anti-aliasing on each side.
    EXPECT_NEAR(arc->width(), 40.0f, 1.0f) << "the value arc covers the whole track";
    const auto text = f.h->find_text("100 %");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->color, to_color(f.theme.text_secondary));
    // The read-out is centred under the knob.
    EXPECT_NEAR(text->bounds.center().x, center.x, 1.0f);
}

TEST(Knob, ArcPointsRunFromTheStartInThirtyTwoEqualSteps) {
    // A step of one 32nd of the sweep gives 33 points, because both ends are included.
    const auto points = arc_points(arc_start, (arc_end - arc_start) / 32.0f, {0, 0}, 18.0f);
    ASSERT_EQ(points.size(), 33u);
    // The sweep starts at 3π/4: (-18 × √0.5, 18 × √0.5) ≈ (-12.73, 12.73), lower left with y
    // pointing down.
    EXPECT_NEAR(points.front().x, -18.0f * std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(points.front().y, 18.0f * std::sqrt(0.5f), 1e-4);
    // Point 16 is halfway through the sweep, straight up at y = -18.
    EXPECT_NEAR(points[16].y, -18.0f, 1e-4) << "half way is straight up";
    EXPECT_NEAR(points.back().x, 18.0f * std::sqrt(0.5f), 1e-4);
    // Every point lies on the 18 px radius.
    for (const Vec2 p : points)
        EXPECT_NEAR(std::hypot(p.x, p.y), 18.0f, 1e-4);
}

TEST(Knob, TrailRecordsAtMostEvery35MsAndItsDotsLiveFrom20To500Ms) {
    KnobFixture f;
    f.h->advance_clock(1.0); // the trail's first record needs a clock past its 0.035 s
    f.h->move_mouse(center.x, center.y);
    f.h->press();
    f.h->run_frame();
    f.h->move_mouse(center.x, center.y - 10.0f);
    f.h->run_frame(); // the drag starts: a record at once, too young for a dot
    EXPECT_EQ(trail_vertices(f.h->draw_data()), 0);
    // 40 frames of 15 ms make 600 ms of dragging.
    for (int i = 0; i < 40; ++i) { // 40 frames of 15 ms
        f.h->move_mouse(center.x, center.y - 10.0f - float(i));
        f.h->run_frame();
    }
    EXPECT_GT(trail_vertices(f.h->draw_data()), 0);

    const KnobTrail* trail = slots::knob_trail(static_cast<const void*>(&f.params->damping))
                                 .find(f.h->context().memory());
    ASSERT_NE(trail, nullptr);
    int records = 0;
    for (const auto& p : trail->points)
        records += p.has_value();
    // Recording every third 15 ms frame (45 ms apart) over 600 ms gives more than 12 records, so
    // the full ring has overwritten its oldest ones.
    EXPECT_EQ(records, 12) << "the ring is full and overwrites";
    for (const auto& p : trail->points)
        for (const auto& q : trail->points)
            if (&p != &q) {
                // Any two records are at least 35 ms apart; the 1e-9 absorbs rounding in the
                // clock.
                EXPECT_GE(std::fabs(p->time - q->time), 0.035 - 1e-9);
            }

    f.h->release();
    f.h->run_frame();
    EXPECT_GT(trail_vertices(f.h->draw_data()), 0) << "dots fade after the release";
    // Moves the clock on by half a second, past the dots' 500 ms lifetime.
    f.h->advance_clock(0.5);
    f.h->run_frame();
    EXPECT_EQ(trail_vertices(f.h->draw_data()), 0) << "gone once 0.5 s old";
}

// At 120 bpm a quarter is 500 ms, an eighth 250 ms and a dotted eighth 375 ms; 420 ms still reads
// as the dotted eighth, and 999.6 ms rounds to "1000 ms" while staying in milliseconds.
TEST(TimeText, FormatsAndTempoHints) {
    struct Case {
        float ms;
        std::optional<float> tempo;
        const char* text;
    } cases[] = {
        {5.0f, {}, "5.00 ms"},
        {12.34f, {}, "12.3 ms"},
        {999.6f, {}, "1000 ms"},
        {1000.0f, {}, "1.00 s"},
        {1250.0f, {}, "1.25 s"},
        {500.0f, 120.0f, "500 ms (~1/4)"},
        {250.0f, 120.0f, "250 ms (~1/8)"},
        {375.0f, 120.0f, "375 ms (~1/8.)"},
        {420.0f, 120.0f, "420 ms (~1/8.)"},
        {1000.0f, 120.0f, "1.00 s (~1/2)"},
        {100.0f, 120.0f, "100 ms"}, // 1/16T at 83.3 ms is 0.833 away, not above 0.85
        {2500.0f, 120.0f, "2.50 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_time_with_tempo(c.ms, c.tempo), c.text) << c.ms;
}

TEST(KnobCell, ADecayReadOutWiderThanItsCellWrapsInsideIt) {
    std::optional<float> tempo = 120.0f;
    // The lambda draws nothing until self points at the fixture; self is set before open().
    WidgetFixture* self = nullptr;
    WidgetFixture f([&](fw::gui::Context& ctx, fw::ParamSetter& s) {
        if (self)
            knob_with_label_and_tempo(ctx, s, self->params->exciter.exc_osc_decay, self->theme,
                                      tempo);
    });
    self = &f;
    f.open();
    f.params->exciter.exc_osc_decay.set_plain(1500.0f); // "1.50 s (~1/2.)"
    f.h->run_frame();
    std::string joined;
    for (const auto& run : f.h->texts()) {
        // The 8 px proportional font picks out the read-out's wrapped lines from the other text.
        if (run.font != fw::gui::FontId::proportional(8.0f)) continue;
        // Every line stays inside the 56 px cell, from x 20 to 76.
        EXPECT_GE(run.bounds.min.x, 20.0f) << run.text;
        EXPECT_LE(run.bounds.max.x, 20.0f + 56.0f) << run.text;
        // Joins the lines with spaces, so the result compares with the read-out before wrapping.
        joined += joined.empty() ? run.text : " " + run.text;
    }
    EXPECT_EQ(joined, "1.50 s (~1/2.)");
    const auto decay = f.h->find_text("Decay");
    ASSERT_TRUE(decay);
    EXPECT_EQ(decay->color, Color32::hex(0xFB923C));
}

} // namespace

namespace {

// Rows centred inside a cell (the pages in the tabs column, the cells' own
// items) see the cell's width as the space they have, not the window's.
TEST(Cell, ItsWidthIsTheSpaceItsItemsHaveAndTheWindowsComesBackAfterIt) {
    float inside = 0.0f;
    float inside_imgui = 0.0f;
    float after = 0.0f;
    float nested_outer = 0.0f;
    WidgetFixture f([&](fw::gui::Context&, fw::ParamSetter&) {
        {
            // While this Cell lives, both the framework's and ImGui's available width must report
            // 56.
            const Cell cell(56.0f);
            inside = fw::gui::available().x;
            inside_imgui = ImGui::GetContentRegionAvail().x;
            { const Cell inner(20.0f); }
            nested_outer = fw::gui::available().x;
        }
        after = fw::gui::available().x;
    });
    f.open();
    EXPECT_EQ(inside, 56.0f);
    EXPECT_EQ(inside_imgui, 56.0f);
    EXPECT_EQ(nested_outer, 56.0f);
    // Once the outer Cell ends, the window's full width returns.
    EXPECT_GT(after, 300.0f) << "the window's width again";
}

} // namespace
