#include "plugin/quorvin.h"

#include "plugin/fast_exp2.h"

#include "dsp/interfaces.h"
#include "params/enums.h"

#include "synth/exp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quorvin {

namespace {

using dsp::clamp_or_low;

constexpr float level_decay = viz::VisualizationData::level_decay;
constexpr float trigger_decay = viz::VisualizationData::trigger_decay;
// Depths at or below this leave every target alone (the LFO still runs).
constexpr float depth_threshold = 0.001f;
constexpr float max_delay = static_cast<float>(Quorvin::max_delay_samples - 4);
// Far beyond any sound, far below where the output overflows.
constexpr float runaway = 1e30f;

// A host glitch must not reach the network: a non-finite input sample counts as silence.
float finite_or_zero(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

// `mark` of the bits of every sample of the host's piece, ORed together. Copied rather than
// bit_cast, and gathered in an integer rather than a bool, because only that form vectorises.
template <class Mark>
uint32_t gather(const float* left, const float* right, uint32_t start, uint32_t count, Mark mark) {
    uint32_t gathered = 0;
    for (uint32_t i = start; i < start + count; ++i) {
        uint32_t l;
        uint32_t r;
        std::memcpy(&l, left + i, sizeof l);
        std::memcpy(&r, right + i, sizeof r);
        gathered |= mark(l) | mark(r);
    }
    return gathered;
}

// Whether the host's piece holds nothing but zeros (or values taken as zeros: not finite).
// On the bits, so that the scans vectorise and a subnormal counts as sound whatever the
// floating-point mode. Zeros, the usual silence, are found by the quicker scan; otherwise a
// magnitude's bits minus one lie below those of the largest float exactly for the finite
// values other than 0.
bool silent_input(const float* left, const float* right, uint32_t start, uint32_t count) {
    constexpr uint32_t magnitude = 0x7fffffffu;
    constexpr uint32_t largest = 0x7f7fffffu;
    const auto bits = [](uint32_t x) { return x; };
    if ((gather(left, right, start, count, bits) & magnitude) == 0) return true;
    const auto sound = [](uint32_t x) {
        return static_cast<uint32_t>((x & magnitude) - 1u < largest);
    };
    return gather(left, right, start, count, sound) == 0;
}

// The octaves the LFO moves its target by, at depth `depth`.
float modulation_octaves(float lfo_value, float depth) {
    return clamp_or_low(2.0f * (lfo_value * depth), -4.0f, 4.0f);
}

} // namespace

void Quorvin::modulate_network(float depth, int32_t target, uint32_t from, uint32_t to) {
    using Target = params::ModulationTargetParam;
    const float* const lfo_values = piece_.lfo.data();
    // Every node's setting is written, the inactive ones' too: the network uses the first
    // `num_nodes`, and whole rows of eight keep the loops free of a count known late.
    switch (params::from_index<Target>(target)) {
    case Target::FilterCutoffs: {
        // The filters also hold each cutoff below 0.49 x the sample rate, all of them at once.
        // The octaves, then their powers, in loops of their own: together they would not
        // run as vectors.
        std::array<float, Piece::most> factors;
        for (uint32_t at = from; at < to; ++at)
            factors[at] = modulation_octaves(lfo_values[at], depth);
        for (uint32_t at = from; at < to; ++at)
            factors[at] = fast_exp2(factors[at]);
        for (uint32_t at = from; at < to; ++at) {
            float* const cutoffs = piece_.cutoffs.data() + at * max_nodes;
            for (std::size_t i = 0; i < max_nodes; ++i)
                cutoffs[i] = clamp_or_low(base_filter_freqs[i] * factors[at], 20.0f, 20000.0f);
        }
        break;
    }
    case Target::Feedback:
        for (uint32_t at = from; at < to; ++at)
            piece_.feedback[at] =
                clamp_or_low(base_global_feedback + 0.3f * (lfo_values[at] * depth), 0.0f, 1.5f);
        break;
    case Target::DelayTimes:
    default:
        for (uint32_t at = from; at < to; ++at) {
            const float m = lfo_values[at] * depth;
            float* const delays = piece_.delays.data() + at * max_nodes;
            for (std::size_t i = 0; i < max_nodes; ++i)
                delays[i] =
                    clamp_or_low(base_delay_samples[i] * (1.0f + 0.2f * m), 1.0f, max_delay);
        }
        break;
    }
}

void Quorvin::modulate_exciter(float lfo_value, float depth) {
    // The next parameter copy sets the times back.
    derived_.times.forget();
    const float ms = clamp_or_low(
        base_exciter_decay * fast_exp2(modulation_octaves(lfo_value, depth)), 10.0f, 5000.0f);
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
    const float exciter_spread = p.exciter.exc_spread.value();

    // What the LFO moves on the network, sample by sample.
    using Target = params::ModulationTargetParam;
    const Target moved = params::from_index<Target>(target);
    const bool moves_cutoffs = modulating && moved == Target::FilterCutoffs;
    const bool moves_feedback = modulating && moved == Target::Feedback;
    const bool moves_exciter = modulating && moved == Target::ExciterDecay;
    const bool moves_delays = modulating && !moves_cutoffs && !moves_feedback && !moves_exciter;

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
    Piece& piece = piece_;

    // The block goes in pieces that end before each note event, so that everything but the
    // network and the output can be worked out sample by sample first and the network then
    // runs the piece in one go.
    for (uint32_t start = 0; start < frames;) {
        while (context.notes.pop_due(start, event))
            handle(event);
        uint32_t count = std::min(frames - start, Piece::most);
        if (const fw::NoteEvent* next = context.notes.peek();
            next != nullptr && next->timing < start + count)
            count = next->timing - start; // later than `start`: the due ones are gone

        // An instance that is silent, with silence coming in: the network skips its arithmetic,
        // and of the rest only what moves with time moves (the LFO, the smoothers, the limiter).
        if (exciter.silent() && network.is_silent() && silent_input(left, right, start, count)) {
            // Only the last sample's values reach a silent network.
            if (modulating) {
                lfo.advance(count - 1);
                const float lfo_value = lfo.process();
                if (moves_exciter) {
                    modulate_exciter(lfo_value, depth);
                } else {
                    piece.lfo[count - 1] = lfo_value;
                    modulate_network(depth, target, count - 1, count);
                }
            } else {
                lfo.advance(count);
            }
            for (fw::FloatParam* smoothed : {&p.mix, &p.output}) {
                if (smoothed->smoother().is_smoothing())
                    smoothed->next_smoothed_block(piece.mix.data(), count);
            }
            network.pass_silence({
                .in_left = nullptr,
                .in_right = nullptr,
                .exciter = nullptr,
                .out_left = nullptr,
                .out_right = nullptr,
                .frames = count,
                .exciter_spread = exciter_spread,
                .cutoffs = moves_cutoffs ? piece.cutoffs.data() : nullptr,
                .delays = moves_delays ? piece.delays.data() : nullptr,
                .feedbacks = moves_feedback ? piece.feedback.data() : nullptr,
            });
            limiter.process_silence(count);
            std::fill_n(left + start, count, 0.0f);
            std::fill_n(right + start, count, 0.0f);
            last_exciter = last_left = last_right = 0.0f;
            start += count;
            continue;
        }

        const dsp::Exciter exciter_at_start = exciter;
        p.mix.next_smoothed_block(piece.mix.data(), count);
        // The output level in decibels becomes a gain, with the power only when the level
        // moves: a steady output level (the usual case) would otherwise cost a power every
        // sample.
        p.output.next_smoothed_block(piece.gain.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            const float out_db = piece.gain[i];
            if (!(out_db == gain_db)) {
                gain_db = out_db;
                gain = pellmor::synth::precise_exp10(out_db / 20.0f);
            }
            piece.gain[i] = gain;
        }
        // The host's input, and whether any of it is beyond anything a sound holds.
        uint32_t beyond = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const float in_l = finite_or_zero(left[start + i]);
            const float in_r = finite_or_zero(right[start + i]);
            piece.in_left[i] = in_l;
            piece.in_right[i] = in_r;
            beyond |= static_cast<uint32_t>(std::fabs(in_l) > runaway) |
                      static_cast<uint32_t>(std::fabs(in_r) > runaway);
        }
        // The LFO's values only where they move something. A move of the exciter's decay
        // acts on the exciter's sample at once.
        if (moves_exciter) {
            for (uint32_t i = 0; i < count; ++i) {
                const float lfo_value = lfo.process();
                piece.lfo[i] = lfo_value;
                modulate_exciter(lfo_value, depth);
                piece.exciter[i] = exciter.process();
            }
        } else {
            if (modulating) {
                for (uint32_t i = 0; i < count; ++i)
                    piece.lfo[i] = lfo.process();
            } else {
                lfo.advance(count);
            }
            for (uint32_t i = 0; i < count; ++i)
                piece.exciter[i] = exciter.process();
        }
        if (modulating && !moves_exciter) modulate_network(depth, target, 0, count);

        for (uint32_t done = 0; done < count;) {
            // The network runs up to a sample whose output (or input) is beyond anything a
            // sound holds: the output there may overflow, and the engine is then cleared
            // before the next sample. Below it, with a mix of at most 1 and a gain of at most
            // 2, the output stays finite.
            uint32_t end = count;
            if (beyond != 0) {
                end = done;
                while (end < count && std::fabs(piece.in_left[end]) <= runaway &&
                       std::fabs(piece.in_right[end]) <= runaway)
                    ++end;
                end = std::min(end + 1, count);
            }
            const std::size_t ran = network.process_block({
                .in_left = piece.in_left.data() + done,
                .in_right = piece.in_right.data() + done,
                .exciter = piece.exciter.data() + done,
                .out_left = piece.wet_left.data() + done,
                .out_right = piece.wet_right.data() + done,
                .frames = end - done,
                .exciter_spread = exciter_spread,
                .cutoffs = moves_cutoffs ? piece.cutoffs.data() + done * max_nodes : nullptr,
                .delays = moves_delays ? piece.delays.data() + done * max_nodes : nullptr,
                .feedbacks = moves_feedback ? piece.feedback.data() + done : nullptr,
                .stop_above = runaway,
            });

            for (uint32_t i = done; i < done + ran; ++i) {
                const float mix = piece.mix[i];
                const float in_l = piece.in_left[i];
                const float in_r = piece.in_right[i];
                float out_l = piece.gain[i] * (piece.wet_left[i] * mix + in_l * (1.0f - mix));
                float out_r = piece.gain[i] * (piece.wet_right[i] * mix + in_r * (1.0f - mix));
                if (!std::isfinite(out_l) || !std::isfinite(out_r)) {
                    // The network ran away (or was handed a value it cannot hold). Left alone
                    // it would feed the NaN back into itself for ever; clear it as a panic
                    // would. This is the last sample the network ran; the exciter, which ran
                    // ahead to the end of the piece, goes back and runs on from the clear.
                    exciter = exciter_at_start;
                    for (uint32_t j = 0; j <= i; ++j) {
                        if (moves_exciter) modulate_exciter(piece.lfo[j], depth);
                        exciter.process();
                    }
                    clear_engine();
                    for (uint32_t j = i + 1; j < count; ++j) {
                        if (moves_exciter) modulate_exciter(piece.lfo[j], depth);
                        piece.exciter[j] = exciter.process();
                    }
                    out_l = 0.0f;
                    out_r = 0.0f;
                }

                const dsp::StereoSample limited = limiter.process_stereo(out_l, out_r);
                left[start + i] = limited.left;
                right[start + i] = limited.right;
                last_left = limited.left;
                last_right = limited.right;
            }
            done += static_cast<uint32_t>(ran);
        }
        last_exciter = piece.exciter[count - 1];
        start += count;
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
