#include "synth/impulse.h"
#include "synth/noise.h"
#include "synth/traits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pellmor::synth {
namespace {

static_assert(Synth<NoiseBurst>);
static_assert(Synth<FilteredImpulse>);

// An independent copy of the generator's random step: x × 1103515245 + 12345
// modulo 2^32, read as signed and scaled by 2^-31.
struct Lcg {
    uint32_t state = 12345;
    float next() {
        state = state * 1103515245u + 12345u;
        return static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
    }
};

int burst_length(NoiseBurst& noise) {
    noise.trigger();
    int count = 0;
    while (noise.active) {
        noise.process();
        if (noise.active) ++count;
    }
    return count;
}

TEST(NoiseBurst, LengthFollowsDurationAndRate) {
    NoiseBurst noise(44100.0f);
    EXPECT_EQ(noise.length, 2205u);
    EXPECT_EQ(burst_length(noise), 2205);

    struct Case {
        float requested_ms;
        float stored_ms;
        uint64_t length;
    };
    for (const Case c : {Case{0.0f, 1.0f, 44}, Case{900.0f, 500.0f, 22050}, Case{NAN, 1.0f, 44},
                         Case{10.0f, 10.0f, 441}}) {
        noise.set_duration(c.requested_ms);
        EXPECT_EQ(noise.duration_ms, c.stored_ms) << c.requested_ms;
        EXPECT_EQ(noise.length, c.length) << c.requested_ms;
    }
    noise.set_sample_rate(48000.0f);
    EXPECT_EQ(noise.length, 480u);
    EXPECT_EQ(burst_length(noise), 480);

    EXPECT_EQ(NoiseBurst(-44100.0f).length, 0u);
    EXPECT_EQ(NoiseBurst(NAN).length, 0u);
}

TEST(NoiseBurst, ColoursDrawTheirRandomStepsInOrder) {
    // The first three samples of each colour against the same random steps
    // drawn independently, times the exponential envelope at t = n / length.
    const float rate = 5.1111111f;
    for (uint8_t color : {0, 1, 2}) {
        NoiseBurst noise(44100.0f);
        noise.color = color;
        noise.trigger();
        Lcg lcg;
        float pink_2 = 0.0f, pink_3 = 0.0f, brown = 0.0f;
        for (int n = 0; n < 6; ++n) {
            const float w = lcg.next();
            float expected = w;
            if (color == 1) {
                if (n % 2 == 0) pink_2 = lcg.next();
                if (n % 4 == 0) pink_3 = lcg.next();
                expected = (pink_2 + w + pink_3 + w) * 0.25f;
            } else if (color == 2) {
                brown = brown * 0.99f + w * 0.1f;
                expected = brown;
            }
            const float t = static_cast<float>(n) / 2205.0f;
            EXPECT_NEAR(noise.process(), expected * std::exp(-t * rate), 1e-6f)
                << "colour " << int(color) << " sample " << n;
        }
    }
}

TEST(NoiseBurst, BrownIsClampedButItsIntegratorIsNot) {
    NoiseBurst noise(44100.0f);
    noise.color = 2;
    noise.trigger();
    noise.brown = 5.0f;
    const float out = noise.process(); // envelope 1 at the first sample
    EXPECT_EQ(out, 1.0f);
    EXPECT_GT(noise.brown, 4.0f);
}

TEST(NoiseBurst, SeedContinuesAcrossTriggersAndResets) {
    NoiseBurst noise(44100.0f);
    noise.trigger();
    const float first = noise.process();
    noise.reset();
    EXPECT_FALSE(noise.active);
    EXPECT_EQ(noise.process(), 0.0f);
    noise.trigger();
    EXPECT_NE(noise.process(), first);
}

TEST(NoiseBurst, LinearEnvelopeReachesZeroAtDecayFraction) {
    NoiseBurst noise(44100.0f);
    noise.linear = true;
    noise.color = 0;
    noise.set_duration(100.0f); // 4,410 samples; decay 0.5 ends at half of them
    noise.trigger();
    for (int n = 0; n < 4410; ++n) {
        const float y = noise.process();
        if (n >= 2205) {
            EXPECT_EQ(y, 0.0f) << n;
        }
    }
}

std::vector<float> ping(FilteredImpulse& impulse, int samples) {
    std::vector<float> out;
    for (int n = 0; n < samples; ++n)
        out.push_back(impulse.process());
    return out;
}

TEST(FilteredImpulse, FirstSamplesFollowTheChamberlinFilter) {
    FilteredImpulse impulse;
    impulse.trigger();
    const float f = 2.0f * std::sin(3.14159265f * 1000.0f / 44100.0f);
    const float q = 1.0f - 0.99f * 0.5f;
    // Impulse height 9 × 0.5 + 1 = 5.5 enters the high output first.
    const float high0 = 5.5f;
    const float band0 = f * high0;
    EXPECT_NEAR(impulse.process(), band0, 1e-6f);
    const float low1 = f * band0;
    const float high1 = -low1 - q * band0;
    EXPECT_NEAR(impulse.process(), band0 + f * high1, 1e-6f);

    for (uint8_t mode : {0, 1, 2}) {
        FilteredImpulse m;
        m.mode = mode;
        m.trigger();
        m.process();
        const float out = m.process();
        EXPECT_EQ(out, mode == 0 ? m.low : mode == 1 ? m.band : m.high);
    }
}

TEST(FilteredImpulse, PingFollowsTheChamberlinRecipeExactly) {
    // Settings inside the filter's stable range, above f = 1 included (high
    // frequencies at low rates), every output mode, against the recipe
    // written out in 32-bit float with both stop rules.
    struct Case {
        float rate;
        float frequency;
        float resonance;
        uint8_t mode;
    };
    for (const Case c : {Case{44100.0f, 1000.0f, 0.5f, 1}, Case{44100.0f, 10000.0f, 0.5f, 0},
                         Case{22050.0f, 8000.0f, 0.9f, 2}, Case{48000.0f, 250.0f, 0.0f, 1},
                         Case{96000.0f, 3000.0f, 0.99f, 0}}) {
        FilteredImpulse impulse;
        impulse.sample_rate = c.rate;
        impulse.frequency = c.frequency;
        impulse.resonance = c.resonance;
        impulse.mode = c.mode;
        impulse.max_length = 3000;
        impulse.trigger();
        float low = 0.0f, band = 0.0f, high = 0.0f;
        bool active = true;
        for (uint64_t position = 1; position <= 4000; ++position) {
            float expected = 0.0f;
            if (active) {
                const float f = 2.0f * std::sin(3.14159265f * c.frequency / c.rate);
                const float q = 1.0f - 0.99f * c.resonance;
                const float x = position == 1 ? 9.0f * c.resonance + 1.0f : 0.0f;
                low += f * band;
                high = x - low - q * band;
                band += f * high;
                expected = c.mode == 0 ? low : c.mode == 1 ? band : high;
                if (position > 100 && low * low + band * band + high * high < 0.00001f)
                    active = false;
                if (position >= 3000) active = false;
            }
            ASSERT_EQ(impulse.process(), expected) << c.frequency << " Hz, sample " << position;
            ASSERT_EQ(impulse.active, active) << c.frequency << " Hz, sample " << position;
        }
    }
}

TEST(FilteredImpulse, StopsAtThresholdNoEarlierThanSample101) {
    FilteredImpulse impulse;
    impulse.frequency = 5000.0f;
    impulse.resonance = 0.0f; // dies away within a few dozen samples
    impulse.trigger();
    for (int n = 0; n < 100; ++n)
        impulse.process();
    EXPECT_TRUE(impulse.active);
    impulse.process();
    EXPECT_FALSE(impulse.active);
    EXPECT_EQ(impulse.process(), 0.0f);
}

TEST(FilteredImpulse, StaysStableUpToTenKilohertzAtEveryResonance) {
    // Unlimited, the filter's coefficient would put a pole outside the unit
    // circle here (f² + 2fq >= 4): 10 kHz at 44.1 kHz below 12.5 % resonance,
    // and more of the range at lower rates.
    for (float rate : {22050.0f, 44100.0f, 48000.0f}) {
        for (float resonance : {0.0f, 0.1f, 0.5f, 0.99f}) {
            FilteredImpulse impulse;
            impulse.sample_rate = rate;
            impulse.frequency = 10000.0f;
            impulse.resonance = resonance;
            impulse.max_length = static_cast<uint64_t>(rate); // 1 s
            impulse.trigger();
            float largest = 0.0f;
            while (impulse.active)
                largest = std::max(largest, std::fabs(impulse.process()));
            // Loud near the Nyquist frequency at high resonance, but it decays
            // to silence well before its one-second limit.
            EXPECT_LT(largest, 1000.0f) << rate << " Hz, resonance " << resonance;
            EXPECT_LT(impulse.position, impulse.max_length)
                << rate << " Hz, resonance " << resonance;
        }
    }
}

TEST(FilteredImpulse, SecondImpulseAddsToTheRingingFilter) {
    // The filter is linear and is not cleared by a trigger, so two impulses
    // 50 samples apart sound like the sum of two single pings.
    FilteredImpulse single;
    single.resonance = 0.9f;
    single.trigger();
    const std::vector<float> one = ping(single, 400);

    FilteredImpulse twice;
    twice.resonance = 0.9f;
    twice.trigger();
    std::vector<float> both = ping(twice, 50);
    twice.trigger();
    const std::vector<float> rest = ping(twice, 350);
    both.insert(both.end(), rest.begin(), rest.end());

    for (int n = 0; n < 400; ++n) {
        const float expected = one[n] + (n >= 50 ? one[n - 50] : 0.0f);
        EXPECT_NEAR(both[n], expected, 1e-4f) << n;
    }
}

TEST(FilteredImpulse, ResetClearsTheFilter) {
    FilteredImpulse impulse;
    impulse.trigger();
    ping(impulse, 20);
    impulse.reset();
    EXPECT_FALSE(impulse.active);
    EXPECT_FALSE(impulse.pending);
    EXPECT_EQ(impulse.low, 0.0f);
    EXPECT_EQ(impulse.band, 0.0f);
    EXPECT_EQ(impulse.high, 0.0f);
    EXPECT_EQ(impulse.process(), 0.0f);
}

} // namespace
} // namespace pellmor::synth
