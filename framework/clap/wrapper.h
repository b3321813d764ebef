#pragma once

// The CLAP plug-in instance around any type satisfying fw::Plugin.
//
// Threads: creation, init, activate, parameter info, state and flush-while-inactive run on the
// host's main thread; process, reset and flush-while-active on its audio thread. The two never
// share a lock: parameter values are atomic cells, and work a main-thread call would otherwise
// do under the audio thread's feet (the reset after a state load) is flagged and done by the
// audio thread at the start of its next block.

#include "clap/abi.h"
#include "clap/event_cursors.h"
#include "clap/param_bridge.h"
#include "clap/ports.h"
#include "clap/stream_io.h"
#include "params/state.h"
#include "plugin/plugin.h"
#include "process/block_walk.h"
#include "process/denormal_guard.h"

#if FW_WITH_GUI
#include "clap/editor_gui.h"
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace fw::clap {

template <Plugin P>
class Wrapper {
public:
    // Null when the instance cannot be built (never throws into the host).
    static const clap_plugin_t* create(const clap_host_t* host,
                                       const clap_plugin_descriptor_t* descriptor) {
        if (host == nullptr) return nullptr;
        try {
            auto* wrapper = new Wrapper(host, descriptor);
            return &wrapper->clap_plugin_;
        } catch (...) {
            return nullptr;
        }
    }

    static Wrapper* from(const clap_plugin_t* plugin) {
        return static_cast<Wrapper*>(plugin->plugin_data);
    }

    P& plugin() { return *plugin_; }
    ParamBridge& params() { return params_; }
    // The host context for the editor and presets (main thread).
    GestureSetter& param_setter() { return param_setter_; }

    // Only a plug-in type with an editor offers hosts the gui extension.
#if FW_WITH_GUI
    static constexpr bool has_gui = PluginWithEditor<P>;
#else
    static constexpr bool has_gui = false;
#endif

private:
    Wrapper(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor)
        : host_(host), plugin_(std::make_unique<P>()), params_(plugin_->param_map()),
          param_setter_(params_, host) {
        clap_plugin_.desc = descriptor;
        clap_plugin_.plugin_data = this;
        clap_plugin_.init = [](const clap_plugin_t* p) { return from(p)->init(); };
        clap_plugin_.destroy = [](const clap_plugin_t* p) { delete from(p); };
        clap_plugin_.activate = [](const clap_plugin_t* p, double rate, uint32_t min_frames,
                                   uint32_t max_frames) {
            return from(p)->activate(rate, min_frames, max_frames);
        };
        clap_plugin_.deactivate = [](const clap_plugin_t* p) { from(p)->active_ = false; };
        clap_plugin_.start_processing = [](const clap_plugin_t*) { return true; };
        clap_plugin_.stop_processing = [](const clap_plugin_t*) {};
        clap_plugin_.reset = [](const clap_plugin_t* p) { from(p)->reset(); };
        clap_plugin_.process = [](const clap_plugin_t* p, const clap_process_t* process) {
            return from(p)->process(process);
        };
        clap_plugin_.get_extension = [](const clap_plugin_t* p, const char* id) {
            return from(p)->extension(id);
        };
        clap_plugin_.on_main_thread = [](const clap_plugin_t*) {};
#if FW_WITH_GUI
        if constexpr (has_gui)
            gui_ = std::make_unique<EditorGui>(host_, param_setter_,
                                               [this] { return plugin_->editor(); });
#endif
    }

    // A plug-in being destroyed asks its host for no flush: the open editor closes first and
    // ends its gestures in the books only.
    ~Wrapper() { param_setter_.set_host_params(nullptr); }

    bool init() {
        if (host_->get_extension != nullptr) {
            host_params_ = static_cast<const clap_host_params_t*>(
                host_->get_extension(host_, CLAP_EXT_PARAMS));
            param_setter_.set_host_params(host_params_);
        }
        return true;
    }

    bool activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
        if (!(sample_rate > 0.0) || max_frames == 0) return false;
        config_ = {static_cast<float>(sample_rate), std::min(min_frames, max_frames), max_frames};
        for (const ParamEntry& entry : params_.map())
            entry.param->set_sample_rate(config_.sample_rate);
        if (!plugin_->initialize(config_)) return false;
        state_reset_pending_.store(false, std::memory_order_relaxed);
        reset_smoothers();
        {
            DenormalGuard guard;
            plugin_->reset();
        }
        active_ = true;
        return true;
    }

    void reset() {
        DenormalGuard guard;
        if (!take_pending_state_reset()) plugin_->reset();
    }

    // After a state load into an active instance: a fresh initialise and reset, on the audio
    // thread, before the block that first hears the new values.
    bool take_pending_state_reset() {
        if (!state_reset_pending_.exchange(false, std::memory_order_acq_rel)) return false;
        reset_smoothers();
        plugin_->initialize(config_);
        plugin_->reset();
        return true;
    }

    void reset_smoothers() {
        for (const ParamEntry& entry : params_.map())
            entry.param->reset_smoother();
    }

    clap_process_status process(const clap_process_t* process) {
        if (process == nullptr) return CLAP_PROCESS_ERROR;
        DenormalGuard guard;
        take_pending_state_reset();

        const uint32_t frames = process->frames_count;
        StereoBuffer buffer = prepare_buffer(*process);
        update_transport(process->transport);

        ProcessStatus status = ProcessStatus::Normal;
        // Parameter values and transports cut the block; notes are queued within their piece.
        struct Changes {
            Wrapper& self;
            int64_t peek_offset() { return self.change_events_.peek_offset(); }
            void apply_next() { self.apply_change(*self.change_events_.take()); }
        } changes{*this};
        change_events_.begin(process->in_events);
        note_events_.begin(process->in_events);
        walk_block(frames, 0, changes, note_events_, piece_notes_, splitter_,
                   [&](uint32_t offset, uint32_t length) {
                       StereoBuffer view = buffer.piece(offset, length);
                       ProcessContext context{piece_notes_, transport_};
                       if (plugin_->process(view, context) == ProcessStatus::Error)
                           status = ProcessStatus::Error;
                   });
        piece_notes_.clear();

        params_.emit_changes(process->out_events);
        return status == ProcessStatus::Error ? CLAP_PROCESS_ERROR
                                              : CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
    }

    void apply_change(const clap_event_header_t& header) {
        if (header.type == CLAP_EVENT_PARAM_VALUE)
            params_.apply(reinterpret_cast<const clap_event_param_value_t&>(header));
        else
            update_transport(reinterpret_cast<const clap_event_transport_t*>(&header));
    }

    // The plug-in works in place on the main output; the host's input is copied there first
    // when the host gives separate buffers.
    StereoBuffer prepare_buffer(const clap_process_t& process) {
        StereoBuffer buffer;
        buffer.frame_count = process.frames_count;
        if (process.audio_outputs == nullptr || process.audio_outputs_count == 0) return buffer;
        clap_audio_buffer_t& out = process.audio_outputs[0];
        if (out.data32 == nullptr) return buffer;
        out.constant_mask = 0; // the plug-in writes every sample
        // Anything but a stereo pair is left alone by the plug-in; the host then hears silence,
        // never its own input (NaN and all) passed through unprocessed.
        if (out.channel_count < 2 || out.data32[0] == nullptr || out.data32[1] == nullptr) {
            for (uint32_t c = 0; c < out.channel_count; ++c)
                if (out.data32[c] != nullptr)
                    std::fill_n(out.data32[c], process.frames_count, 0.0f);
            return buffer;
        }
        buffer.channel_count = 2;
        const clap_audio_buffer_t* in =
            (process.audio_inputs != nullptr && process.audio_inputs_count > 0)
                ? &process.audio_inputs[0]
                : nullptr;
        for (uint32_t c = 0; c < buffer.channel_count; ++c) {
            float* dest = out.data32[c];
            buffer.channels[c] = dest;
            const float* src = (in != nullptr && in->data32 != nullptr && c < in->channel_count)
                                   ? in->data32[c]
                                   : nullptr;
            if (src == nullptr)
                std::fill_n(dest, process.frames_count, 0.0f);
            else if (src != dest)
                std::memmove(dest, src, sizeof(float) * process.frames_count);
        }
        return buffer;
    }

    void update_transport(const clap_event_transport_t* transport) {
        if (transport != nullptr && (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
            transport_.tempo = transport->tempo;
        else
            transport_.tempo.reset();
    }

    const void* extension(const char* id) {
        if (id == nullptr) return nullptr;
        if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &stereo_audio_ports;
        if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &note_input_port;
        if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &zero_latency;
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params_extension;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state_extension;
#if FW_WITH_GUI
        if constexpr (has_gui) {
            if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &gui_extension;
            if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timer_extension;
            if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &posix_fd_extension;
        }
#endif
        return nullptr;
    }

#if FW_WITH_GUI
    // ---- gui, and the host services that drive it (main thread) ----

    static EditorGui& gui(const clap_plugin_t* p) {
        return *from(p)->gui_;
    }

    static constexpr clap_plugin_gui_t gui_extension = {
        [](const clap_plugin_t*, const char* api, bool is_floating) {
            return EditorGui::is_api_supported(api, is_floating);
        },
        [](const clap_plugin_t*, const char** api, bool* is_floating) {
            if (api == nullptr || is_floating == nullptr) return false;
            *api = EditorGui::window_api();
            *is_floating = false;
            return true;
        },
        [](const clap_plugin_t* p, const char* api, bool is_floating) {
            return gui(p).create(api, is_floating);
        },
        [](const clap_plugin_t* p) { gui(p).destroy(); },
        // Sizes are logical pixels; the host's scale is left to the window system.
        [](const clap_plugin_t*, double) { return true; },
        [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
            return gui(p).get_size(width, height);
        },
        [](const clap_plugin_t*) { return false; },
        [](const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
        [](const clap_plugin_t*, uint32_t*, uint32_t*) { return false; },
        [](const clap_plugin_t* p, uint32_t width, uint32_t height) {
            return gui(p).set_size(width, height);
        },
        [](const clap_plugin_t* p, const clap_window_t* window) {
            return gui(p).set_parent(window);
        },
        [](const clap_plugin_t*, const clap_window_t*) { return false; },
        [](const clap_plugin_t*, const char*) {},
        [](const clap_plugin_t* p) { return gui(p).show(); },
        [](const clap_plugin_t* p) { return gui(p).hide(); },
    };

    static constexpr clap_plugin_timer_support_t timer_extension = {
        [](const clap_plugin_t* p, clap_id timer_id) { gui(p).on_timer(timer_id); },
    };

    static constexpr clap_plugin_posix_fd_support_t posix_fd_extension = {
        [](const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) {
            gui(p).on_fd(fd, flags);
        },
    };
#endif

    // ---- params ----

    // Inactive: main thread. Active: audio thread, between process calls.
    void flush(const clap_input_events_t* in, const clap_output_events_t* out) {
        const uint32_t count = (in != nullptr && in->size != nullptr) ? in->size(in) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            const clap_event_header_t* header = in->get(in, i);
            if (header != nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID &&
                header->type == CLAP_EVENT_PARAM_VALUE &&
                header->size >= sizeof(clap_event_param_value_t))
                params_.apply(reinterpret_cast<const clap_event_param_value_t&>(*header));
        }
        params_.emit_changes(out);
    }

    static constexpr clap_plugin_params_t params_extension = {
        [](const clap_plugin_t* p) { return from(p)->params_.count(); },
        [](const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
            return from(p)->params_.info(index, info);
        },
        [](const clap_plugin_t* p, clap_id id, double* out) {
            return from(p)->params_.value(id, out);
        },
        [](const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity) {
            return from(p)->params_.value_to_text(id, value, buffer, capacity);
        },
        [](const clap_plugin_t* p, clap_id id, const char* text, double* out) {
            return from(p)->params_.text_to_value(id, text, out);
        },
        [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
            from(p)->flush(in, out);
        },
    };

    // ---- state ----

    bool save_state(const clap_ostream_t* stream) {
        try {
            return write_all(stream, fw::save_state(params_.map(), P::descriptor().version));
        } catch (...) {
            return false;
        }
    }

    bool load_state(const clap_istream_t* stream) {
        try {
            std::string json;
            if (!read_all(stream, json)) return false;
            const std::optional<float> rate =
                active_ ? std::optional<float>(config_.sample_rate) : std::nullopt;
            if (!fw::load_state(params_.map(), json, rate)) return false;
            if constexpr (PluginWithStateLoadNotice<P>) plugin_->state_loaded();
            // An active instance may be processing right now: leave the reset to its audio
            // thread instead of touching the engine from here.
            if (active_) state_reset_pending_.store(true, std::memory_order_release);
            // Hosts cache values and show them in their own editors; tell them to read the
            // loaded ones (this runs on the main thread, where the call belongs).
            if (host_params_ != nullptr && host_params_->rescan != nullptr)
                host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
            return true;
        } catch (...) {
            return false;
        }
    }

    static constexpr clap_plugin_state_t state_extension = {
        [](const clap_plugin_t* p, const clap_ostream_t* stream) {
            return from(p)->save_state(stream);
        },
        [](const clap_plugin_t* p, const clap_istream_t* stream) {
            return from(p)->load_state(stream);
        },
    };

    clap_plugin_t clap_plugin_{};
    const clap_host_t* host_;
    const clap_host_params_t* host_params_ = nullptr;
    std::unique_ptr<P> plugin_;
    ParamBridge params_;
    HostParamSetter param_setter_;
#if FW_WITH_GUI
    // Declared after the plug-in and the setter it writes through, so it closes first.
    std::unique_ptr<EditorGui> gui_;
#endif

    BufferConfig config_;
    bool active_ = false;
    std::atomic<bool> state_reset_pending_{false};

    // Audio thread only.
    EventCursor change_events_{is_change_event};
    NoteCursor note_events_;
    BlockSplitter splitter_;
    NoteQueue piece_notes_;
    Transport transport_;
};

} // namespace fw::clap
