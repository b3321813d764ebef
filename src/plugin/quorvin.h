#pragma once

#if QUORVIN_WITH_EDITOR
#include "editor/editor.h"
#else
#include "plugin/editor_window_state.h"
#endif

#include "plugin/changed_inputs.h"

#include "dsp/exciter.h"
#include "dsp/lfo.h"
#include "dsp/limiter.h"
#include "dsp/network.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <plugin/descriptor.h>
#include <plugin/plugin.h>
#include <process/buffer_config.h>
#include <process/process_context.h>
#include <process/stereo_buffer.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvin {

#if QUORVIN_WITH_EDITOR
using EditorState = fw::gui::EditorState;
inline std::shared_ptr<EditorState> default_editor_state() {
    return editor::default_state();
}
#else
// Without the editor the plug-in keeps only the window size.
using EditorState = EditorWindowState;
inline std::shared_ptr<EditorState> default_editor_state() {
    return std::make_shared<EditorWindowState>();
}
#endif

// The plug-in object: owns the sound engine and shares the parameters, the editor's window
// state and the visualisation data with the framework and any open editor, which may keep
// them alive after the plug-in itself is gone.
//
// Threads: construction, `initialize` and the accessors run on the host's main thread;
// `reset` and `process` on the audio thread, where nothing allocates, locks or waits. The
// framework never runs two of these calls at once.
struct Quorvin {
    // Capacity of every node's delay line: 10 s at 192 kHz.
    static constexpr std::size_t max_delay_samples = 1'920'000;
    static constexpr std::size_t max_nodes = dsp::FeedbackNetwork::max_nodes;

    dsp::FeedbackNetwork network{max_delay_samples};
    dsp::Exciter exciter;
    dsp::Lfo lfo;
    std::shared_ptr<params::QuorvinParams> shared_params =
        std::make_shared<params::QuorvinParams>();
    std::shared_ptr<EditorState> editor_state = default_editor_state();
    std::shared_ptr<viz::VisualizationData> viz_data = std::make_shared<viz::VisualizationData>();
    // The unmodulated values the LFO works from, rewritten by every parameter copy.
    std::array<float, max_nodes> base_delay_samples{};
    std::array<float, max_nodes> base_filter_freqs{1000.0f, 1000.0f, 1000.0f, 1000.0f,
                                                   1000.0f, 1000.0f, 1000.0f, 1000.0f};
    dsp::Limiter limiter;
    float sample_rate = 44100.0f;
    float base_global_feedback = 0.5f;
    float base_exciter_decay = 500.0f;

    Quorvin() = default;
    Quorvin(const Quorvin&) = delete;
    Quorvin& operator=(const Quorvin&) = delete;

    static const fw::PluginDescriptor& descriptor();

    // New references to the shared objects.
    std::shared_ptr<params::QuorvinParams> params() const { return shared_params; }
    fw::ParamMap param_map() { return shared_params->param_map(); }

#if QUORVIN_WITH_EDITOR
    // A new editor on every call, holding its own references to the three shared objects
    // (never to the plug-in object), so it may outlive this one.
    std::unique_ptr<fw::gui::Editor> editor() const {
        return editor::create(shared_params, editor_state, viz_data);
    }
#endif

    // The host loaded a saved state (main thread): an open editor takes it as the state its
    // CLEAR goes back to.
    void state_loaded() {
        viz_data->note_host_state_load();
    }

    // Takes the sample rate, recomputes every rate-dependent coefficient and clears the
    // running state. Allocates nothing; always succeeds.
    bool initialize(const fw::BufferConfig& config);

    // Clears delay lines, filters, freeze, exciter, limiter and LFO phase; keeps settings.
    void reset();

    // Copies the plain parameter values into the engine (never their smoothers), with the
    // engine's clamps and, when the tempo is known, tempo-synced delays and LFO rate.
    void sync_params_to_dsp(bool tempo_known, double bpm);

    // One piece of host audio, processed in place; note events act at their sample.
    fw::ProcessStatus process(fw::StereoBuffer& buffer, fw::ProcessContext& context);

private:
    // The per-sample values of one piece of a host block, worked out before the network runs
    // the piece in one go.
    struct Piece {
        static constexpr uint32_t most = 128;
        std::array<float, most> in_left, in_right, exciter, lfo, mix, gain, feedback;
        std::array<float, most> wet_left, wet_right;
        std::array<float, most * max_nodes> cutoffs, delays;
    };

    // What a panic does: silence the network, the exciter and the limiter; the LFO runs on.
    void clear_engine();
    // The LFO's moves of the network's cutoffs, delays or feedback (`target`) at samples
    // [from, to) of the piece, from the LFO's values in `piece_.lfo`: into the piece's arrays,
    // one pass per target, so that they run as vectors.
    void modulate_network(float depth, int32_t target, uint32_t from, uint32_t to);
    // The LFO's move of the exciter's decay, straight into the exciter.
    void modulate_exciter(float lfo_value, float depth);

    // What the parameter copy works out with powers, exponentials and sines, kept with the
    // inputs it came from, so that a block whose settings did not move takes none of them.
    struct Derived {
        ChangedInputs<1> spread; // the network's pan gains
        std::array<ChangedInputs<1>, max_nodes> gain_db;
        std::array<float, max_nodes> gain{};
        ChangedInputs<3> pitch; // tracked note, impulse and oscillator fine tuning
        float tracked = 0.0f;
        float impulse_ratio = 1.0f;
        float osc_ratio = 1.0f;
        ChangedInputs<4> times; // the exciter's decays and attack, set at the sample rate
    };

    Piece piece_;
    Derived derived_;
};

static_assert(fw::Plugin<Quorvin>);

} // namespace quorvin
