#include "dsp/lfo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

namespace quorvin::dsp {
namespace {

TEST(Lfo, ShapesAtEighthCycles) {
    struct Case {
        uint8_t shape;
        float values[8];
    };
    const float s = std::sin(std::numbers::pi_v<float> / 4.0f);
    const Case cases[] = {
        {Lfo::Sine, {0.0f, s, 1.0f, s, 0.0f, -s, -1.0f, -s}},
        {Lfo::Triangle, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f}},
        {Lfo::Sawtooth, {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f}},
        {Lfo::Square, {1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        Lfo lfo;
        lfo.shape = c.shape;
        lfo.sample_rate = 8.0f; // 1 Hz: phase steps of exactly 1/8
        for (int n = 0; n < 24; ++n)
            EXPECT_NEAR(lfo.process(), c.values[n % 8], 1e-6f)
                << "shape " << int(c.shape) << " sample " << n;
    }
}

TEST(Lfo, SawtoothAtOneHertzWrapsOncePerSecond) {
    Lfo lfo;
    lfo.shape = Lfo::Sawtooth;
    lfo.sample_rate = 48000.0f;
    float previous = lfo.process();
    EXPECT_EQ(previous, -1.0f);
    int wraps = 0;
    float highest = -1.0f;
    for (int n = 1; n < 480000; ++n) {
        const float value = lfo.process();
        ASSERT_GE(lfo.phase, 0.0f);
        ASSERT_LT(lfo.phase, 1.0f);
        highest = std::max(highest, value);
        if (value < previous) ++wraps;
        previous = value;
    }
    EXPECT_NEAR(wraps, 10, 1);
    EXPECT_LT(highest, 1.0f);
    EXPECT_GT(highest, 0.9999f);
}

TEST(Lfo, PhaseAdvancesByTheRemainderModuloOne) {
    // The phase step is fmod(phase + frequency / rate, 1), moved up by 1 when
    // negative; steps beyond one cycle, negative and non-finite frequencies
    // included.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float frequency;
        float rate;
    };
    for (const Case c : {Case{0.01f, 48000.0f}, Case{50.0f, 44100.0f}, Case{7.3f, 11.0f},
                         Case{30000.0f, 44100.0f}, Case{130000.0f, 44100.0f}, Case{-3.0f, 48000.0f},
                         Case{-70000.0f, 48000.0f}, Case{inf, 48000.0f}}) {
        Lfo lfo;
        lfo.frequency = c.frequency;
        lfo.sample_rate = c.rate;
        float phase = 0.0f;
        for (int n = 0; n < 3000; ++n) {
            lfo.process();
            float q = std::fmod(phase + c.frequency / c.rate, 1.0f);
            if (q < 0.0f) q += 1.0f;
            phase = q;
            if (std::isnan(phase)) {
                ASSERT_TRUE(std::isnan(lfo.phase)) << c.frequency;
                break;
            }
            ASSERT_EQ(lfo.phase, phase) << c.frequency << " Hz, step " << n;
        }
    }
}

TEST(Lfo, SampleAndHoldChangesOneSampleAfterEachWrap) {
    auto xorshift = [](uint32_t x) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    Lfo lfo;
    lfo.shape = Lfo::SampleAndHold;
    lfo.sample_rate = 8.0f;
    uint32_t seed = 12345;
    // First cycle (8 samples) holds 0.
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(lfo.process(), 0.0f) << n;
    for (int cycle = 0; cycle < 3; ++cycle) {
        seed = xorshift(seed);
        const float held = static_cast<float>(seed) / 4294967296.0f * 2.0f - 1.0f;
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(lfo.process(), held) << cycle << ":" << n;
    }

    // The last sample of the third cycle wrapped and drew a fourth value,
    // which the owner's reset now discards; the sequence continues after it.
    seed = xorshift(seed);
    lfo.phase = 0.0f;
    lfo.held_value = 0.0f;
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(lfo.process(), 0.0f);
    seed = xorshift(seed);
    EXPECT_EQ(lfo.process(), static_cast<float>(seed) / 4294967296.0f * 2.0f - 1.0f);
}

TEST(Lfo, ManyAdvancesAtOnceLeaveWhatSingleStepsLeaveBitForBit) {
    // Increments of whole ulps, of halves (ties, with odd and even whole parts), of less than
    // half an ulp (the phase stalls), beyond a cycle, negative and non-finite; from phases at
    // 0, tiny, mid-binade and just below a binade's top or the wrap; chunks of random length
    // that cross binades and wraps. The reference takes every step alone.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float frequency;
        float rate;
    };
    const Case cases[] = {
        {0.01f, 48000.0f}, {0.37f, 44100.0f},         {3.0f, 48000.0f},
        {50.0f, 44100.0f}, {1.0f, 0x1p25f}, // half an ulp below 1
        {3.0f, 0x1p25f},                    // 1.5 ulps below 1
        {5.0f, 0x1p26f},                    // 2.5 ulps in [0.25, 0.5)
        {7.0f, 0x1p27f},                    // 3.5 ulps in [0.125, 0.25)
        {1.0f, 0x1p26f},                    // a quarter of an ulp below 1
        {0.7f, 8.0f},      {130000.0f, 44100.0f},     {-3.0f, 48000.0f},
        {inf, 48000.0f},   {std::nanf(""), 48000.0f},
    };
    const float phases[] = {0.0f, 0x1p-30f, 0.3f, 0.5f - 0x1p-23f, 1.0f - 5 * 0x1p-24f, 0.999f};
    const uint8_t shapes[] = {Lfo::Sine, Lfo::Triangle, Lfo::Sawtooth, Lfo::Square,
                              Lfo::SampleAndHold};
    auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };

    // Every count up to a few steps past the wrap or a binade's top, where the last step
    // lands on it exactly.
    for (const float rate : {0x1p24f, 0x1p23f, 0x1p25f / 3.0f}) {
        for (const float start : {1.0f - 6 * 0x1p-24f, 0.5f - 6 * 0x1p-25f}) {
            for (uint32_t count = 0; count < 16; ++count) {
                Lfo stepped;
                stepped.sample_rate = rate;
                stepped.shape = Lfo::SampleAndHold;
                stepped.phase = start;
                Lfo jumped = stepped;
                for (uint32_t i = 0; i < count; ++i)
                    stepped.advance();
                jumped.advance(count);
                EXPECT_EQ(bits(jumped.phase), bits(stepped.phase)) << rate << " " << count;
                EXPECT_EQ(jumped.seed, stepped.seed);
            }
        }
    }

    std::mt19937 random(17);
    for (const Case c : cases) {
        for (const float start : phases) {
            for (const uint8_t shape : shapes) {
                Lfo stepped;
                stepped.frequency = c.frequency;
                stepped.sample_rate = c.rate;
                stepped.shape = shape;
                stepped.phase = start;
                Lfo jumped = stepped;
                for (int chunk = 0; chunk < 100; ++chunk) {
                    const uint32_t kind = random() % 4;
                    const uint32_t count = kind == 0   ? random() % 4
                                           : kind == 1 ? random() % 128
                                           : kind == 2 ? random() % 1024
                                                       : random() % 5000;
                    for (uint32_t i = 0; i < count; ++i)
                        stepped.advance();
                    jumped.advance(count);
                    ASSERT_EQ(bits(jumped.phase), bits(stepped.phase))
                        << c.frequency << " Hz at " << c.rate << " from " << start << ", chunk "
                        << chunk << " of " << count;
                    ASSERT_EQ(bits(jumped.held_value), bits(stepped.held_value));
                    ASSERT_EQ(jumped.seed, stepped.seed);
                }
            }
        }
    }
}

TEST(Lfo, RandomPlansJumpAheadExactlyAsTheyStep) {
    // Random frequencies (over and beyond the owner's range), rates, shapes, phases anywhere
    // in [0, 1) and counts of any size; the reference takes every step alone.
    std::mt19937 random(29);
    auto uniform = [&] { return static_cast<float>(random() >> 8) * 0x1p-24f; };
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
    auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
    for (int trial = 0; trial < 300; ++trial) {
        Lfo stepped;
        stepped.frequency = 0.005f * std::exp2(uniform() * 15.0f);
        stepped.sample_rate = rates[random() % std::size(rates)];
        stepped.shape = static_cast<uint8_t>(random() % 5);
        stepped.phase =
            random() % 4 == 0 ? std::ldexp(uniform(), -static_cast<int>(random() % 40)) : uniform();
        stepped.seed = random() | 1u;
        Lfo jumped = stepped;
        for (int chunk = 0; chunk < 20; ++chunk) {
            const uint32_t count = random() % 3 == 0 ? random() % 9 : random() % 3000;
            for (uint32_t i = 0; i < count; ++i)
                stepped.advance();
            jumped.advance(count);
            ASSERT_EQ(bits(jumped.phase), bits(stepped.phase))
                << "trial " << trial << ": " << stepped.frequency << " Hz at "
                << stepped.sample_rate << ", chunk " << chunk << " of " << count;
            ASSERT_EQ(bits(jumped.held_value), bits(stepped.held_value)) << trial;
            ASSERT_EQ(jumped.seed, stepped.seed) << trial;
        }
    }
}

} // namespace
} // namespace quorvin::dsp
