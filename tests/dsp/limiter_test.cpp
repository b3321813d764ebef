#include "dsp/limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvin::dsp {
namespace {

TEST(Limiter, ReleaseCoefficientIsOneHundredMilliseconds) {
    Limiter limiter;
    EXPECT_EQ(limiter.release_coef, 0.99977326f);
    limiter.set_sample_rate(44100.0f);
    EXPECT_FLOAT_EQ(limiter.release_coef, 0.99977326f);
    limiter.set_sample_rate(48000.0f);
    EXPECT_FLOAT_EQ(limiter.release_coef, std::exp(-1.0f / 4800.0f));
}

TEST(Limiter, WorkedSamples) {
    Limiter limiter;
    const StereoSample first = limiter.process_stereo(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(first.left, 0.94f);
    EXPECT_EQ(first.right, 0.0f);

    const StereoSample second = limiter.process_stereo(0.5f, 0.0f);
    const float c = limiter.release_coef;
    EXPECT_FLOAT_EQ(second.left, 0.5f * 0.94f / (c * 2.0f + (1.0f - c) * 0.5f));
    // Exactly, in the order of the release step: (1 - c) × peak + c × envelope.
    EXPECT_EQ(limiter.envelope, (1.0f - c) * 0.5f + c * 2.0f);
    EXPECT_EQ(second.left, 0.5f * (0.94f / limiter.envelope));

    // Stereo-linked: the louder channel sets the gain of both.
    Limiter linked;
    const StereoSample both = linked.process_stereo(0.5f, -1.88f);
    EXPECT_FLOAT_EQ(both.left, 0.25f);
    EXPECT_FLOAT_EQ(both.right, -0.94f);
}

TEST(Limiter, NeverExceedsTheCeilingAndPassesQuietSignalsBitForBit) {
    Limiter limiter;
    for (int n = 0; n < 20000; ++n) {
        const float x = 3.0f * std::sin(0.01f * static_cast<float>(n)) * std::sin(0.0003f * n);
        const StereoSample out = limiter.process_stereo(x, -0.5f * x);
        ASSERT_LE(std::fabs(out.left), 0.94f + 1e-6f) << n;
    }
    // Let the envelope fall below the ceiling, then nothing is touched.
    for (int n = 0; n < 48000; ++n)
        limiter.process_stereo(0.0f, 0.0f);
    for (int n = 0; n < 1000; ++n) {
        const float x = 0.94f * std::sin(0.05f * static_cast<float>(n));
        const StereoSample out = limiter.process_stereo(x, -x);
        ASSERT_EQ(out.left, x);
        ASSERT_EQ(out.right, -x);
        ASSERT_EQ(limiter.process(x * 0.5f), x * 0.5f);
    }
}

TEST(Limiter, NonFiniteSampleDoesNotDisableTheLimiter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float left;
        float right;
    };
    for (const Case c :
         {Case{nan, 0.1f}, Case{0.1f, nan}, Case{nan, nan}, Case{inf, 0.0f}, Case{0.0f, -inf}}) {
        Limiter limiter;
        limiter.process_stereo(c.left, c.right);
        EXPECT_TRUE(std::isfinite(limiter.envelope));
        // Still limiting the very next loud sample, and not muting quiet ones.
        EXPECT_FLOAT_EQ(limiter.process_stereo(2.0f, 0.0f).left, 0.94f);
        for (int n = 0; n < 48000; ++n)
            limiter.process_stereo(0.0f, 0.0f);
        EXPECT_EQ(limiter.process_stereo(0.5f, 0.0f).left, 0.5f);
    }
    // A NaN beside a loud sample: the loud one still sets the envelope.
    Limiter limiter;
    EXPECT_FLOAT_EQ(limiter.process_stereo(2.0f, nan).left, 0.94f);
}

} // namespace
} // namespace quorvin::dsp
