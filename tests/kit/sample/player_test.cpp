/*
 * Tests of the sample player. Setting the level clamps it to -60 to +12 dB and turns it into a
 * linear gain; -60 dB gives a gain of exactly 0, and NaN is ignored. Playback runs once through a
 * loaded sample and stops on its last value. Gain is fixed when playback starts, and loading a
 * sample stops and rewinds the player. The last test checks that process() never allocates.
 */
#include "allocation_counter.h"
#include "sample/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using pellmor::sample::LoadedSample;
using pellmor::sample::SamplePlayer;

// Three samples at 48 kHz: short enough to trace every process() result by hand.
LoadedSample three_samples() {
    LoadedSample sample;
    sample.samples = {0.5f, -0.25f, 1.0f};
    sample.sample_rate = 48000;
    return sample;
}

// Traced: -80 dB clamps to -60 dB with gain 0, +20 dB clamps to +12 dB with gain 10^(12/20) ≈
// 3.981, -6 dB gives 10^(-6/20) ≈ 0.5012, and NaN leaves both level and gain as they were.
TEST(SamplePlayer, LevelClampsAndConvertsToGain) {
    SamplePlayer player;
    player.set_level_db(-80.0f);
    EXPECT_EQ(player.level_db, -60.0f);
    EXPECT_EQ(player.gain, 0.0f);
    player.set_level_db(20.0f);
    EXPECT_EQ(player.level_db, 12.0f);
    EXPECT_NEAR(player.gain, 3.981f, 1e-3);
    player.set_level_db(-6.0f);
    EXPECT_NEAR(player.gain, 0.5012f, 1e-4);
    player.set_level_db(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(player.level_db, -6.0f);
    EXPECT_NEAR(player.gain, 0.5012f, 1e-4);
}

TEST(SamplePlayer, PlaysOnceAndStopsWithTheLastSample) {
    SamplePlayer player;
    EXPECT_EQ(player.process(), 0.0f); // stopped, no sample
    player.start();
    EXPECT_EQ(player.process(), 0.0f); // no sample: stops
    EXPECT_FALSE(player.playing);

    player.load_sample(three_samples());
    player.set_level_db(20.0f); // clamped to +12 dB
    player.start();
    player.set_level_db(-60.0f); // a sound already playing keeps its gain
    // EXPECT_EQ below compares exactly, so the player's gain must equal this pow result bit for
    // bit.
    const float gain = std::pow(10.0f, 12.0f / 20.0f);
    EXPECT_EQ(player.process(), 0.5f * gain);
    EXPECT_EQ(player.process(), -0.25f * gain);
    EXPECT_TRUE(player.playing);
    EXPECT_EQ(player.process(), 1.0f * gain);
    // playing drops on the same call that returns the last sample, not on the call after it.
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(player.process(), 0.0f);

    // Loading stops and rewinds; a shared sample outlives its other holders.
    auto shared = std::make_shared<const LoadedSample>(three_samples());
    player.start();
    player.process();
    player.load_sample_arc(shared);
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(player.position, 0u);
    // After the reset, the player holds the only reference, and process() still reads from it.
    shared.reset();
    player.start();
    EXPECT_EQ(player.process(), 0.0f); // level -60 dB: gain 0
    player.clear_sample();
    EXPECT_EQ(player.sample, nullptr);
    EXPECT_FALSE(player.playing);
}

TEST(SamplePlayer, ProcessAllocatesNothing) {
    SamplePlayer player;
    LoadedSample sample;
    sample.samples.assign(1000, 0.25f);
    player.load_sample(std::move(sample));
    player.start();
    test_support::AllocationCounter counter;
    float sum = 0.0f;
    // There are 1200 calls over 1000 samples: 1000 × 0.25 = 250 at the default level, and the last
    // 200 calls add 0.
    for (int i = 0; i < 1200; ++i)
        sum += player.process();
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    EXPECT_EQ(sum, 250.0f);
}

} // namespace
