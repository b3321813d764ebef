/*
 * Checks FmTransient, one sine carrier phase-modulated by one sine modulator, against a
 * double-precision model of its envelope and decaying index. The float phases are tracked
 * alongside and must match exactly. Two more tests pin down the wrap: it applies only above
 * two_pi, and phases stay within one turn even at megahertz frequencies.
 */
#include "synth/fm.h"

#include "synth/phase.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellmor::synth {
namespace {

TEST(FmTransient, FollowsTheRulesSampleBySample) {
    FmTransient g(48000.0f);
    g.carrier_freq = 523.25f;
    g.ratio = 1.5f;
    g.index = 5.0f;
    g.decay = 0.2f;
    g.trigger();
    float carrier = 0.0f, modulator = 0.0f;
    // With decay 0.2 this is 6.8; the index below decays faster, with exponent 9.8.
    const double d = 8.0 - 6.0 * 0.2f;
    for (uint64_t n = 0; n < g.shot.length; ++n) {
        const double t = testing::normalised_time(n, g.shot.length);
        const double index = 5.0 * std::exp(-t * (d + 3.0));
        const double expected =
            std::exp(-t * d) * std::sin(double(carrier) + index * std::sin(double(modulator)));
        ASSERT_NEAR(g.process(), expected, 2e-5) << n;
        // The phases are stepped in float with the same constant, so they can be compared exactly.
        carrier += 6.2831855f * 523.25f / 48000.0f;
        modulator += 6.2831855f * 523.25f * 1.5f / 48000.0f;
        if (carrier > 6.2831855f) carrier -= 6.2831855f;
        if (modulator > 6.2831855f) modulator -= 6.2831855f;
        ASSERT_EQ(g.carrier_phase, carrier);
        ASSERT_EQ(g.modulator_phase, modulator);
    }
}

TEST(FmTransient, PhasesWrapOnlyWhenStrictlyAboveTwoPi) {
    FmTransient g(48000.0f);
    g.trigger();
    // A zero carrier frequency gives zero step for both phases, so only the wrap acts.
    g.carrier_freq = 0.0f;
    g.carrier_phase = two_pi;
    g.modulator_phase = std::nextafter(two_pi, 10.0f);
    g.process();
    EXPECT_EQ(g.carrier_phase, two_pi);
    EXPECT_EQ(g.modulator_phase, std::nextafter(two_pi, 10.0f) - two_pi);
}

TEST(FmTransient, PhasesStayInOneTurnAboveTheSampleRate) {
    FmTransient g(48000.0f);
    // 2 MHz is about 41.7 turns per sample at 48 kHz.
    g.carrier_freq = 2.0e6f;
    g.ratio = 3.7f;
    g.set_duration(200.0f);
    g.trigger();
    for (int i = 0; i < 9600; ++i) {
        ASSERT_TRUE(std::isfinite(g.process()));
        ASSERT_TRUE(g.carrier_phase >= 0.0f && g.carrier_phase <= two_pi) << g.carrier_phase;
        ASSERT_TRUE(g.modulator_phase >= 0.0f && g.modulator_phase <= two_pi);
    }
}

} // namespace
} // namespace pellmor::synth
