/*
 * Tests the pitch control's two rings and the note-division knob, each drawn alone by a headless
 * WidgetFixture and worked with the harness's pointer. Results are read back as parameter values,
 * setter calls, drawn text runs and the bounds of coloured shapes. Each case builds its own
 * fixture, so drags start from the parameters' defaults or from values the test sets just before.
 * Ring choice, drag rates, note names, arc segment counts and allocations at rest are checked
 * against fixed numbers.
 */
#include "allocation_counter.h"
#include "editor/colors.h"
#include "editor/knob.h"
#include "editor/memory_slots.h"
#include "editor/pitch_rings.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fw::gui::Vec2;
using namespace quorvin::editor;

// The pitch control's cell at (20, 20): the rings are centred 8 px in, under nothing else.
constexpr Vec2 center{20.0f + 8.0f + 26.0f, 20.0f + 26.0f};

// Draws only the pitch control, for the oscillator's coarse frequency and fine tuning; open() runs
// in the body, once the base is built, so the lambda can reach params and theme.
struct PitchFixture : WidgetFixture {
    PitchFixture()
        : WidgetFixture([this](fw::gui::Context& ctx, fw::ParamSetter& s) {
              draw_pitch_control(ctx, s, params->exciter.exc_osc_freq, params->exciter.exc_osc_fine,
                                 theme);
          }) {
        open();
    }
    const fw::FloatParam& coarse() { return params->exciter.exc_osc_freq; }
    const fw::FloatParam& fine() { return params->exciter.exc_osc_fine; }
};

TEST(PitchControl, TheZoneWhereADragStartsChoosesTheRingForTheWholeDrag) {
    struct Case {
        float from_center;
        bool fine;
    } cases[] = {{13.9f, true}, {14.0f, false}, {0.0f, true}, {25.0f, false}};
    for (const Case& c : cases) {
        // A fresh fixture per case, so the deltas below come from this one drag alone.
        PitchFixture f;
        const double coarse0 = f.coarse().unmodulated_normalized();
        const double fine0 = f.fine().unmodulated_normalized();
        const Vec2 start{center.x + c.from_center, center.y};
        // Up and away: the pointer leaves the zone it started in.
        f.h->drag(start, {start.x + 40.0f, start.y - 100.0f}, 10);
        const double fine_moved = f.fine().unmodulated_normalized() - fine0;
        const double coarse_moved = f.coarse().unmodulated_normalized() - coarse0;
        if (c.fine) {
            // Only the 100 px of vertical travel count, at 0.0015 per pixel for fine, giving 0.15;
            // the 40 px sideways add nothing.
            EXPECT_NEAR(fine_moved, 100 * 0.0015, 1e-5) << c.from_center;
            EXPECT_EQ(coarse_moved, 0.0) << c.from_center;
        } else {
            // Coarse moves 0.004 per pixel: 100 px give 0.4.
            EXPECT_NEAR(coarse_moved, 100 * 0.004, 1e-5) << c.from_center;
            EXPECT_EQ(fine_moved, 0.0) << c.from_center;
        }
    }
}

TEST(PitchControl, ShiftRatesAndDoubleClickResetsOnlyItsRing) {
    PitchFixture f;
    f.h->set_modifiers({.shift = true});
    // With shift held, 100 px up move coarse by 0.1, a quarter of its usual 0.4.
    f.h->drag({center.x + 20.0f, center.y}, {center.x + 20.0f, center.y - 100.0f}, 5);
    EXPECT_NEAR(f.coarse().unmodulated_normalized(), f.coarse().default_normalized() + 0.1, 1e-5);
    f.h->drag(center, {center.x, center.y - 100.0f}, 5);
    // Fine starts at 0.5, its normalized 0 cents, and with shift gains 0.03 over 100 px instead of
    // 0.15.
    EXPECT_NEAR(f.fine().unmodulated_normalized(), 0.5 + 0.03, 1e-5);
    f.h->set_modifiers({});

    f.h->click(center.x, center.y); // inner zone: only the fine tuning goes back to 0 cents
    f.h->click(center.x, center.y);
    EXPECT_EQ(f.fine().unmodulated_value(), 0.0f);
    // Coarse keeps the value from the shifted drag, since the double-click was in the inner zone.
    EXPECT_NE(f.coarse().unmodulated_value(), 440.0f);
    f.h->click(center.x + 20.0f, center.y);
    f.h->click(center.x + 20.0f, center.y);
    // The outer zone's double-click brings coarse back to 440 Hz.
    EXPECT_FLOAT_EQ(f.coarse().unmodulated_value(), 440.0f);
}

TEST(PitchControl, NoteNamesOfCoarseAndFine) {
    struct Case {
        float hz;
        float cents;
        const char* name;
    } cases[] = {{440, 0, "A4"},     {1000, 0, "B5"}, {440, 100, "A#4"},
                 {440, -100, "G#4"}, {20, 0, "D#0"},  {20000, 0, "G9"}};
    // Each case sets plain values on a fresh fixture and draws one frame; the name must be 12 px
    // monospace, centred on the rings within 1 px.
    for (const Case& c : cases) {
        PitchFixture f;
        f.params->exciter.exc_osc_freq.set_plain(c.hz);
        f.params->exciter.exc_osc_fine.set_plain(c.cents);
        f.h->run_frame();
        const auto text = f.h->find_text(c.name);
        ASSERT_TRUE(text) << c.hz << " Hz " << c.cents << " cents";
        EXPECT_EQ(text->font, fw::gui::FontId::monospace(12.0f));
        EXPECT_NEAR(text->bounds.center().x, center.x, 1.0f);
    }
}

TEST(PitchControl, ArcsGrowInWholeSegments) {
    // The coarse arc starts at segment 1 and ends at the last whole segment reached out of 48: 0.5
    // gives 24, while 0.49/24 reaches 0.98 of one and so none.
    EXPECT_EQ(coarse_arc_segments(0.0f), (std::pair{1, 0})) << "none at 0";
    EXPECT_EQ(coarse_arc_segments(0.5f), (std::pair{1, 24}));
    EXPECT_EQ(coarse_arc_segments(1.0f), (std::pair{1, 48}));
    EXPECT_EQ(coarse_arc_segments(0.5f / 24.0f), (std::pair{1, 1}));
    EXPECT_EQ(coarse_arc_segments(0.49f / 24.0f), (std::pair{1, 0})) << "only once reached";
    // The fine arc grows from the middle of the 48: 0.75 is (0.75 - 0.5) x 48 = 12 segments, 25 to
    // 36; 0.0 fills 1 to 24; at 0.5 the pair is empty, first past last.
    const auto zero = fine_arc_segments(0.5f); // 0 cents
    EXPECT_GT(zero.first, zero.second) << "no fine arc at 0 cents";
    EXPECT_EQ(fine_arc_segments(0.75f), (std::pair{25, 36})) << "+50 cents: 12 clockwise";
    EXPECT_EQ(fine_arc_segments(0.0f), (std::pair{1, 24})) << "-100 cents: back to the start";
}

TEST(PitchControl, TooltipsNameTheRingUnderThePointer) {
    PitchFixture f;
    // The same 14 px border as for drags picks the tooltip; two frames pass before looking.
    f.h->move_mouse(center.x + 13.9f, center.y);
    f.h->run_frames(2);
    EXPECT_TRUE(f.h->find_text("Fine tune \u00B1100\u00A2 (inner ring)"));
    f.h->move_mouse(center.x + 14.0f, center.y);
    f.h->run_frames(2);
    EXPECT_TRUE(f.h->find_text("Coarse pitch (outer ring)"));
}

struct DivisionFixture : WidgetFixture {
    DivisionFixture()
        : WidgetFixture([this](fw::gui::Context& ctx, fw::ParamSetter& s) {
              // Draws only the first node's delay-division knob, centred at (40, 40) as the tests
              // below assume.
              draw_note_division_knob(ctx, s, params->nodes[0].delay_division, theme);
          }) {
        open();
    }
};

TEST(NoteDivisionKnob, ADragLandsOnTheNearestIndexAndThePointerGlidesThere) {
    DivisionFixture f;
    const fw::EnumParam& p = f.params->nodes[0].delay_division;
    // Index 5, normalized 5/13.
    f.params->nodes[0].delay_division.set_normalized(5.0 / 13.0); // "1/4"
    f.h->run_frames(3);
    EXPECT_TRUE(f.h->find_text("1/4"));
    fw::gui::RecordingSetter& setter = f.h->setter();
    setter.calls.clear();
    // 20 px down in one frame: 5/13 - 0.3 = 0.085, index round(1.1) = 1.
    f.h->move_mouse(40, 40);
    f.h->press();
    f.h->run_frame();
    f.h->move_mouse(40, 60);
    f.h->run_frame();
    // One move in one frame gives one set, already snapped to the nearest index's normalized
    // value.
    ASSERT_EQ(setter.calls.size(), 1u);
    EXPECT_EQ(setter.calls[0].normalized, 1.0 / 13.0);
    EXPECT_EQ(p.index(), 1);
    f.h->release();
    // After release the drawn pointer glides to the snapped value; after 60 frames it must be at
    // rest.
    f.h->run_frames(60);
    EXPECT_TRUE(f.h->find_text("1/2."));
    // The pointer has come to rest on 1/13.
    const auto pointer = f.h->bounds_of(quorvin::editor::to_color(f.theme.text));
    ASSERT_TRUE(pointer);
    const float angle = value_angle(1.0f / 13.0f);
    EXPECT_NEAR(pointer->center().x, 40.0f + 13.0f * std::cos(angle), 0.3f);
    EXPECT_NEAR(pointer->center().y, 40.0f + 13.0f * std::sin(angle), 0.3f);
    EXPECT_EQ(setter.calls.size(), 1u) << "the glide sets nothing";
}

TEST(NoteDivisionKnob, AHostThatAppliesLateGetsEachDivisionOnce) {
    LateSetter late;
    WidgetFixture* self = nullptr;
    // land() runs at the start of each draw, before the knob; the null check keeps the knob out of
    // any frame drawn before self is set.
    WidgetFixture f(
        [&](fw::gui::Context& ctx, fw::ParamSetter& s) {
            late.land();
            if (self)
                draw_note_division_knob(ctx, s, self->params->nodes[0].delay_division, self->theme);
        },
        &late);
    self = &f;
    f.open();
    f.params->nodes[0].delay_division.set_normalized(0.0);
    f.h->run_frames(60); // the pointer has glided to 1/1
    // Up in steps of 20 px (about four divisions), the pointer resting between them.
    f.h->move_mouse(40, 40);
    f.h->press();
    f.h->run_frame();
    // Four frames per 20 px step leave the late host time to land each set before the next move.
    for (int step = 1; step <= 3; ++step) {
        f.h->move_mouse(40, 40 - 20.0f * float(step));
        f.h->run_frames(4);
    }
    f.h->release();
    f.h->run_frames(2);
    EXPECT_EQ(f.params->nodes[0].delay_division.index(), 12) << "0 + 3 x 0.3 = 0.9: round(11.7)";
    EXPECT_EQ(late.calls, 3) << "one set per division reached, none repeated";
}

TEST(NoteDivisionKnob, DoubleClickAlwaysChoosesAQuarter) {
    DivisionFixture f;
    f.params->nodes[0].delay_division.set_normalized(1.0);
    // Two clicks on the centre make a double-click; from the last division it still lands on index
    // 5, the 1/4.
    f.h->click(40, 40);
    f.h->click(40, 40);
    EXPECT_EQ(f.params->nodes[0].delay_division.index(), 5);
}

TEST(ControlsAtRest, FramesAllocateNothing) {
    const std::optional<float> tempo = 120.0f;
    WidgetFixture* self = nullptr;
    WidgetFixture f([&](fw::gui::Context& ctx, fw::ParamSetter& s) {
        // Frames drawn before self is set draw nothing.
        if (self == nullptr) return;
        auto& p = *self->params;
        draw_pitch_control(ctx, s, p.exciter.exc_osc_freq, p.exciter.exc_osc_fine, self->theme);
        // Passes a fixed tempo, so this knob is drawn with one on every frame.
        knob_with_label_and_tempo(ctx, s, p.exciter.exc_osc_decay, self->theme, tempo);
        draw_note_division_knob(ctx, s, p.nodes[0].delay_division, self->theme);
    });
    self = &f;
    f.open();
    // Five frames first, so what the first frames allocate falls outside the count; the 30 counted
    // frames must then allocate nothing.
    f.h->run_frames(5);
    test_support::AllocationCounter counter;
    f.h->run_frames(30);
    EXPECT_EQ(counter.allocations(), 0u);
}

} // namespace
