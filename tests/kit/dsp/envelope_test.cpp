#include "dsp/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellmor::dsp {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(EnvelopeFollower, CoefficientsFollowTheTimeRule) {
    const EnvelopeFollower f(48000.0f, 10.0f, 100.0f);
    EXPECT_FLOAT_EQ(f.attack_coeff, std::exp(-1.0f / (10.0f * 0.001f * 48000.0f)));
    EXPECT_FLOAT_EQ(f.release_coeff, std::exp(-1.0f / (100.0f * 0.001f * 48000.0f)));
    EXPECT_EQ(f.envelope, 0.0f);
    EXPECT_EQ(EnvelopeFollower(48000.0f, 0.0f, -5.0f).attack_coeff, 0.0f);
    EXPECT_EQ(EnvelopeFollower(48000.0f, 0.0f, -5.0f).release_coeff, 0.0f);
}

TEST(EnvelopeFollower, AttacksOnARiseAndReleasesOtherwise) {
    EnvelopeFollower f(1000.0f, 2.0f, 5.0f);
    const float a = f.attack_coeff;
    const float r = f.release_coeff;
    float expected = a * 0.0f + (1.0f - a) * 0.8f;
    EXPECT_FLOAT_EQ(f.process(-0.8f), expected) << "the magnitude is followed";
    const float held = f.envelope;
    // Either coefficient leaves an equal input where it is; a poisoned attack
    // coefficient shows which one is used.
    f.attack_coeff = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(f.process(held), r * held + (1.0f - r) * held) << "equality releases";
    f.attack_coeff = a;
    expected = r * held + (1.0f - r) * 0.1f;
    EXPECT_FLOAT_EQ(f.process(0.1f), expected);

    f.set_attack(0.0f);
    EXPECT_EQ(f.process(0.9f), 0.9f) << "no attack time: jumps to the input";
    f.set_release(0.0f);
    EXPECT_EQ(f.process(-0.25f), 0.25f) << "no release time: drops to the input";
}

TEST(EnvelopeFollower, SampleRateChangeRecomputesBothAndKeepsTheLevel) {
    EnvelopeFollower f(44100.0f, 1.0f, 1.0f);
    f.process(0.5f);
    const float level = f.envelope;
    f.set_sample_rate(96000.0f, 3.0f, 30.0f);
    EXPECT_EQ(f.envelope, level);
    EXPECT_FLOAT_EQ(f.attack_coeff, std::exp(-1.0f / (3.0f * 0.001f * 96000.0f)));
    EXPECT_FLOAT_EQ(f.release_coeff, std::exp(-1.0f / (30.0f * 0.001f * 96000.0f)));
}

// A negative rate would give coefficients above 1 (an envelope that grows
// without bound), a NaN rate or time NaN coefficients; a NaN or infinite
// input would hold the envelope there for good.
TEST(EnvelopeFollower, BadRatesTimesAndInputsNeverGiveNaNOrGrowth) {
    for (float rate : {-48000.0f, nan, 0.0f}) {
        EnvelopeFollower f(rate, 10.0f, 10.0f);
        EXPECT_EQ(f.attack_coeff, 0.0f) << rate;
        EXPECT_EQ(f.release_coeff, 0.0f) << rate;
        EXPECT_EQ(f.process(0.5f), 0.5f) << rate;
    }
    EnvelopeFollower f(48000.0f, nan, 10.0f);
    EXPECT_EQ(f.attack_coeff, 0.0f);
    f.process(0.5f);
    for (float x : {nan, std::numeric_limits<float>::infinity(), -nan}) {
        const float e = f.process(x);
        EXPECT_TRUE(std::isfinite(e)) << x;
        EXPECT_LT(e, 0.5f) << "counts as silence, so the envelope releases";
    }
}

} // namespace
} // namespace pellmor::dsp
