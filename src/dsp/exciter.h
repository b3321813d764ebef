#pragma once

#include "dsp/interfaces.h"

#include "synth/impulse.h"
#include "synth/noise.h"

#include <cstdint>

namespace quorvin::dsp {

// The note-triggered, monophonic source that sets the network ringing: an
// impulse through a resonant filter, a noise burst, or a decaying oscillator,
// shaped by level, velocity, an attack ramp and the trigger mode.
//
// The owner writes `source`, `level`, `trigger_mode`, `impulse.frequency`,
// `impulse.resonance`, `impulse.mode`, `noise.color`, `osc_frequency`,
// `osc_waveform`, `retrigger_rate`, `velocity_sensitivity` and `pitch_track`
// directly, and the times through the setters.
struct Exciter {
    enum Source : uint8_t { Off = 0, Impulse = 1, NoiseBurst = 2, Oscillator = 3 };
    enum Waveform : uint8_t { Sine = 0, Triangle = 1, Saw = 2, Square = 3 };
    enum TriggerMode : uint8_t { Trigger = 0, Gate = 1, Retrigger = 2 };

    pellmor::synth::NoiseBurst noise{44100.0f};
    pellmor::synth::FilteredImpulse impulse;
    float level = 0.5f;
    float sample_rate = 44100.0f;
    float osc_phase = 0.0f; // cycles, 0 to 1
    float osc_frequency = 440.0f;
    float retrigger_rate = 4.0f; // hertz
    uint32_t retrigger_counter = 0;
    float velocity_sensitivity = 0.0f;
    float velocity = 1.0f;
    float osc_env = 0.0f;
    float osc_decay_coef = 0.99968678f; // 500 ms at 44,100 Hz
    float osc_decay_ms = 500.0f;
    bool osc_env_active = false;
    float attack_ramp = 1.0f;
    float attack_increment = 1.0f;
    float attack_ms = 0.0f;
    bool attack_done = true;
    uint8_t note = 60;
    uint8_t source = Off;
    uint8_t osc_waveform = Sine;
    uint8_t trigger_mode = Trigger;
    bool gate = false;
    bool pitch_track = false;

    // A note-on: restarts the current source and opens the gate.
    void trigger_with_velocity_and_note(float note_velocity, uint8_t note_number);
    // Any note-off closes the gate; in Gate mode it also silences the oscillator.
    void note_off();

    // Clamped to [1, 10000] ms: the longest an impulse may ring.
    void set_impulse_decay(float ms);
    // Clamped to [1, 10000] ms: 60 dB down after this time.
    void set_osc_decay(float ms);
    // Clamped to [1, 500] ms.
    void set_noise_duration(float ms);
    // Clamped to [0, 10000] ms.
    void set_attack(float ms);

    void set_sample_rate(float rate);
    // Stops every source and clears the running state; settings stay.
    void reset();

    // Whether `process` gives 0 and changes nothing until the next note or
    // trigger: no retrigger pending, no attack under way, the source at rest.
    bool silent() const {
        if ((trigger_mode == Retrigger && gate) || !attack_done) return false;
        switch (source) {
        case Impulse:
            return !impulse.active;
        case NoiseBurst:
            return !noise.active;
        case Oscillator:
            return !osc_env_active;
        default:
            return true;
        }
    }

    float process() {
        if (trigger_mode == Retrigger && gate) {
            retrigger_counter += 1;
            if (static_cast<float>(retrigger_counter) >= sample_rate / retrigger_rate) {
                retrigger_counter = 0;
                restart_source();
            }
        }

        float s = 0.0f;
        switch (source) {
        case Impulse:
            s = impulse.process();
            break;
        case NoiseBurst:
            s = noise.process();
            break;
        case Oscillator:
            s = oscillator_sample();
            break;
        default:
            break;
        }

        float ramp = 1.0f;
        if (!attack_done) {
            // The value before the step: the first sample after a note-on is silent.
            ramp = attack_ramp;
            attack_ramp += attack_increment;
            if (attack_ramp >= 1.0f) {
                attack_ramp = 1.0f;
                attack_done = true;
            }
        }

        return s * level * (velocity_sensitivity * velocity + (1.0f - velocity_sensitivity)) * ramp;
    }

private:
    void restart_source();
    float oscillator_sample();
};

static_assert(SampleRateDependent<Exciter>);

} // namespace quorvin::dsp
