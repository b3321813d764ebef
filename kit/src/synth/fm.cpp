/*
 * Plays one two-operator FM hit per trigger, reading each sample's normalised time from the
 * one-shot timeline. The level and the modulation index are derived from that time, and then both
 * operator phases advance and wrap.
 */
#include "synth/fm.h"

#include "synth/exp.h"
#include "synth/phase.h"
#include "synth/sine.h"

namespace pellmor::synth {

void FmTransient::trigger() {
    shot.start();
    carrier_phase = 0.0f;
    modulator_phase = 0.0f;
}

void FmTransient::reset() {
    shot.stop();
    carrier_phase = 0.0f;
    modulator_phase = 0.0f;
}

float FmTransient::process() {
    float t;
    if (!shot.next_sample(t)) return 0.0f;

    const float rate = envelope_rate(decay);
    const float envelope = precise_exp(-t * rate);
    // The index decays at the envelope rate plus 3. With decay 0.5 the level falls at rate 5 and
    // the index at rate 8, so at t = 1 they are e^-5 ≈ 0.0067 and 3 × e^-8 ≈ 0.001.
    const float modulation_index = index * precise_exp(-t * (rate + 3.0f));
    const float out =
        envelope * precise_sin(carrier_phase + modulation_index * precise_sin(modulator_phase));
    // Phases are read before they advance, so the first sample after a trigger is sin 0 = 0.
    carrier_phase += two_pi * carrier_freq / shot.sample_rate;
    modulator_phase += two_pi * carrier_freq * ratio / shot.sample_rate;
    wrap_radians(carrier_phase);
    wrap_radians(modulator_phase);
    return out;
}

} // namespace pellmor::synth
