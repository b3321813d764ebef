#include "plugin/quorvin.h"

#include "dsp/interfaces.h"
#include "params/enums.h"

#include <cmath>
#include <cstdint>

namespace quorvin {

namespace {

using dsp::clamp_or_low;

// Engine enumerations are 8-bit; an index outside the parameter's variants reads as the first.
uint8_t engine_index(const fw::EnumParam& param) {
    return static_cast<uint8_t>(param.checked_index());
}

float db_to_gain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

float cents_ratio(float cents) {
    return std::exp2(cents / 1200.0f);
}

// Frequency of a MIDI note, as the exciter's note-on computes it.
float note_frequency(uint8_t note) {
    return 440.0f * std::exp2((static_cast<float>(note) - 69.0f) / 12.0f);
}

double division_ms(const fw::EnumParam& division, double bpm) {
    return params::length_ms(params::variant<params::NoteDivision>(division), bpm);
}

} // namespace

void Quorvin::sync_params_to_dsp(bool tempo_known, double bpm) {
    const params::QuorvinParams& p = *shared_params;
    const bool synced_tempo = tempo_known && std::isfinite(bpm) && bpm > 0.0;

    // Network. The feedback clamp is wider than the parameter range on purpose.
    network.feedback = clamp_or_low(p.global_fb.value(), 0.0f, 1.5f);
    network.damping = clamp_or_low(p.damping.value(), 0.0f, 1.0f);
    // The pan gains take a sine and a cosine per node: only when the spread moves. A change of
    // node count works them out again itself.
    const float spread = p.stereo_spread.value();
    if (derived_.spread.changed({spread}))
        network.set_stereo_spread(clamp_or_low(spread, 0.0f, 1.0f));
    network.set_num_nodes(static_cast<std::size_t>(p.node_count.clamped_value()));
    network.set_freeze_mode(engine_index(p.freeze_mode));
    base_global_feedback = p.global_fb.value();

    // Nodes beyond the active count keep their last settings and contents.
    for (std::size_t i = 0; i < network.num_nodes; ++i) {
        const params::NodeParams& np = p.nodes[i];
        dsp::Node& node = network.nodes[i];

        const float delay_ms = np.delay_sync.value() && synced_tempo
                                   ? static_cast<float>(division_ms(np.delay_division, bpm))
                                   : np.delay_ms.value();
        base_delay_samples[i] = delay_ms / 1000.0f * sample_rate;
        node.delay.set_delay_samples(base_delay_samples[i]);

        base_filter_freqs[i] = np.filter_freq.value();
        node.filter.mode = engine_index(np.filter_type);
        node.filter.set_cutoff(np.filter_freq.value());
        node.filter.set_resonance(np.filter_reso.value());

        node.drive.drive_type = engine_index(np.drive_type);
        node.drive.amount = clamp_or_low(np.drive.value(), 0.0f, 1.0f);

        const float gain_db = np.gain.value();
        if (derived_.gain_db[i].changed({gain_db})) derived_.gain[i] = db_to_gain(gain_db);
        node.set_output_gain(derived_.gain[i]);
        node.invert = np.invert.value();
        node.mute = np.mute.value();
    }

    // Exciter.
    const params::ExciterParams& ep = p.exciter;
    exciter.source = engine_index(ep.exc_source);
    exciter.level = clamp_or_low(ep.exc_level.value(), 0.0f, 1.0f);
    exciter.trigger_mode = engine_index(ep.exc_trigger_mode);

    // A tracked pitch belongs to the note that set it and lasts until the next note-on;
    // restoring the knob frequencies here would cut it off at the end of the note's block.
    const bool track = ep.exc_pitch_track.value();
    const float impulse_fine = ep.exc_impulse_fine.value();
    const float osc_fine = ep.exc_osc_fine.value();
    if (derived_.pitch.changed({static_cast<float>(exciter.note), impulse_fine, osc_fine})) {
        derived_.tracked = note_frequency(exciter.note);
        derived_.impulse_ratio = cents_ratio(impulse_fine);
        derived_.osc_ratio = cents_ratio(osc_fine);
    }
    const float tracked = derived_.tracked;
    exciter.impulse.frequency =
        track
            ? clamp_or_low(tracked, 100.0f, 10000.0f)
            : clamp_or_low(ep.exc_impulse_freq.value() * derived_.impulse_ratio, 100.0f, 10000.0f);
    exciter.impulse.resonance = clamp_or_low(ep.exc_impulse_reso.value(), 0.0f, 0.99f);
    exciter.impulse.mode = engine_index(ep.exc_impulse_filter);

    exciter.noise.color = engine_index(ep.exc_noise_color);

    exciter.osc_frequency =
        track ? clamp_or_low(tracked, 20.0f, 20000.0f)
              : clamp_or_low(ep.exc_osc_freq.value() * derived_.osc_ratio, 20.0f, 20000.0f);
    exciter.osc_waveform = engine_index(ep.exc_osc_wave);

    exciter.retrigger_rate = clamp_or_low(ep.exc_retrig_rate.value(), 0.1f, 100.0f);
    exciter.velocity_sensitivity = clamp_or_low(ep.exc_velocity.value(), 0.0f, 1.0f);
    exciter.pitch_track = track;

    // The times in samples (the oscillator's decay through an exponential): only when a time
    // moves, after a new sample rate, or after the LFO moved a decay (see `modulate`).
    const float impulse_decay = ep.exc_impulse_decay.value();
    const float noise_duration = ep.exc_noise_dur.value();
    const float osc_decay = ep.exc_osc_decay.value();
    const float attack = ep.exc_attack.value();
    if (derived_.times.changed({impulse_decay, noise_duration, osc_decay, attack})) {
        exciter.set_impulse_decay(impulse_decay);
        exciter.set_noise_duration(noise_duration);
        exciter.set_osc_decay(osc_decay);
        exciter.set_attack(attack);
    }

    switch (exciter.source) {
    case dsp::Exciter::NoiseBurst:
        base_exciter_decay = noise_duration;
        break;
    case dsp::Exciter::Oscillator:
        base_exciter_decay = osc_decay;
        break;
    default:
        base_exciter_decay = impulse_decay;
        break;
    }

    // LFO.
    const params::ModulationParams& mp = p.modulation;
    const double rate = mp.mod_sync.value() && synced_tempo
                            ? 1000.0 / division_ms(mp.mod_division, bpm)
                            : static_cast<double>(mp.mod_rate.value());
    lfo.frequency = clamp_or_low(static_cast<float>(rate), 0.01f, 50.0f);
    lfo.shape = engine_index(mp.mod_shape);
}

} // namespace quorvin
