/*
 * Checks AdditiveTransient, a sum of up to 16 weighted sine partials under one envelope, against a
 * double-precision model of its rules, sample by sample. The model reads the generator's own
 * settings and is stepped once per process() call, so the two must stay in lockstep from the same
 * trigger. Other tests check that the harmonic count is clamped to the bank, that a trigger
 * restarts the phases, and that phases stay within one cycle when partials step far past the
 * sample rate.
 */
#include "synth/additive.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace pellmor::synth {
namespace {

using testing::main_envelope;
using testing::sine_of_cycles;

// The phases, in cycles, that the first test expects in g.phases straight after a trigger; the
// reference model starts from the same copy.
constexpr std::array<float, 16> start_phases = {0.854102f,   0.18033981f, 0.50657845f, 0.8328161f,
                                                0.1590538f,  0.48529243f, 0.81153107f, 0.13776779f,
                                                0.46400452f, 0.79024506f, 0.11648178f, 0.4427185f,
                                                0.76895905f, 0.09519577f, 0.4214363f,  0.74767303f};

// The additive rules sample by sample, in double precision, with the phases
// advanced by the same float steps.
struct ReferenceAdditive {
    // Held by reference, so the model sees the generator's live settings and must not outlive it.
    const AdditiveTransient& settings;
    std::array<float, 16> phases = start_phases;
    uint64_t position = 0;

    double next() {
        const AdditiveTransient& s = settings;
        const uint64_t length = s.shot.length;
        const float t = testing::normalised_time(position, length);
        // The first partial's log-decay: with decay 0.5 this is -5t, so at the end of the shot (t
        // = 1) it reaches exp(-5); decay 1 slows it to -2t, decay 0 speeds it to -8t.
        const double b = -double(t) * (8.0 - 6.0 * s.decay);
        double sum = 0.0;
        double total = 0.0;
        for (std::size_t k = 1; k <= s.num_harmonics; ++k) {
            const double kd = double(k);
            // Partial k decays faster as partial_damping grows and is tilted by 1/k^(1 -
            // brightness): k = 3, damping 0.5, brightness 0.5 gives exp(1.5b)/sqrt(3); brightness
            // 1 removes the tilt.
            const double w = std::exp(b * (1.0 + 0.5 * (kd - 1.0) * s.partial_damping)) /
                             std::pow(kd, 1.0 - s.brightness);
            total += w;
            sum += sine_of_cycles(phases[k - 1]) * w;
            // Computed in float as the generator does, so the phases agree bit for bit;
            // inharmonicity stretches partial k by sqrt(1 + 0.01 k^2 inharmonicity).
            const float f =
                float(k) * s.frequency * std::sqrt(1.0f + float(k * k) * 0.01f * s.inharmonicity);
            phases[k - 1] += f / s.shot.sample_rate;
            // A single subtraction is enough here because every case below steps less than one
            // cycle per sample.
            if (phases[k - 1] >= 1.0f) phases[k - 1] -= 1.0f;
        }
        // The mix is normalised only when the weights are not negligible, and never divided by
        // less than 1, so weights that sum below 1 leave it unscaled.
        if (total > 0.001) sum /= std::max(total, 1.0);
        ++position;
        // position has already advanced, so the envelope is read at the index of the sample just
        // summed.
        return main_envelope(position - 1, length, s.decay) * sum;
    }
};

TEST(AdditiveTransient, FollowsThePartialRulesSampleBySample) {
    struct Case {
        std::size_t harmonics;
        float brightness, damping, inharmonicity, decay, frequency;
    };
    for (const Case c :
         {Case{8, 0.5f, 0.5f, 0.0f, 0.5f, 440.0f}, Case{16, 1.0f, 0.0f, 0.3f, 0.9f, 1234.5f},
          Case{1, 0.0f, 2.0f, 0.0f, 0.0f, 110.0f}, Case{5, 0.2f, 1.0f, 1.0f, 1.0f, 2000.0f}}) {
        AdditiveTransient g(48000.0f);
        g.set_num_harmonics(c.harmonics);
        g.brightness = c.brightness;
        g.partial_damping = c.damping;
        g.inharmonicity = c.inharmonicity;
        g.decay = c.decay;
        g.frequency = c.frequency;
        // 20 ms at 48 kHz is 960 samples, the whole shot covered by the loop below.
        g.set_duration(20.0f);
        g.trigger();
        EXPECT_EQ(g.phases, start_phases);
        // Built after the settings and the trigger, so it starts from the same state.
        ReferenceAdditive ref{g};
        for (int i = 0; i < 960; ++i)
            ASSERT_NEAR(g.process(), ref.next(), 2e-6) << c.harmonics << " partials, sample " << i;
    }
}

TEST(AdditiveTransient, HarmonicCountIsHeldToTheBank) {
    AdditiveTransient g(48000.0f);
    EXPECT_EQ(g.num_harmonics, 8u);
    // 0 is raised to 1 and 40 is lowered to the bank's 16.
    g.set_num_harmonics(0);
    EXPECT_EQ(g.num_harmonics, 1u);
    g.set_num_harmonics(40);
    EXPECT_EQ(g.num_harmonics, 16u);

    // A count stored straight into the field sounds as the full bank of 16
    // and never reads past it.
    AdditiveTransient direct(48000.0f);
    // Writing the field directly skips set_num_harmonics; the output is expected to match the
    // clamped 16.
    direct.num_harmonics = 1000;
    direct.trigger();
    g.trigger();
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(direct.process(), g.process()) << i;
    // Likewise a zero count is expected to sound as a single partial.
    direct.num_harmonics = 0;
    g.set_num_harmonics(1);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(direct.process(), g.process()) << i;
}

TEST(AdditiveTransient, ARetriggerRestartsFromTheStartPhases) {
    AdditiveTransient g(44100.0f);
    g.trigger();
    const float first = g.process();
    for (int i = 0; i < 100; ++i)
        g.process();
    g.trigger();
    EXPECT_EQ(g.shot.position, 0u);
    // An identical first sample shows that both the phases and the envelope start over.
    EXPECT_EQ(g.process(), first);
}

// Partials far above the sample rate step many cycles per sample: the phases
// must still stay in [0, 1).
TEST(AdditiveTransient, PhasesStayInOneCycleAboveTheSampleRate) {
    AdditiveTransient g(48000.0f);
    g.set_num_harmonics(16);
    // With inharmonicity 5, partial 16 runs at 16 * 150000 * sqrt(13.8), about 8.9 MHz, roughly
    // 185 cycles per 48 kHz sample.
    g.frequency = 150000.0f;
    g.inharmonicity = 5.0f;
    // 500 ms is 24000 samples, the length of the loop below.
    g.set_duration(500.0f);
    g.trigger();
    for (int i = 0; i < 24000; ++i) {
        ASSERT_TRUE(std::isfinite(g.process()));
        for (float p : g.phases)
            ASSERT_TRUE(p >= 0.0f && p < 1.0f) << p << " at " << i;
    }
}

} // namespace
} // namespace pellmor::synth
