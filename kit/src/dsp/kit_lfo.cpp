/*
 * Gives one modulation sample per call, read at the phase before the step, so the first call
 * returns the value at phase 0. Sample-and-hold draws anew only on the call after a wrap, and
 * gives 0 until the first wrap.
 */
#include "dsp/kit_lfo.h"

#include "synth/phase.h"
#include "synth/random.h"
#include "synth/sine.h"

#include <algorithm>
#include <cmath>

namespace pellmor::dsp {

void Lfo::set_frequency(float frequency, float sample_rate) {
    const float inc = frequency / sample_rate;
    phase_inc = sample_rate > 0.0f && std::isfinite(inc) ? inc : 0.0f;
}

void Lfo::set_depth(float value) {
    depth = std::isnan(value) ? 0.0f : value;
}

float Lfo::process() {
    const float p = phase;
    float value;
    switch (std::min<uint8_t>(waveform, SampleAndHold)) {
    case Sine:
        value = synth::precise_sin(synth::two_pi * p);
        break;
    case Triangle: {
        // 0 at p = 0, up to 1 at 0.25, down to -1 at 0.75, back to 0.
        const float q = 4.0f * p;
        // For p = 0.9, q = 3.6 takes the last branch: 3.6 - 4 = -0.4.
        value = q < 1.0f ? q : (q >= 3.0f ? q - 4.0f : 2.0f - q);
        break;
    }
    case Square:
        value = p < 0.5f ? 1.0f : -1.0f;
        break;
    default:
        if (new_cycle) {
            new_cycle = false;
            held_value = synth::signed_unit_from(synth::lcg_step(seed));
        }
        value = held_value;
        break;
    }
    phase += phase_inc;
    if (synth::wrap_cycles(phase)) new_cycle = true;
    return value * depth;
}

} // namespace pellmor::dsp
