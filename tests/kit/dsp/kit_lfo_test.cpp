/*
 * Tests the kit's low-frequency oscillator by setting its public fields (waveform, phase, seed,
 * new_cycle) directly and calling process(), which returns the value at the current phase and only
 * then steps the phase by phase_inc. The cases cover each shape at its landmark phases, depth
 * scaling, the sample-and-hold draw that waits for a wrap, and phase wrapping and NaN-free output
 * under bad frequencies, rates, depths and waveforms.
 */
#include "dsp/kit_lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace pellmor::dsp {
namespace {

// The value at one phase, without moving on: a fresh oscillator standing there.
float value_at(uint8_t waveform, float phase) {
    // A default oscillator given a phase returns the value there on its first call, because
    // process() reads before it steps.
    Lfo lfo;
    lfo.waveform = waveform;
    lfo.phase = phase;
    return lfo.process();
}

TEST(KitLfo, ShapesAtTheirLandmarks) {
    struct Case {
        uint8_t waveform;
        float phase;
        float value;
    };
    // The triangle rises linearly through the first quarter, so phase 0.125 gives 0.5 and 0.875
    // gives -0.5; the square flips at exactly 0.5, so 0.4999 still reads 1.
    for (const Case c : {Case{Lfo::Triangle, 0.0f, 0.0f}, Case{Lfo::Triangle, 0.25f, 1.0f},
                         Case{Lfo::Triangle, 0.5f, 0.0f}, Case{Lfo::Triangle, 0.75f, -1.0f},
                         Case{Lfo::Triangle, 0.125f, 0.5f}, Case{Lfo::Triangle, 0.875f, -0.5f},
                         Case{Lfo::Square, 0.0f, 1.0f}, Case{Lfo::Square, 0.4999f, 1.0f},
                         Case{Lfo::Square, 0.5f, -1.0f}, Case{Lfo::Sine, 0.0f, 0.0f},
                         Case{Lfo::Sine, 0.25f, 1.0f}, Case{Lfo::Sine, 0.75f, -1.0f}})
        EXPECT_FLOAT_EQ(value_at(c.waveform, c.phase), c.value)
            << int(c.waveform) << " at " << c.phase;
    // A non-landmark sine phase is checked against sin(2π × 0.1), with 6.2831855f as float 2π.
    EXPECT_NEAR(value_at(Lfo::Sine, 0.1f), std::sin(6.2831855f * 0.1f), 1e-7f);
}

TEST(KitLfo, ScalesByDepthThenStepsThePhase) {
    // 1000 over 8000 gives a phase step of 0.125, eight calls per cycle.
    Lfo lfo(1000.0f, 8000.0f);
    EXPECT_EQ(lfo.phase_inc, 0.125f);
    lfo.waveform = Lfo::Triangle;
    lfo.set_depth(0.5f);
    // Depth 0.5 halves the triangle's peaks; the ninth call is back at phase 0 after wrapping, so
    // the phase ends one step on, at 0.125.
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.25f, 0.0f};
    for (float e : expected)
        EXPECT_FLOAT_EQ(lfo.process(), e);
    EXPECT_FLOAT_EQ(lfo.phase, 0.125f);
}

// An independent copy of the draw: x × 1103515245 + 12345, read as signed × 2^-31.
float lcg_value(uint32_t& x) {
    // The state wraps modulo 2^32, and the signed reading maps it onto [-1, 1).
    x = x * 1103515245u + 12345u;
    return static_cast<float>(static_cast<int32_t>(x)) / 2147483648.0f;
}

TEST(KitLfo, SampleAndHoldDrawsOnlyOnTheCallAfterAWrap) {
    // A step of 0.25 makes the fourth call's step the one that wraps and sets new_cycle.
    Lfo lfo(1.0f, 4.0f); // four calls per cycle
    lfo.waveform = Lfo::SampleAndHold;
    uint32_t x = lfo.seed;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lfo.process(), 0.0f) << "nothing drawn before the first wrap";
    EXPECT_TRUE(lfo.new_cycle);
    // The first draw happens on the fifth call, the first after the wrap, and is held for the
    // whole next cycle.
    const float first = lcg_value(x);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lfo.process(), first);
    const float second = lcg_value(x);
    EXPECT_NE(first, second);
    EXPECT_EQ(lfo.process(), second);
    // The seed advances once per draw, so after two draws it matches the copy's state.
    EXPECT_EQ(lfo.seed, x);

    Lfo primed(1.0f, 4.0f);
    primed.waveform = Lfo::SampleAndHold;
    primed.new_cycle = true;
    uint32_t y = primed.seed;
    EXPECT_EQ(primed.process(), lcg_value(y)) << "a set flag draws on the very first call";
}

// A frequency above the sample rate steps more than a cycle per call; the
// phase must still come back into [0, 1) every time, and a bad rate or depth
// must never produce NaN.
TEST(KitLfo, PhaseWrapsFullyAndBadSettingsStaySafe) {
    // 250000 / 48000 is about 5.2 cycles per call, so a single step wraps several times over.
    Lfo fast(250000.0f, 48000.0f);
    fast.waveform = Lfo::SampleAndHold;
    for (int i = 0; i < 10000; ++i) {
        fast.process();
        ASSERT_GE(fast.phase, 0.0f);
        ASSERT_LT(fast.phase, 1.0f);
    }
    EXPECT_NE(fast.held_value, 0.0f);

    // A negative frequency steps the phase down, so it must wrap upward back into [0, 1).
    Lfo backwards(-300.0f, 1000.0f);
    for (int i = 0; i < 100; ++i) {
        backwards.process();
        ASSERT_GE(backwards.phase, 0.0f);
        ASSERT_LT(backwards.phase, 1.0f);
    }

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (float rate : {0.0f, -48000.0f, nan}) {
        Lfo lfo(5.0f, rate);
        EXPECT_EQ(lfo.phase_inc, 0.0f) << rate;
        EXPECT_FALSE(std::isnan(lfo.process())) << rate;
    }
    Lfo lfo(5.0f, 48000.0f);
    lfo.set_depth(nan);
    lfo.phase = 0.3f;
    EXPECT_EQ(lfo.process(), 0.0f);
    // 200 is past every named waveform; with the NaN depth still set the output stays 0.
    lfo.waveform = 200;
    EXPECT_EQ(lfo.process(), 0.0f) << "a waveform past the last reads as sample-and-hold";
}

} // namespace
} // namespace pellmor::dsp
