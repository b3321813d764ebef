#include "dsp/exciter.h"

#include "synth/exp.h"
#include "synth/sine.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace quorvin::dsp {

namespace {

// 0.001f^y, correctly rounded, without the library power: the decay is
// recomputed every sample while the LFO modulates it. e^(y ln 0.001f) with
// the logarithm in two parts, the leading one (28 bits) exact times a float.
float milli_power(float y) {
    if (!(y > 0.0f && y < 12.0f)) return std::pow(0.001f, y); // keeps the result a normal float
    constexpr double ln_milli_hi = -0x1.ba18a96p+2;
    constexpr double ln_milli_lo = -0x1.7ffe8625afbe7p-28; // ln 0.001f - ln_milli_hi
    const double a = y;
    return static_cast<float>(
        pellmor::synth::exp_detail::exp_split(a * ln_milli_hi, a * ln_milli_lo));
}

// Per-sample factor that falls by 60 dB over `ms` milliseconds.
float decay_coefficient(float ms, float rate) {
    const float samples = ms / 1000.0f * rate;
    return samples > 0.0f ? milli_power(1.0f / samples) : 0.0f;
}

// Truncates to a whole count; a count that is not positive gives 0.
uint64_t truncated_count(float samples) {
    if (!(samples > 0.0f)) return 0;
    if (samples >= 0x1p64f) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(samples);
}

} // namespace

void Exciter::trigger_with_velocity_and_note(float note_velocity, uint8_t note_number) {
    velocity = clamp_or_low(note_velocity, 0.0f, 1.0f);
    note = note_number;
    if (pitch_track) {
        const float f = 440.0f * std::pow(2.0f, (static_cast<float>(note_number) - 69.0f) / 12.0f);
        impulse.frequency = clamp_or_low(f, 100.0f, 10000.0f);
        osc_frequency = clamp_or_low(f, 20.0f, 20000.0f);
    }
    gate = true;
    retrigger_counter = 0;
    if (attack_ms <= 0.0f) {
        attack_ramp = 1.0f;
        attack_done = true;
    } else {
        attack_ramp = 0.0f;
        attack_done = false;
    }
    restart_source();
}

void Exciter::note_off() {
    gate = false;
    if (trigger_mode == Gate) {
        osc_env = 0.0f;
        osc_env_active = false;
    }
}

void Exciter::restart_source() {
    switch (source) {
    case Impulse:
        impulse.trigger();
        break;
    case NoiseBurst:
        noise.trigger();
        break;
    case Oscillator:
        osc_phase = 0.0f;
        osc_env = 1.0f;
        osc_env_active = true;
        break;
    default:
        break;
    }
}

float Exciter::oscillator_sample() {
    if (!osc_env_active) return 0.0f;
    const float e0 = osc_env;
    osc_env = e0 * osc_decay_coef;
    if (osc_env < 0.0001f) {
        // Ends at -80 dB, about 4/3 of the decay time after the note-on.
        osc_env = 0.0f;
        osc_env_active = false;
    }
    if (!(e0 > 0.0f)) return 0.0f;

    const float p = osc_phase;
    float w;
    switch (osc_waveform) {
    case Triangle:
        w = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        break;
    case Saw:
        w = 2.0f * p - 1.0f;
        break;
    case Square:
        w = p < 0.5f ? -1.0f : 1.0f;
        break;
    default:
        w = pellmor::synth::precise_sin(2.0f * std::numbers::pi_v<float> * p);
        break;
    }
    osc_phase += osc_frequency / sample_rate;
    if (osc_phase >= 1.0f) osc_phase -= 1.0f;
    return w * e0;
}

void Exciter::set_impulse_decay(float ms) {
    ms = clamp_or_low(ms, 1.0f, 10000.0f);
    impulse.max_length = truncated_count(ms / 1000.0f * impulse.sample_rate);
}

void Exciter::set_osc_decay(float ms) {
    osc_decay_ms = clamp_or_low(ms, 1.0f, 10000.0f);
    osc_decay_coef = decay_coefficient(osc_decay_ms, sample_rate);
}

void Exciter::set_noise_duration(float ms) {
    noise.set_duration(ms);
}

void Exciter::set_attack(float ms) {
    attack_ms = clamp_or_low(ms, 0.0f, 10000.0f);
    attack_increment = attack_ms <= 0.0f ? 1.0f : 1.0f / (attack_ms / 1000.0f * sample_rate);
}

void Exciter::set_sample_rate(float rate) {
    sample_rate = rate;
    impulse.sample_rate = rate;
    // Two seconds until the owner's next set_impulse_decay.
    impulse.max_length = truncated_count(2.0f * rate);
    noise.set_sample_rate(rate);
    osc_decay_coef = decay_coefficient(osc_decay_ms, rate);
    attack_increment = attack_ms <= 0.0f ? 1.0f : 1.0f / (attack_ms / 1000.0f * rate);
}

void Exciter::reset() {
    noise.reset();
    impulse.reset();
    osc_env = 0.0f;
    osc_env_active = false;
    osc_phase = 0.0f;
    attack_ramp = 1.0f;
    attack_done = true;
    gate = false;
    retrigger_counter = 0;
    velocity = 1.0f;
    note = 60;
}

} // namespace quorvin::dsp
