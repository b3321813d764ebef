// A small plug-in for the wrapper tests: a few parameters of every kind in two groups and a
// hidden one, a gain that scales the audio, and a record of every call it receives, kept in
// fixed storage so the audio path stays allocation-free.
#pragma once

#include "plugin/plugin.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include <array>
#include <atomic>
#include <optional>
#include <string_view>

namespace fw::vst3::testing {

// The plug-in the wrapper tests drive: process records each piece and note it sees, and
// initialize, reset and process each bracket their work with enter and leave.
struct ProbePlugin {
    // Built on the first call and returned by reference, so every caller sees the same descriptor.
    static const PluginDescriptor& descriptor() {
        static constexpr const char* subcategories[] = {"Fx"};
        static const PluginDescriptor d{
            .name = "Probe",
            .vendor = "Tests",
            .version = "1.0.0",
            .url = "",
            .email = "",
            .clap_id = "test.probe",
            .clap_description = "",
            .clap_features = {},
            .vst3_class_id = {'P', 'r', 'o', 'b', 'e', 'P', 'l', 'u', 'g', 'I', 'n', 'T', 'e', 's',
                              't', 's'},
            .vst3_subcategories = subcategories,
        };
        return d;
    }

    // Static storage for the names mode is built from.
    static constexpr std::string_view mode_names[] = {"One", "Two", "Three"};

    FloatParam gain{FloatParamSpec{.name = "Gain",
                                   .default_value = 1.0f,
                                   .range = FloatRange::linear(0.0f, 2.0f),
                                   .unit = " x",
                                   .smoothing = {},
                                   .value_to_text = {},
                                   .text_to_value = {}}};
    IntParam steps{IntParamSpec{.name = "Steps", .default_value = 4, .min = 2, .max = 8}};
    EnumParam mode{"Mode", 1, mode_names};
    BoolParam flag{"Flag", false};
    // A whole-number range up to 268435455, past the 2^24 a float holds exactly, on a hidden
    // parameter.
    IntParam secret{IntParamSpec{
        .name = "Secret", .default_value = 1, .min = 0, .max = 268435455, .hidden = true}};

    // gain and secret carry an empty group string; steps and mode are in Group A, flag in Group B.
    ParamMap param_map() {
        return {{"gain", &gain, ""},
                {"steps", &steps, "Group A"},
                {"mode", &mode, "Group A"},
                {"flag", &flag, "Group B"},
                {"secret", &secret, ""}};
    }

    // One entry per process call, in call order.
    struct Piece {
        uint32_t start; // frames since the block's start
        uint32_t frames;
        uint32_t channels;
        float gain;
        // The tempo as the context carried it for that piece, empty when it carried none.
        std::optional<double> tempo;
    };
    struct Note {
        uint32_t at; // frames since the block's start
        NoteEvent event;
    };

    // Always succeeds, and keeps the last config for tests to inspect.
    bool initialize(const BufferConfig& config) {
        enter();
        ++initialize_calls;
        last_config = config;
        leave();
        return true;
    }
    void reset() {
        enter();
        ++reset_calls;
        leave();
    }
    ProcessStatus process(StereoBuffer& buffer, ProcessContext& context) {
        enter();
#if defined(__x86_64__) || defined(_M_X64)
        mxcsr_in_process = _mm_getcsr();
#endif
        // Past 64 pieces the calls still run but are no longer recorded.
        if (piece_count < pieces.size())
            pieces[piece_count++] = {frames_seen, buffer.frame_count, buffer.channel_count,
                                     gain.value(), context.transport.tempo};
        NoteEvent event;
        // Every queued note is popped even when the record is full, so the queue is drained on
        // each call; frames_seen turns each piece-relative timing into block time.
        while (context.notes.pop(event))
            if (note_count < notes.size())
                notes[note_count++] = {frames_seen + event.timing, event};
        // The gain scales the audio only when the buffer is stereo; a mono buffer passes through
        // untouched.
        if (buffer.is_stereo())
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < buffer.frame_count; ++i)
                    buffer.channels[c][i] *= gain.value();
        // Advancing here makes the next piece's start follow on from this one.
        frames_seen += buffer.frame_count;
        leave();
        return ProcessStatus::Normal;
    }

    // Starts a new record for the next host block.
    void clear_record() {
        // The call counters, the MXCSR reading and the overlap flag carry over from one record to
        // the next.
        piece_count = note_count = 0;
        frames_seen = 0;
    }

    // Detects two of initialize, reset and process running at once.
    void enter() {
        // fetch_add returns the count from before the call, so a nonzero value means another of
        // these calls was already running; once raised, overlapped is never cleared.
        if (busy.fetch_add(1) != 0) overlapped = true;
    }
    void leave() {
        busy.fetch_sub(1);
    }

    std::array<Piece, 64> pieces{};
    size_t piece_count = 0;
    std::array<Note, 64> notes{};
    size_t note_count = 0;
    uint32_t frames_seen = 0;
    // Written only by process on x86-64; elsewhere it stays 0.
    uint32_t mxcsr_in_process = 0;
    int initialize_calls = 0;
    int reset_calls = 0;
    BufferConfig last_config{};
    std::atomic<int> busy{0};
    std::atomic<bool> overlapped{false};
};

// Fails the build if ProbePlugin stops meeting the Plugin concept.
static_assert(Plugin<ProbePlugin>);

} // namespace fw::vst3::testing
