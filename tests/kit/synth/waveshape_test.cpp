/*
 * Checks the shaping curves point by point, then checks the waveshape transient against a
 * sample-by-sample copy. In the copy, a sine and noise are mixed by tone and passed through a
 * one-pole low-pass. The raw and filtered signals are then blended, driven, shaped and scaled by
 * the main envelope.
 */
#include "synth/waveshape.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellmor::synth {
namespace {

TEST(Waveshape, TransferCurves) {
    struct Case {
        WaveshapeMode mode;
        float in, out;
    };
    using M = WaveshapeMode;
    // Soft clip follows x − x³/3 up to |x| = 1, so 0.5 gives 0.5 − 0.125/3 and any larger input
    // gives ±2/3. Fold reflects at ±1, so 1.5 gives 0.5 and 3.5 gives −0.5.
    for (const Case c :
         {Case{M::SoftClip, 1.5f, 2.0f / 3.0f}, Case{M::SoftClip, -3.0f, -2.0f / 3.0f},
          Case{M::SoftClip, 0.5f, 0.5f - 0.125f / 3.0f}, Case{M::SoftClip, 1.0f, 2.0f / 3.0f},
          Case{M::Fold, 1.5f, 0.5f}, Case{M::Fold, 3.5f, -0.5f}, Case{M::Fold, 100.0f, 1.0f},
          Case{M::Fold, -100.0f, -1.0f}, Case{M::Fold, 0.3f, 0.3f}, Case{M::HardClip, -7.0f, -1.0f},
          Case{M::HardClip, 0.7f, 0.7f}, Case{M::Tanh, 0.5f, std::tanh(0.5f)},
          Case{M::Tanh, -20.0f, -1.0f}})
        EXPECT_FLOAT_EQ(waveshape(c.mode, c.in), c.out) << int(c.mode) << " of " << c.in;
    // A NaN input comes out of the soft clip as NaN; it is not clamped to ±2/3.
    EXPECT_TRUE(std::isnan(waveshape(M::SoftClip, std::numeric_limits<float>::quiet_NaN())));
    // A mode byte past the last reads as the last.
    EXPECT_EQ(waveshape(static_cast<WaveshapeMode>(9), 3.5f), -0.5f);
}

TEST(WaveshapeTransient, FollowsTheRulesSampleBySample) {
    for (WaveshapeMode mode : {WaveshapeMode::Tanh, WaveshapeMode::SoftClip,
                               WaveshapeMode::HardClip, WaveshapeMode::Fold}) {
        WaveshapeTransient g(48000.0f);
        g.shape = mode;
        g.tone = 0.3f;
        g.drive = 6.0f;
        g.frequency = 330.0f;
        // Unlike the spectral test, the copy draws from the seed as it stands, with no stir before
        // the first sample.
        testing::Xorshift rng{g.seed};
        g.trigger();
        float phase = 0.0f;
        double filter = 0.0;
        for (uint64_t n = 0; n < g.shot.length; ++n) {
            const double n_value = rng.bipolar();
            const double s = testing::sine_of_cycles(phase);
            phase += 330.0f / 48000.0f;
            if (phase >= 1.0f) phase -= 1.0f;
            // With tone 0.3 the sine weighs 0.15 and the noise 0.79. The filter coefficient is
            // 0.34, and the output blends 0.3 of the raw signal with 0.7 of the filtered one
            // before the drive of 6.
            const double x = 0.5 * 0.3 * s + (1.0 - 0.7 * 0.3) * n_value;
            filter += (x - filter) * (0.8 * 0.3 + 0.1);
            const double y = (0.3 * x + 0.7 * filter) * 6.0;
            const double expected =
                testing::main_envelope(n, g.shot.length, 0.5f) * waveshape(mode, float(y));
            ASSERT_NEAR(g.process(), expected, 2e-5) << int(mode) << " sample " << n;
        }
        EXPECT_EQ(g.seed, rng.x) << "one draw per sample";
    }
}

TEST(WaveshapeTransient, PhaseStaysInOneCycleAboveTheSampleRate) {
    WaveshapeTransient g(48000.0f);
    // At 1 MHz and 48 kHz the phase advances about 20.8 cycles per sample, so one subtraction
    // cannot wrap it. The phase must still stay in [0, 1).
    g.frequency = 1.0e6f;
    g.set_duration(200.0f);
    g.trigger();
    // 9600 samples cover the 200 ms duration at 48 kHz.
    for (int i = 0; i < 9600; ++i) {
        ASSERT_TRUE(std::isfinite(g.process()));
        ASSERT_TRUE(g.phase >= 0.0f && g.phase < 1.0f) << g.phase;
    }
}

} // namespace
} // namespace pellmor::synth
