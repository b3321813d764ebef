/*
 * Checks GranularTransient, a cloud of up to eight Hann-windowed sine grains spawned on a random
 * schedule, against a double-precision model that replays its random draws from the same seed. The
 * trigger stirs the generator, spawns the first grain at t = 0 and schedules the next; process()
 * then counts down, spawns, and sums the active grains. Other tests pin down the order and count
 * of draws, the spawn positions, the square-root normalisation of overlap, reset and slot
 * wrapping.
 */
#include "synth/granular.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace pellmor::synth {
namespace {

using testing::Xorshift;

constexpr double pi = 3.14159265358979323846;

// The granular rules in double precision, from the generator's settings and
// its seed before the trigger; grain lengths, spacings and phases are formed
// in float as the rules say.
struct ReferenceGranular {
    // Mirrors a grain without its pan, which the output does not depend on.
    struct RefGrain {
        uint64_t position = 0, length = 0;
        float phase = 0.0f, frequency = 0.0f;
        double amplitude = 0.0;
        bool active = false;
    };
    const GranularTransient& s;
    Xorshift rng;
    std::array<RefGrain, 8> grains{};
    std::size_t next = 0;
    uint64_t countdown = 0;
    uint64_t position = 0;
    std::vector<uint64_t> spawn_positions;

    // The same order as a trigger: stir, first grain at t = 0, then the first spacing.
    ReferenceGranular(const GranularTransient& settings, uint32_t seed) : s(settings), rng{seed} {
        rng.stir();
        spawn(0.0f);
        schedule();
    }

    // Negative values, zero and NaN all count as 0, because the comparison fails for NaN.
    static uint64_t count(float v) { return v > 0.0f ? uint64_t(std::round(v)) : 0; }

    void schedule() {
        const float u = rng.uniform();
        const float base = (1.0f - s.density) * 30.0f + 5.0f;
        // The base spacing runs from 35 ms at density 0 down to 5 ms at density 1; randomness
        // widens it by up to ±50 %, with a floor of 1 ms.
        const float ms = std::max(base * (1.0f + 0.5f * s.randomness * (2.0f * u - 1.0f)), 1.0f);
        // At least one sample, so the countdown never starts at 0.
        countdown = std::max<uint64_t>(count(ms * 0.001f * s.shot.sample_rate), 1);
    }

    void spawn(float t) {
        const float u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform(), u4 = rng.uniform();
        // The pan still consumes a draw, and skipping it would shift every later draw.
        rng.uniform(); // the pan's draw
        RefGrain& g = grains[next];
        g.position = 0;
        // For example grain_size_ms 20, randomness 0.3 and u1 = 0.5 give 960 samples at 48 kHz,
        // never fewer than 1.
        g.length = std::max<uint64_t>(count((1.0f + 0.5f * s.randomness * (2.0f * u1 - 1.0f)) *
                                            s.grain_size_ms * 0.001f * s.shot.sample_rate),
                                      1);
        // Frequency is 400 Hz times a random factor floored at 0.25, so never below 100 Hz.
        g.frequency = 400.0f * std::max(1.0f + 2.0f * s.randomness * (2.0f * u2 - 1.0f), 0.25f);
        g.phase = u3;
        // The shot's envelope at the spawn time, scaled by a random 0.5 to 1.
        g.amplitude = std::exp(-double(t) * (8.0 - 6.0 * s.decay)) * (0.5 + 0.5 * u4);
        g.active = true;
        // A ring of eight slots: a new grain replaces the oldest slot whether it is active or not.
        next = (next + 1) % 8;
    }

    double next_sample() {
        const float t = testing::normalised_time(position, s.shot.length);
        // The countdown is tested before decrementing, so a countdown of N spawns at position N
        // and then at p + N + 1.
        if (countdown > 0) {
            --countdown;
        } else {
            spawn_positions.push_back(position);
            spawn(t);
            schedule();
        }
        double sum = 0.0;
        int sounding = 0;
        for (RefGrain& g : grains) {
            if (!g.active) continue;
            // A Hann window: 0 at a grain's first sample and 1 at its middle.
            const double window =
                0.5 * (1.0 - std::cos(2.0 * pi * double(g.position) / double(g.length)));
            sum += testing::sine_of_cycles(g.phase) * window * g.amplitude;
            g.phase += g.frequency / s.shot.sample_rate;
            if (g.phase >= 1.0f) g.phase -= 1.0f;
            if (++g.position >= g.length) g.active = false;
            ++sounding;
        }
        ++position;
        // Two or more overlapping grains are divided by the square root of their number.
        return sounding >= 2 ? sum / std::sqrt(double(sounding)) : sum;
    }
};

TEST(GranularTransient, TriggerSpawnsTheFirstGrainAndSchedulesTheNext) {
    GranularTransient g(48000.0f);
    const uint32_t seed = g.seed;
    // Stale state that the trigger is expected to clear.
    g.grains[5].active = true;
    g.next_grain = 3;
    g.trigger();

    Xorshift rng{seed};
    rng.stir();
    const float u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform(), u4 = rng.uniform(),
                u5 = rng.uniform();
    const float u6 = rng.uniform();
    // seed holds the xorshift state, so it shows exactly how many draws were taken.
    EXPECT_EQ(g.seed, rng.x) << "stir, five draws for the grain, one for the spacing";

    const Grain& first = g.grains[0];
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.position, 0u);
    EXPECT_EQ(first.length, uint64_t(std::round((1.0f + 0.5f * 0.3f * (2.0f * u1 - 1.0f)) * 20.0f *
                                                0.001f * 48000.0f)));
    EXPECT_EQ(first.frequency, 400.0f * std::max(1.0f + 2.0f * 0.3f * (2.0f * u2 - 1.0f), 0.25f));
    EXPECT_EQ(first.phase, u3);
    EXPECT_EQ(first.amplitude, 0.5f + 0.5f * u4) << "the envelope is 1 at the trigger";
    EXPECT_EQ(first.pan, 0.3f * (2.0f * u5 - 1.0f));
    EXPECT_FALSE(g.grains[5].active) << "a trigger clears the cloud";
    // The first grain goes into slot 0, so the next slot is 1.
    EXPECT_EQ(g.next_grain, 1u);
    // Defaults of density 0.5 and randomness 0.3 give a base spacing of 20 ms.
    const float base = (1.0f - 0.5f) * 30.0f + 5.0f;
    EXPECT_EQ(
        g.grain_countdown,
        uint64_t(std::round(base * (1.0f + 0.5f * 0.3f * (2.0f * u6 - 1.0f)) * 0.001f * 48000.0f)));
}

TEST(GranularTransient, SpawnsInsideProcessAtCountdownThenAtCountdownPlusOne) {
    GranularTransient g(48000.0f);
    g.trigger();
    const uint64_t first_countdown = g.grain_countdown;
    for (uint64_t i = 0; i < first_countdown; ++i) {
        g.process();
        ASSERT_EQ(g.next_grain, 1u) << "no spawn at position " << i;
    }
    EXPECT_EQ(g.grain_countdown, 0u);
    g.process(); // position first_countdown
    EXPECT_EQ(g.next_grain, 2u) << "the first spawn inside process at position N";
    const Grain& second = g.grains[1];
    // With the default decay of 0.5 the envelope is exp(-5t).
    const float t = float(first_countdown) / float(g.shot.length);
    EXPECT_LT(second.amplitude, std::exp(-t * 5.0f) + 1e-6f) << "the envelope at the spawn";
    EXPECT_GE(second.amplitude, 0.5f * std::exp(-t * 5.0f) - 1e-6f);
    // The grain is spawned and sounds in the same call, so it has already advanced once.
    EXPECT_EQ(second.position, 1u) << "a new grain already sounds in its own sample";

    const uint64_t next_countdown = g.grain_countdown;
    // After the spawn at first_countdown, the next one comes next_countdown + 1 samples later.
    const uint64_t spawn_at = first_countdown + next_countdown + 1;
    while (g.shot.position < spawn_at) {
        g.process();
        ASSERT_EQ(g.next_grain, 2u) << g.shot.position;
    }
    g.process();
    EXPECT_EQ(g.next_grain, 3u) << "the next spawn at p + N + 1";
}

TEST(GranularTransient, FollowsTheCloudRulesSampleBySample) {
    struct Case {
        float density, randomness, grain_ms, decay, duration;
    };
    // Long dense grains that overlap (the sum is divided by the square root of
    // their number) and short sparse ones that never do.
    for (const Case c :
         {Case{1.0f, 0.3f, 40.0f, 0.5f, 200.0f}, Case{0.0f, 0.0f, 2.0f, 0.2f, 150.0f},
          Case{0.7f, 1.0f, 10.0f, 1.0f, 500.0f}}) {
        GranularTransient g(48000.0f);
        g.density = c.density;
        g.randomness = c.randomness;
        g.grain_size_ms = c.grain_ms;
        g.decay = c.decay;
        g.set_duration(c.duration);
        // Built from the seed before the trigger, since the trigger consumes draws from it.
        ReferenceGranular ref(g, g.seed);
        g.trigger();
        const uint64_t length = g.shot.length;
        for (uint64_t i = 0; i < length; ++i)
            ASSERT_NEAR(g.process(), ref.next_sample(), 2e-6) << c.grain_ms << " ms, sample " << i;
        EXPECT_EQ(g.process(), 0.0f);
        EXPECT_GT(ref.spawn_positions.size(), 2u);
        // The generator's final state must equal the model's, proving the same number of draws in
        // the same order.
        EXPECT_EQ(g.seed, ref.rng.x) << "every spawn and spacing drew in order";
    }
}

TEST(GranularTransient, OverlapDividesBySquareRootOfTheGrainsSounding) {
    GranularTransient g(48000.0f);
    g.trigger();
    // A countdown of 1000 prevents any spawn during the two calls below.
    g.grain_countdown = 1000; // keep the cloud to what is set up here
    for (Grain& grain : g.grains)
        grain.active = false;
    auto setup = [](Grain& grain, float phase) {
        grain = Grain{};
        grain.length = 4;
        // At position 2 of 4 the window is 0.5 * (1 - cos(pi)) = 1; the phase of 0.25 cycle puts
        // the sine at its peak.
        grain.position = 2; // window 1 at the middle
        grain.phase = phase;
        grain.active = true;
    };
    setup(g.grains[0], 0.25f);
    EXPECT_FLOAT_EQ(g.process(), 1.0f) << "a single grain is not divided";
    setup(g.grains[0], 0.25f);
    setup(g.grains[6], 0.25f);
    // Two grains of 1 each give 2 / sqrt(2).
    EXPECT_FLOAT_EQ(g.process(), 2.0f / std::sqrt(2.0f));
    EXPECT_EQ(g.grains[0].position, 3u);
}

TEST(GranularTransient, ResetClearsTheCloudAndTheSchedule) {
    GranularTransient g(48000.0f);
    g.trigger();
    for (int i = 0; i < 3000; ++i)
        g.process();
    g.reset();
    EXPECT_FALSE(g.shot.active);
    EXPECT_EQ(g.next_grain, 0u);
    EXPECT_EQ(g.grain_countdown, 0u);
    for (const Grain& grain : g.grains)
        EXPECT_FALSE(grain.active);
}

TEST(GranularTransient, ASlotIndexPastTheCloudWraps) {
    GranularTransient g(48000.0f);
    g.next_grain = 1000003; // 1000003 % 8 = 3
    // A slot index far past the ring is reduced modulo 8 before use.
    g.spawn_grain(0.0f);
    EXPECT_TRUE(g.grains[3].active);
    EXPECT_EQ(g.next_grain, 4u);
}

} // namespace
} // namespace pellmor::synth
