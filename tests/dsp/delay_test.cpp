#include "dsp/delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace quorvin::dsp {
namespace {

TEST(InterpolatedDelay, NewLineReturnsEachInputOneCallLate) {
    InterpolatedDelay delay(64);
    EXPECT_EQ(delay.delay_samples, 1.0f);
    EXPECT_EQ(delay.process(0.75f), 0.0f);
    for (float x : {-0.5f, 0.25f, 1.0f, -1.0f}) {
        const float previous = delay.buffer[delay.write_pos == 0 ? 63 : delay.write_pos - 1];
        EXPECT_EQ(delay.process(x), previous);
    }
}

TEST(InterpolatedDelay, CapacityIsCappedAndNeverBelowFive) {
    struct Case {
        std::size_t requested;
        std::size_t length;
    };
    for (const Case c : {Case{0, 5}, Case{1, 5}, Case{4, 5}, Case{5, 5}, Case{1000, 1000},
                         Case{1'920'000, 1'920'000}, Case{2'500'000, 1'920'000}}) {
        InterpolatedDelay delay(c.requested);
        EXPECT_EQ(delay.buffer.size(), c.length) << c.requested;
    }
}

TEST(InterpolatedDelay, SetDelayClampsToOneAndLengthMinusFour) {
    InterpolatedDelay delay(1'920'000);
    struct Case {
        float requested;
        float stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case c :
         {Case{0.5f, 1.0f}, Case{-7.0f, 1.0f}, Case{2.5f, 2.5f}, Case{5'000'000.0f, 1'919'996.0f},
          Case{nan, 1.0f}, Case{-inf, 1.0f}, Case{inf, 1'919'996.0f}}) {
        delay.set_delay_samples(c.requested);
        EXPECT_EQ(delay.delay_samples, c.stored) << c.requested;
    }
}

TEST(InterpolatedDelay, FractionalDelayIsCatmullRomBetweenStoredSamples) {
    // Catmull-Rom reproduces a parabola exactly at the midpoint, so feeding
    // n² must give (n - 2.5)² with a delay of 2.5: halfway between the inputs
    // of two and three calls ago.
    InterpolatedDelay delay(64);
    delay.set_delay_samples(2.5f);
    for (int n = 0; n < 40; ++n) {
        const float out = delay.process(static_cast<float>(n * n));
        if (n >= 4) {
            const float expected = (n - 2.5f) * (n - 2.5f);
            EXPECT_EQ(out, expected) << n;
        }
    }
}

TEST(InterpolatedDelay, ReadsWrapAroundTheEndOfTheBuffer) {
    // The longest delay of a short line keeps every tap wrapping.
    InterpolatedDelay delay(8);
    delay.set_delay_samples(4.0f);
    std::vector<float> inputs;
    for (int n = 0; n < 50; ++n) {
        const float x = static_cast<float>(n + 1);
        inputs.push_back(x);
        const float out = delay.process(x);
        EXPECT_EQ(out, n >= 4 ? inputs[n - 4] : 0.0f) << n;
    }

    // A fractional delay across the wrap point follows a straight line exactly.
    InterpolatedDelay ramp(8);
    ramp.set_delay_samples(3.25f);
    for (int n = 0; n < 50; ++n) {
        const float out = ramp.process(static_cast<float>(n));
        if (n >= 5) {
            EXPECT_EQ(out, n - 3.25f) << n;
        }
    }
}

TEST(InterpolatedDelay, ReadPositionRoundedOntoTheLengthWrapsToTheStart) {
    // 5 - 5.0000005 is a tiny negative position; adding 1,920,000 rounds it
    // to exactly the length in 32-bit float. The read must wrap to index 0.
    InterpolatedDelay delay(1'920'000);
    for (float x : {0.5f, 2.0f, 3.0f, 4.0f, 5.0f})
        delay.process(x);
    delay.set_delay_samples(5.0000005f);
    ASSERT_GT(delay.delay_samples, 5.0f);
    EXPECT_EQ(delay.process(6.0f), 0.5f);
}

TEST(InterpolatedDelay, ResetClearsWrittenSamplesAndKeepsTheDelay) {
    for (int written : {3, 8, 29}) { // before, at and well past the wrap of an 8-sample line
        InterpolatedDelay delay(8);
        delay.set_delay_samples(2.5f);
        delay.sample_rate = 48000.0f;
        for (int n = 0; n < written; ++n)
            delay.process(1.0f + static_cast<float>(n));
        delay.reset();
        EXPECT_EQ(delay.write_pos, 0u);
        EXPECT_EQ(delay.delay_samples, 2.5f);
        EXPECT_EQ(delay.sample_rate, 48000.0f);
        for (std::size_t i = 0; i < delay.buffer.size() + InterpolatedDelay::mirrored; ++i)
            EXPECT_EQ(delay.sample(i), 0.0f) << "written " << written << " index " << i;
        // And it clears again after being refilled.
        for (int n = 0; n < 5; ++n)
            delay.process(9.0f);
        delay.reset();
        for (std::size_t i = 0; i < delay.buffer.size() + InterpolatedDelay::mirrored; ++i)
            EXPECT_EQ(delay.sample(i), 0.0f);
    }
}

// A reset must cost the same however long the line ran: it leaves the memory
// alone (a cleared 7.7 MB line per node would overrun an audio block), and
// yet every read afterwards, at any delay and across the wrap, gives exactly
// what a line cleared sample by sample would give. Old NaNs included.
TEST(InterpolatedDelay, ResetAfterAWrapWritesNothingAndReadsLikeAClearedLine) {
    constexpr std::size_t length = 23;
    for (int written : {0, 1, 2, 4, 11, 22, 23, 24, 25, 26, 61}) {
        InterpolatedDelay used(length);
        used.set_delay_samples(3.0f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int n = 0; n < written; ++n)
            used.process(n % 5 == 0 ? nan : 100.0f + static_cast<float>(n));
        const std::vector<float> memory(used.buffer.data(),
                                        used.buffer.data() + length + InterpolatedDelay::mirrored);
        used.reset();
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), used.buffer.data(),
                               [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
            << "reset after " << written << " samples rewrote the memory";

        InterpolatedDelay fresh(length);
        uint32_t noise = 7;
        for (int n = 0; n < 4 * static_cast<int>(length); ++n) {
            noise = noise * 1103515245u + 12345u;
            // The shortest delays, the longest, and fractions between.
            const float d = n % 3 == 0 ? 1.0f + static_cast<float>(noise >> 28) * 0.37f
                                       : static_cast<float>(length - 4) -
                                             static_cast<float>(noise >> 29) * 0.5f;
            used.set_delay_samples(d);
            fresh.set_delay_samples(d);
            const float x = static_cast<float>(n) - 0.25f;
            const float got = used.process(x);
            const float want = fresh.process(x);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                << "written " << written << ", sample " << n << ": " << got << " vs " << want;
        }
    }
}

TEST(InterpolatedDelay, ShortestLineWorksAtEveryDelay) {
    InterpolatedDelay delay(2);
    for (float d : {0.0f, 1.0f, 1.5f, 100.0f}) {
        delay.set_delay_samples(d);
        EXPECT_EQ(delay.delay_samples, 1.0f);
        for (int n = 0; n < 20; ++n)
            EXPECT_TRUE(std::isfinite(delay.process(static_cast<float>(n))));
    }
}

TEST(InterpolatedDelay, ReadsFollowTheCatmullRomFormulaInFloat) {
    // Arbitrary samples and delays against the read written out step by step:
    // position, floor and fraction, taps modulo L, then the cubic in its order.
    constexpr std::size_t length = 37;
    InterpolatedDelay delay(length);
    std::vector<float> stored(length, 0.0f);
    std::size_t write = 0;
    uint32_t noise = 99;
    auto next = [&noise] {
        noise = noise * 1103515245u + 12345u;
        return static_cast<float>(noise >> 8) * 0x1p-24f;
    };
    for (int n = 0; n < 3000; ++n) {
        if (n % 7 == 0) delay.set_delay_samples(1.0f + next() * 32.0f);
        const float x = next() * 2.0f - 1.0f;
        stored[write] = x;
        float p = static_cast<float>(write) - delay.delay_samples;
        if (p < 0.0f) p += static_cast<float>(length);
        const std::size_t i = static_cast<std::size_t>(std::floor(p));
        const float t = p - std::trunc(p);
        const float y0 = stored[(length + i - 1) % length];
        const float y1 = stored[i % length];
        const float y2 = stored[(i + 1) % length];
        const float y3 = stored[(i + 2) % length];
        const float c1 = 0.5f * (y2 - y0);
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        const float expected = ((c3 * t + c2) * t + c1) * t + y1;
        write = (write + 1) % length;
        ASSERT_EQ(delay.process(x), expected)
            << "sample " << n << ", delay " << delay.delay_samples;
    }
}

} // namespace
} // namespace quorvin::dsp
