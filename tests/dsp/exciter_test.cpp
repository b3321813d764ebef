/*
 * Checks the Exciter, which makes one note's excitation from a chosen source (off, oscillator,
 * impulse or noise burst), scaled by level, velocity sensitivity and an attack ramp, and restarted
 * or cut according to a trigger mode. Each test sets public fields and setters, starts a note with
 * trigger_with_velocity_and_note, then pulls samples from process. The samples are compared with
 * worked values or with the per-sample float recipe written out. The setters turn milliseconds
 * into per-sample values at the current rate, so the tests also cover clamping, NaN input and the
 * decay factor matching whichever setter computed it. The remaining tests check which state reset
 * and note_off clear and which settings they keep.
 */
#include "dsp/exciter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace quorvin::dsp {
namespace {

// A square-wave oscillator with a very long decay: |output| equals
// level × velocity factor exactly on the sample of each (re)start, and is
// smaller everywhere else.
Exciter square_exciter(float rate = 44100.0f) {
    Exciter exciter;
    exciter.set_sample_rate(rate);
    exciter.source = Exciter::Oscillator;
    exciter.osc_waveform = Exciter::Square;
    exciter.set_osc_decay(10000.0f);
    return exciter;
}

// With the source off, process gives zero, yet the note still sets gate and note_off clears it.
TEST(Exciter, SourceOffIsSilentButOpensTheGate) {
    Exciter exciter;
    exciter.set_sample_rate(44100.0f);
    exciter.trigger_with_velocity_and_note(1.0f, 60);
    EXPECT_TRUE(exciter.gate);
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ(exciter.process(), 0.0f);
    exciter.note_off();
    EXPECT_FALSE(exciter.gate);
}

TEST(Exciter, VelocitySensitivityScalesTheLevel) {
    struct Case {
        float sensitivity;
        float velocity;
        float factor;
    };
    // The factor is sensitivity × velocity + (1 − sensitivity), with velocity held to 0..1. For
    // example, 0.5 and 0.5 give 0.25 + 0.5 = 0.75, velocity 1.7 acts as 1 and −1 acts as 0.
    for (const Case c :
         {Case{0.0f, 0.2f, 1.0f}, Case{0.0f, 1.0f, 1.0f}, Case{1.0f, 0.5f, 0.5f},
          Case{0.5f, 0.5f, 0.75f}, Case{1.0f, 1.7f, 1.0f}, Case{1.0f, -1.0f, 0.0f}}) {
        Exciter exciter = square_exciter();
        exciter.level = 0.5f;
        exciter.velocity_sensitivity = c.sensitivity;
        exciter.trigger_with_velocity_and_note(c.velocity, 60);
        // Square starts at -1.
        EXPECT_FLOAT_EQ(exciter.process(), -0.5f * c.factor)
            << c.sensitivity << " / " << c.velocity;
    }
}

TEST(Exciter, PitchTrackingSetsBothSourcesWithTheirClamps) {
    struct Case {
        uint8_t note;
        float impulse;
        float oscillator;
    };
    // Note 69 is 440 Hz. Note 0 (about 8.18 Hz) is raised to 100 Hz for the impulse and 20 Hz for
    // the oscillator. Note 127 (12543.85 Hz) passes for the oscillator, but the impulse stops at
    // 10000 Hz.
    for (const Case c :
         {Case{69, 440.0f, 440.0f}, Case{0, 100.0f, 20.0f}, Case{127, 10000.0f, 12543.85f}}) {
        Exciter exciter;
        exciter.pitch_track = true;
        exciter.trigger_with_velocity_and_note(1.0f, c.note);
        EXPECT_FLOAT_EQ(exciter.impulse.frequency, c.impulse) << int(c.note);
        EXPECT_NEAR(exciter.osc_frequency, c.oscillator, 0.01f) << int(c.note);
        EXPECT_EQ(exciter.note, c.note);
    }
    // Without pitch tracking the note leaves the default frequencies, 1000 Hz and 440 Hz,
    // untouched.
    Exciter untracked;
    untracked.trigger_with_velocity_and_note(1.0f, 0);
    EXPECT_EQ(untracked.impulse.frequency, 1000.0f);
    EXPECT_EQ(untracked.osc_frequency, 440.0f);
}

TEST(Exciter, AttackRampsFromSilenceOver441SamplesAt44100Hz) {
    Exciter ramped = square_exciter();
    Exciter direct = square_exciter();
    // 10 ms at 44,100 Hz is 441 samples. Each sample uses the ramp value before it is advanced, so
    // sample n carries n/441 and sample 0 is silent.
    ramped.set_attack(10.0f);
    ramped.trigger_with_velocity_and_note(1.0f, 60);
    direct.trigger_with_velocity_and_note(1.0f, 60);
    for (int n = 0; n < 600; ++n) {
        const float a = ramped.process();
        const float b = direct.process();
        if (n == 0) {
            EXPECT_EQ(a, 0.0f);
        } else if (n <= 440) {
            // Comparing against an identical exciter without attack isolates the ramp, since the
            // square output is never zero.
            EXPECT_NEAR(a / b, static_cast<float>(n) / 441.0f, 1e-5f) << n;
        } else if (n >= 442) {
            EXPECT_EQ(a, b) << n;
        }
    }
    EXPECT_TRUE(ramped.attack_done);
}

TEST(Exciter, AttackSetterClampsAndZeroMeansNoRamp) {
    Exciter exciter = square_exciter();
    // A negative attack is clamped to 0 with an increment of 1. The first sample is already
    // non-zero, so a zero attack skips the ramp instead of costing one silent sample.
    exciter.set_attack(-5.0f);
    EXPECT_EQ(exciter.attack_ms, 0.0f);
    EXPECT_EQ(exciter.attack_increment, 1.0f);
    exciter.trigger_with_velocity_and_note(1.0f, 60);
    EXPECT_NE(exciter.process(), 0.0f);
    exciter.set_attack(20000.0f);
    EXPECT_EQ(exciter.attack_ms, 10000.0f);
}

// Sample indexes at which the square oscillator (re)started.
std::vector<int> restarts(Exciter& exciter, int samples) {
    std::vector<int> found;
    const float full = exciter.level;
    for (int n = 0; n < samples; ++n) {
        if (std::fabs(exciter.process()) == full) found.push_back(n);
    }
    return found;
}

TEST(Exciter, RetriggerRestartsEveryPeriodWhileTheGateIsOpen) {
    Exciter exciter = square_exciter();
    exciter.trigger_mode = Exciter::Retrigger;
    exciter.retrigger_rate = 4.0f;
    exciter.trigger_with_velocity_and_note(1.0f, 60);
    // 44,100 / 4 = 11,025. The counter is incremented before the test, so the first restart comes
    // at sample 11,024 and each later one 11,025 samples on. After note_off the open gate no
    // longer restarts anything.
    EXPECT_EQ(restarts(exciter, 40000), (std::vector<int>{0, 11024, 22049, 33074}));
    exciter.note_off();
    EXPECT_TRUE(restarts(exciter, 40000).empty());

    // The same note held in Trigger mode plays once.
    Exciter once = square_exciter();
    once.trigger_with_velocity_and_note(1.0f, 60);
    EXPECT_EQ(restarts(once, 40000), std::vector<int>{0});
}

TEST(Exciter, GateModeSilencesTheOscillatorAtTheNoteOff) {
    for (uint8_t mode : {Exciter::Trigger, Exciter::Gate}) {
        Exciter exciter = square_exciter();
        exciter.trigger_mode = mode;
        exciter.trigger_with_velocity_and_note(1.0f, 60);
        for (int n = 0; n < 100; ++n)
            exciter.process();
        exciter.note_off();
        // In Gate mode, note_off ends the oscillator envelope before the next sample; in Trigger
        // mode the tone keeps decaying.
        const float after = exciter.process();
        if (mode == Exciter::Gate) {
            EXPECT_EQ(after, 0.0f);
            EXPECT_FALSE(exciter.osc_env_active);
        } else {
            EXPECT_NE(after, 0.0f);
        }
    }
}

TEST(Exciter, OscillatorDecayIsSixtyDecibelsAndEndsAtMinusEighty) {
    Exciter exciter = square_exciter();
    exciter.set_osc_decay(500.0f);
    // 500 ms at 44,100 Hz is 22,050 samples, and 0.001^(1/22050) ≈ 0.99968678. Decay times are
    // held to 1..10000 ms.
    EXPECT_FLOAT_EQ(exciter.osc_decay_coef, 0.99968678f);
    exciter.set_osc_decay(0.0f);
    EXPECT_EQ(exciter.osc_decay_ms, 1.0f);
    exciter.set_osc_decay(50000.0f);
    EXPECT_EQ(exciter.osc_decay_ms, 10000.0f);

    exciter.set_osc_decay(100.0f); // 4,410 samples to -60 dB
    exciter.trigger_with_velocity_and_note(1.0f, 60);
    int last_sound = -1;
    for (int n = 0; n < 10000; ++n) {
        const float y = exciter.process();
        if (n == 4410) {
            EXPECT_NEAR(std::fabs(y), exciter.level * 0.001f, 1e-5f);
        }
        if (y != 0.0f) last_sound = n;
    }
    // The envelope is dropped once it falls below 0.0001 (−80 dB), which takes 4/3 of the −60 dB
    // time: about 5,880 samples here.
    EXPECT_NEAR(last_sound, 4410 * 4 / 3, 3);
}

TEST(Exciter, OscillatorDecayFactorIsTheRoundedTruePower) {
    // The factor is recomputed every sample while the LFO sweeps the decay,
    // so it is formed without the library power; it must still be
    // 0.001f^(1 / samples) rounded once, from the shortest decay at the lowest
    // rate to the longest at the highest, whichever setter computes it.
    struct Case {
        float rate;
        float ms;
    };
    for (const Case c : {Case{8000.0f, 1.0f}, Case{22050.0f, 3.7f}, Case{44100.0f, 10.0f},
                         Case{44100.0f, 500.0f}, Case{48000.0f, 40.0f}, Case{96000.0f, 1234.5f},
                         Case{192000.0f, 6666.6f}, Case{768000.0f, 10000.0f}}) {
        Exciter exciter;
        exciter.set_osc_decay(c.ms);
        exciter.set_sample_rate(c.rate);
        const float samples = c.ms / 1000.0f * c.rate;
        // The reference power is taken in long double and rounded to float once.
        const auto exact = static_cast<float>(
            std::pow(static_cast<long double>(0.001f), static_cast<long double>(1.0f / samples)));
        EXPECT_EQ(exciter.osc_decay_coef, exact) << c.ms << " ms at " << c.rate << " Hz";
        exciter.set_osc_decay(c.ms);
        EXPECT_EQ(exciter.osc_decay_coef, exact) << c.ms << " ms at " << c.rate << " Hz";
    }
}

TEST(Exciter, OscillatorWaveformsAtEighthCycles) {
    struct Case {
        uint8_t waveform;
        float values[8];
    };
    const float s = std::sin(std::numbers::pi_v<float> / 4.0f);
    const Case cases[] = {
        {Exciter::Sine, {0.0f, s, 1.0f, s, 0.0f, -s, -1.0f, -s}},
        {Exciter::Triangle, {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f}},
        {Exciter::Saw, {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f}},
        {Exciter::Square, {-1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Exciter exciter = square_exciter(8000.0f);
        exciter.osc_waveform = c.waveform;
        // Each sample's expected value uses the envelope before that sample's decay step, so
        // envelope starts at 1 and is multiplied after the comparison, as the exciter does.
        exciter.osc_frequency = 1000.0f; // phase steps of exactly 1/8
        exciter.level = 1.0f;
        exciter.trigger_with_velocity_and_note(1.0f, 60);
        float envelope = 1.0f;
        for (int n = 0; n < 16; ++n) {
            const float y = exciter.process();
            EXPECT_NEAR(y, c.values[n % 8] * envelope, 1e-6f)
                << "waveform " << int(c.waveform) << " sample " << n;
            envelope *= exciter.osc_decay_coef;
        }
    }
}

TEST(Exciter, OscillatorSamplesFollowTheRecipeExactly) {
    // Retriggered oscillator with an attack, velocity response and a decay
    // that ends between restarts, against the per-sample recipe in 32-bit
    // float: retrigger count, envelope, waveform and phase, attack, output.
    for (uint8_t waveform : {Exciter::Sine, Exciter::Triangle, Exciter::Saw, Exciter::Square}) {
        constexpr float rate = 48000.0f;
        Exciter exciter;
        exciter.set_sample_rate(rate);
        exciter.source = Exciter::Oscillator;
        exciter.osc_waveform = waveform;
        exciter.osc_frequency = 437.3f;
        exciter.trigger_mode = Exciter::Retrigger;
        exciter.retrigger_rate = 7.0f;
        exciter.level = 0.8f;
        exciter.velocity_sensitivity = 0.6f;
        exciter.set_attack(3.0f);
        exciter.set_osc_decay(40.0f);
        exciter.trigger_with_velocity_and_note(0.7f, 60);

        // 40 ms at 48,000 Hz is 1,920 samples to −60 dB, and 3 ms is 144 samples of attack.
        const float coef = std::pow(0.001f, 1.0f / (40.0f / 1000.0f * rate));
        const float increment = 1.0f / (3.0f / 1000.0f * rate);
        float phase = 0.0f, env = 1.0f, ramp = 0.0f;
        bool env_active = true, attack_done = false, gate = true;
        uint32_t counter = 0;
        for (int n = 0; n < 20000; ++n) {
            // After note_off at sample 15,000 no more restarts happen, and the last decay plays
            // out.
            if (n == 15000) {
                exciter.note_off();
                gate = false;
            }
            // rate / 7 ≈ 6857.14, so a restart comes when the counter reaches 6,858. By then the
            // 40 ms envelope has long passed −80 dB (about 2,560 samples), so each gap ends in
            // silence.
            if (gate && static_cast<float>(++counter) >= rate / 7.0f) {
                counter = 0;
                phase = 0.0f;
                env = 1.0f;
                env_active = true;
            }
            float s = 0.0f;
            if (env_active) {
                // This sample is scaled by the envelope before its decay step. Dropping below
                // 0.0001 zeroes the envelope and stops the phase from advancing.
                const float e0 = env;
                env = e0 * coef;
                if (env < 0.0001f) {
                    env = 0.0f;
                    env_active = false;
                }
                if (e0 > 0.0f) {
                    const float p = phase;
                    // The true sine of the float angle, rounded once to float.
                    const float angle = 2.0f * std::numbers::pi_v<float> * p;
                    const float w = waveform == Exciter::Sine
                                        ? static_cast<float>(std::sin(static_cast<double>(angle)))
                                    : waveform == Exciter::Triangle
                                        ? (p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p)
                                    : waveform == Exciter::Saw ? 2.0f * p - 1.0f
                                                               : (p < 0.5f ? -1.0f : 1.0f);
                    phase += 437.3f / rate;
                    if (phase >= 1.0f) phase -= 1.0f;
                    s = w * e0;
                }
            }
            float r = 1.0f;
            if (!attack_done) {
                // The ramp is read before it is advanced and then held at 1. It is never restarted
                // by a retrigger.
                r = ramp;
                ramp += increment;
                if (ramp >= 1.0f) {
                    ramp = 1.0f;
                    attack_done = true;
                }
            }
            // The velocity factor is 0.6 × 0.7 + 0.4 = 0.82. ASSERT_EQ demands exact floats, so
            // this order of multiplication is part of the recipe.
            const float expected = s * 0.8f * (0.6f * 0.7f + (1.0f - 0.6f)) * r;
            ASSERT_EQ(exciter.process(), expected) << "waveform " << int(waveform) << ", " << n;
        }
    }
}

TEST(Exciter, ImpulseDecayCutsARingingPing) {
    Exciter exciter;
    exciter.set_sample_rate(48000.0f);
    // The default ping limit is two seconds: 96,000 samples at 48,000 Hz. A 10 ms decay gives 480
    // samples.
    EXPECT_EQ(exciter.impulse.max_length, 96000u);
    exciter.set_impulse_decay(10.0f);
    EXPECT_EQ(exciter.impulse.max_length, 480u);
    exciter.source = Exciter::Impulse;
    exciter.impulse.resonance = 0.99f;
    exciter.trigger_with_velocity_and_note(1.0f, 60);
    float last = 0.0f;
    for (int n = 0; n < 480; ++n)
        last = exciter.process();
    // A 0.99 resonance is still ringing on sample 479, so the zero that follows comes from the
    // length limit, not from the ring dying away.
    EXPECT_NE(last, 0.0f);
    EXPECT_FALSE(exciter.impulse.active);
    EXPECT_EQ(exciter.process(), 0.0f);

    exciter.set_impulse_decay(0.0f);
    // The impulse decay is held to 1..10000 ms, giving 48 and 480,000 samples at this rate.
    EXPECT_EQ(exciter.impulse.max_length, 48u);
    exciter.set_impulse_decay(1e9f);
    EXPECT_EQ(exciter.impulse.max_length, 480000u);
}

TEST(Exciter, ResetStopsEverythingAndKeepsSettings) {
    Exciter exciter = square_exciter();
    exciter.set_attack(5.0f);
    exciter.trigger_with_velocity_and_note(0.3f, 80);
    for (int n = 0; n < 10; ++n)
        exciter.process();
    exciter.noise.trigger();
    exciter.impulse.trigger();

    // Reset clears the gate, oscillator envelope, phase, attack, noise and impulse, and sets
    // velocity back to 1 and note back to 60. The attack time and source stay.
    exciter.reset();
    EXPECT_FALSE(exciter.gate);
    EXPECT_FALSE(exciter.osc_env_active);
    EXPECT_EQ(exciter.osc_phase, 0.0f);
    EXPECT_TRUE(exciter.attack_done);
    EXPECT_EQ(exciter.velocity, 1.0f);
    EXPECT_EQ(exciter.note, 60);
    EXPECT_FALSE(exciter.noise.active);
    EXPECT_FALSE(exciter.impulse.active);
    EXPECT_EQ(exciter.attack_ms, 5.0f);
    EXPECT_EQ(exciter.source, Exciter::Oscillator);
    EXPECT_EQ(exciter.process(), 0.0f);
}

TEST(Exciter, SettersClampAndSendNotANumberToTheLowerBound) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Exciter exciter;
    exciter.set_sample_rate(44100.0f);

    exciter.set_osc_decay(nan);
    EXPECT_EQ(exciter.osc_decay_ms, 1.0f);
    EXPECT_EQ(exciter.osc_decay_coef, std::pow(0.001f, 1.0f / (1.0f / 1000.0f * 44100.0f)));
    exciter.set_attack(nan);
    EXPECT_EQ(exciter.attack_ms, 0.0f);
    EXPECT_EQ(exciter.attack_increment, 1.0f);
    exciter.set_impulse_decay(nan);
    // NaN goes to the lower bound: decay 1 ms, attack 0, velocity 0 and impulse 1 ms. At 44,100 Hz
    // that is 44.1 samples, cut to 44.
    EXPECT_EQ(exciter.impulse.max_length, 44u); // 1 ms at 44,100 Hz, truncated
    exciter.set_noise_duration(nan);
    EXPECT_EQ(exciter.noise.duration_ms, 1.0f);
    exciter.trigger_with_velocity_and_note(nan, 64);
    EXPECT_EQ(exciter.velocity, 0.0f);
}

TEST(Exciter, GateModeLetsImpulseAndNoisePlayOut) {
    for (uint8_t source : {Exciter::Impulse, Exciter::NoiseBurst}) {
        Exciter gated;
        Exciter triggered;
        for (Exciter* e : {&gated, &triggered}) {
            e->set_sample_rate(44100.0f);
            e->source = source;
            e->impulse.resonance = 0.9f;
            e->trigger_with_velocity_and_note(1.0f, 60);
        }
        gated.trigger_mode = Exciter::Gate;
        for (int n = 0; n < 1000; ++n) {
            if (n == 10) gated.note_off();
            // Gate mode's note_off leaves an impulse or noise burst playing. Equal output sample
            // for sample also needs both exciters' noise to give the same sequence.
            ASSERT_EQ(gated.process(), triggered.process()) << int(source) << ", " << n;
        }
        EXPECT_FALSE(gated.gate);
    }
}

TEST(Exciter, RetriggerRestartsOnlyTheSource) {
    // Velocity and pitch set at the note-on stay, and the attack ramp runs on
    // across a restart instead of starting again from silence.
    Exciter exciter = square_exciter();
    exciter.trigger_mode = Exciter::Retrigger;
    // 44,100 / 441 = 100 samples, so restarts fall on samples 99 and 199.
    exciter.retrigger_rate = 441.0f; // every 100 samples
    exciter.velocity_sensitivity = 1.0f;
    exciter.pitch_track = true;
    exciter.set_attack(10.0f); // 441 samples
    exciter.level = 1.0f;
    exciter.trigger_with_velocity_and_note(0.5f, 81);
    // A restart keeps this frequency, so the restart does not recompute pitch from the stored
    // note.
    exciter.osc_frequency = 300.0f; // the owner's setting, not the note's
    float ramp = 0.0f;
    for (int n = 0; n < 300; ++n) {
        const float y = exciter.process();
        if (n == 99 || n == 199) {
            // The restart sample: square at phase 0 times the running ramp.
            EXPECT_FLOAT_EQ(y, -0.5f * ramp) << n;
            EXPECT_GT(ramp, 0.2f);
        }
        ramp += exciter.attack_increment;
    }
    EXPECT_EQ(exciter.velocity, 0.5f);
    EXPECT_EQ(exciter.note, 81);
    EXPECT_EQ(exciter.osc_frequency, 300.0f);
    // 300 samples fall short of the 441-sample attack, so the ramp is still running.
    EXPECT_FALSE(exciter.attack_done);
}

TEST(Exciter, FreshExciterHoldsTheSettingsOf44100Hz) {
    // The starting values stand for 44,100 Hz with a 500 ms oscillator decay,
    // a 50 ms burst, no attack and a two-second ping limit: the same as
    // recomputing them for that rate.
    const Exciter fresh;
    Exciter computed;
    computed.set_sample_rate(44100.0f);
    EXPECT_FLOAT_EQ(fresh.osc_decay_coef, computed.osc_decay_coef);
    EXPECT_EQ(fresh.attack_increment, computed.attack_increment);
    EXPECT_EQ(fresh.impulse.max_length, computed.impulse.max_length);
    EXPECT_EQ(fresh.noise.length, computed.noise.length);
    // 50 ms at 44,100 Hz is 2,205 samples, and the two-second ping limit is 88,200.
    EXPECT_EQ(fresh.noise.length, 2205u);
    EXPECT_EQ(fresh.impulse.max_length, 88200u);
    EXPECT_FALSE(fresh.gate);
    EXPECT_TRUE(fresh.attack_done);
    EXPECT_EQ(fresh.source, Exciter::Off);
}

} // namespace
} // namespace quorvin::dsp
