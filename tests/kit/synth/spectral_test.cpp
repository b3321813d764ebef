/*
 * Checks the spectral transient's band tables and its output against rules written out by hand.
 * The setters clamp their input and rebuild the per-band frequency, amplitude and decay-rate
 * arrays. Trigger sets the start phases and stirs the seed. Process then sums decaying sines, adds
 * a fading noise tail and divides by a normaliser, drawing one random value per sample. The copy
 * in reference.h replays that sum and its random steps sample by sample, so after a shot the
 * generator's seed must equal the copy's state.
 */
#include "synth/spectral.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace pellmor::synth {
namespace {

using testing::Xorshift;

TEST(SpectralTransient, DefaultBands) {
    const SpectralTransient g(48000.0f);
    // The four default bands sit at x = 0, 1/3, 2/3 and 1 of the two-band formula below. With
    // spread 0.5 the top band is 200 × (1 + 10) = 2200, and the bands are 2000 / 3 apart.
    const float freqs[] = {200.0f, 866.6667f, 1533.3334f, 2200.0f};
    const float gains[] = {1.0f, 0.8333333f, 0.6666667f, 0.5f};
    const float rates[] = {5.0f, 5.8333335f, 6.6666665f, 7.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(g.frequencies[i], freqs[i], 0.01f) << i;
        EXPECT_NEAR(g.amplitudes[i], gains[i], 1e-6f) << i;
        EXPECT_NEAR(g.decay_rates[i], rates[i], 1e-5f) << i;
    }
    EXPECT_EQ(g.frequencies[4], 0.0f) << "unused bands stay as they were";
}

TEST(SpectralTransient, SettersClampAndRecalculate) {
    SpectralTransient g(48000.0f);
    // Band counts clamp to 2..8, so 0 and 1 rise to 2 and 100 falls to 8.
    for (auto [asked, stored] :
         {std::pair<std::size_t, std::size_t>{0, 2}, {1, 2}, {100, 8}, {5, 5}}) {
        g.set_num_bands(asked);
        EXPECT_EQ(g.num_bands, stored) << asked;
    }
    g.set_num_bands(2);
    EXPECT_EQ(g.frequencies[0], 200.0f) << "two bands sit at x = 0";
    EXPECT_EQ(g.frequencies[1], 200.0f * (1.0f + 1.0f * (4.0f + 12.0f * 0.5f))) << "and x = 1";

    // Spread is clamped to 1, which puts the top band at 200 × (1 + 16) = 3400. At the low end of
    // the clamp it is 200 × 5 = 1000.
    g.set_spread(3.0f);
    EXPECT_EQ(g.spread, 1.0f);
    EXPECT_EQ(g.frequencies[1], 3400.0f);
    g.set_spread(-1.0f);
    EXPECT_EQ(g.frequencies[1], 1000.0f);

    struct Tilt {
        float asked, stored, low, high;
    };
    // At tilt 0 the gains fall from 1 to 0.5 across the bands. At either end of the clamped range
    // -1..1 both bands are 1, and at -0.5 the low band drops to 0.75 while the top stays at 1.
    for (const Tilt c : {Tilt{0.0f, 0.0f, 1.0f, 0.5f}, Tilt{1.0f, 1.0f, 1.0f, 1.0f},
                         Tilt{-1.0f, -1.0f, 1.0f, 1.0f}, Tilt{-0.5f, -0.5f, 0.75f, 1.0f},
                         Tilt{7.0f, 1.0f, 1.0f, 1.0f}, Tilt{-7.0f, -1.0f, 1.0f, 1.0f}}) {
        g.set_tilt(c.asked);
        EXPECT_EQ(g.tilt, c.stored);
        EXPECT_FLOAT_EQ(g.amplitudes[0], c.low) << c.asked;
        EXPECT_FLOAT_EQ(g.amplitudes[1], c.high) << c.asked;
    }
    // The stored decay setting is at most 1. In every case shown the top band's rate is 1.5 times
    // the lowest: 2 and 3 here, 5 and 7.5 by default.
    g.set_decay_rate(2.0f);
    EXPECT_EQ(g.decay_rate, 1.0f);
    EXPECT_EQ(g.decay_rates[0], 2.0f);
    EXPECT_EQ(g.decay_rates[1], 3.0f);
    g.set_decay_rate(-2.0f);
    EXPECT_EQ(g.decay_rates[1], 12.0f);
}

TEST(SpectralTransient, FollowsTheBandRulesSampleBySample) {
    // Trigger writes these same eight start phases for every band count, so the unused bands get
    // them too.
    constexpr std::array<float, 8> start = {0.32623816f, 0.36067963f, 0.39512253f, 0.42956352f,
                                            0.46400452f, 0.49844742f, 0.5328903f,  0.5673332f};
    for (std::size_t bands : {2u, 4u, 8u}) {
        SpectralTransient g(44100.0f);
        g.set_num_bands(bands);
        g.set_tilt(-0.3f);
        g.set_duration(40.0f);
        // The copy starts from the generator's seed and stirs it once, as trigger does, before its
        // first draw.
        Xorshift rng{g.seed};
        rng.stir();
        g.trigger();
        EXPECT_EQ(g.phases, start);
        std::array<float, 8> phases = start;
        for (uint64_t n = 0; n < g.shot.length; ++n) {
            const float t = testing::normalised_time(n, g.shot.length);
            double sum = 0.0, total = 0.0;
            for (std::size_t i = 0; i < bands; ++i) {
                const double level = std::exp(-double(t) * g.decay_rates[i]) * g.amplitudes[i];
                sum += level * testing::sine_of_cycles(phases[i]);
                total += level;
                // Each phase wraps with a single subtraction, which is enough while a band's
                // frequency stays below the sample rate.
                phases[i] += g.frequencies[i] / 44100.0f;
                if (phases[i] >= 1.0f) phases[i] -= 1.0f;
            }
            sum += 0.1 * (2.0 * rng.uniform() - 1.0) * std::exp(-12.0 * t);
            // The sum is divided only when the band levels add up to more than 1, so a quiet tail
            // is never raised.
            if (total > 0.0) sum /= std::max(total, 1.0);
            ASSERT_NEAR(g.process(), sum, 2e-6) << bands << " bands, sample " << n;
        }
        // Equal states mean the generator made as many draws as the copy: one stir, then one draw
        // per sample.
        EXPECT_EQ(g.seed, rng.x);
    }
}

TEST(SpectralTransient, EachTriggerStirsTheSeedSoHitsDiffer) {
    SpectralTransient g(48000.0f);
    g.trigger();
    float first[64];
    for (float& x : first)
        x = g.process();
    // The second trigger restarts the shot from a newly stirred seed, so at least one of the first
    // 64 samples must change.
    g.trigger();
    bool differs = false;
    for (float x : first)
        differs |= g.process() != x;
    EXPECT_TRUE(differs);
}

TEST(SpectralTransient, ABandCountStoredDirectlyIsHeldToTheArrays) {
    SpectralTransient g(48000.0f);
    // The count is written directly, without the setter. The rebuild must still give the same
    // tables and output as eight bands, which keeps every index inside the eight-entry arrays.
    g.num_bands = 50;
    g.recalculate_bands();
    SpectralTransient eight(48000.0f);
    eight.set_num_bands(8);
    EXPECT_EQ(g.frequencies, eight.frequencies);
    g.trigger();
    eight.trigger();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(g.process(), eight.process());
}

} // namespace
} // namespace pellmor::synth
