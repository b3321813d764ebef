#include "plugin/quorvin.h"

#include "plugin/fast_exp2.h"

#include "dsp/interfaces.h"
#include "params/enums.h"

#include "synth/exp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvin {

namespace {

using dsp::clamp_or_low;

constexpr float level_decay = viz::VisualizationData::level_decay;
constexpr float trigger_decay = viz::VisualizationData::trigger_decay;
// Depths at or below this leave every target alone (the LFO still runs).
constexpr float depth_threshold = 0.001f;
constexpr float max_delay = static_cast<float>(Quorvin::max_delay_samples - 4);

// A host glitch must not reach the network: a non-finite input sample counts as silence.
float finite_or_zero(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace

void Quorvin::modulate(float lfo_value, float depth, int32_t target) {
    using Target = params::ModulationTargetParam;
    const float m = lfo_value * depth;
    const float octaves = clamp_or_low(2.0f * m, -4.0f, 4.0f);
    // num_nodes is a plain field of the network; never index past its eight nodes.
    const std::size_t n = std::min(network.num_nodes, dsp::FeedbackNetwork::max_nodes);

    switch (params::from_index<Target>(target)) {
    case Target::FilterCutoffs: {
        const float factor = fast_exp2(octaves);
        std::array<float, dsp::FeedbackNetwork::max_nodes> cutoffs;
        for (std::size_t i = 0; i < n; ++i)
            cutoffs[i] = clamp_or_low(base_filter_freqs[i] * factor, 20.0f, 20000.0f);
        // The filters also hold each cutoff below 0.49 x the sample rate; all
        // of them at once, which is far cheaper than one after the other.
        network.set_filter_cutoffs(cutoffs.data(), n);
        break;
    }
    case Target::Feedback:
        network.feedback = clamp_or_low(base_global_feedback + 0.3f * m, 0.0f, 1.5f);
        break;
    case Target::ExciterDecay: {
        const float ms = clamp_or_low(base_exciter_decay * fast_exp2(octaves), 10.0f, 5000.0f);
        switch (exciter.source) {
        case dsp::Exciter::Impulse:
            exciter.set_impulse_decay(ms);
            break;
        case dsp::Exciter::NoiseBurst:
            exciter.set_noise_duration(ms);
            break;
        case dsp::Exciter::Oscillator:
            exciter.set_osc_decay(ms);
            break;
        default:
            break;
        }
        break;
    }
    case Target::DelayTimes:
    default:
        for (std::size_t i = 0; i < n; ++i) {
            network.nodes[i].delay.set_delay_samples(
                clamp_or_low(base_delay_samples[i] * (1.0f + 0.2f * m), 1.0f, max_delay));
        }
        break;
    }
}

fw::ProcessStatus Quorvin::process(fw::StereoBuffer& buffer, fw::ProcessContext& context) {
    // A tempo of zero, below zero or not a number is no tempo at all: it would erase the last
    // known one from the display and turn synced delays into nonsense.
    const std::optional<double>& tempo = context.transport.tempo;
    const bool tempo_known = tempo && std::isfinite(*tempo) && *tempo > 0.0;
    if (tempo_known) viz_data->set_tempo(static_cast<float>(*tempo));
    sync_params_to_dsp(tempo_known, tempo_known ? *tempo : 0.0);

    if (viz_data->check_and_clear_panic()) clear_engine();

    params::QuorvinParams& p = *shared_params;
    const float depth = p.modulation.mod_depth.value();
    const int32_t target = p.modulation.mod_target.checked_index();
    const bool modulating = depth > depth_threshold;

    // Anything but a complete stereo pair is processed as an empty piece: the parameter copy,
    // the panic and the notes still happen, the buffer is left alone.
    const bool stereo =
        buffer.is_stereo() && buffer.channels[0] != nullptr && buffer.channels[1] != nullptr;
    const uint32_t frames = stereo ? buffer.frame_count : 0;
    float* left = buffer.channels[0];
    float* right = buffer.channels[1];

    auto handle = [this](const fw::NoteEvent& event) {
        switch (event.kind) {
        case fw::NoteEventKind::NoteOn:
            exciter.trigger_with_velocity_and_note(event.velocity, event.note);
            viz_data->set_trigger();
            break;
        case fw::NoteEventKind::NoteOff:
            exciter.note_off();
            break;
        default:
            break;
        }
    };

    fw::NoteEvent event;
    float gain_db = std::numeric_limits<float>::quiet_NaN(); // none computed yet
    float gain = 1.0f;
    float last_exciter = 0.0f;
    float last_left = 0.0f;
    float last_right = 0.0f;

    for (uint32_t s = 0; s < frames; ++s) {
        while (context.notes.pop_due(s, event))
            handle(event);

        const float lfo_value = lfo.process();
        if (modulating) modulate(lfo_value, depth, target);

        const float mix = p.mix.next_smoothed();
        // The power only when the level moves: a steady output level (the
        // usual case) would otherwise cost a power every sample.
        const float out_db = p.output.next_smoothed();
        if (!(out_db == gain_db)) {
            gain_db = out_db;
            gain = pellmor::synth::precise_exp10(out_db / 20.0f);
        }

        const float e = exciter.process();
        const float in_l = finite_or_zero(left[s]);
        const float in_r = finite_or_zero(right[s]);
        const dsp::StereoSample wet =
            network.process_with_exciter(in_l, in_r, e, p.exciter.exc_spread.value());

        float out_l = gain * (wet.left * mix + in_l * (1.0f - mix));
        float out_r = gain * (wet.right * mix + in_r * (1.0f - mix));
        if (!std::isfinite(out_l) || !std::isfinite(out_r)) {
            // The network ran away (or was handed a value it cannot hold). Left alone it would
            // feed the NaN back into itself for ever; clear it as a panic would.
            clear_engine();
            out_l = 0.0f;
            out_r = 0.0f;
        }

        const dsp::StereoSample limited = limiter.process_stereo(out_l, out_r);
        left[s] = limited.left;
        right[s] = limited.right;

        last_exciter = e;
        last_left = limited.left;
        last_right = limited.right;
    }

    // Events beyond the piece (or carried by an empty one) still act, at its end, so that no
    // note-on or note-off is lost.
    while (context.notes.pop(event))
        handle(event);

    viz_data->set_exciter_level(last_exciter);
    viz_data->set_output_levels(last_left, last_right);
    viz_data->update_node_levels(network.get_node_levels(), level_decay);
    viz_data->set_frozen(network.frozen);
    viz_data->set_lfo_phase(lfo.phase);
    viz_data->decay_trigger(trigger_decay);

    return fw::ProcessStatus::Normal;
}

} // namespace quorvin
