#pragma once

// The harness's view of a loaded plug-in, independent of the plug-in standard. Each standard
// supplies a module loader (clap_module.*, vst3_module.*) that hands out PluginInstances; the
// renderer, the command line and the integration tests only see this interface.

#include "gesture_ledger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvin::host {

struct PluginListing {
    std::string id;
    std::string name;
    std::string vendor;
    std::string version;
    std::vector<std::string> features;
};

struct PortLayout {
    uint32_t audio_input_channels = 0; // of the main input, 0 when none
    uint32_t audio_output_channels = 0;
    uint32_t note_inputs = 0;
};

struct ParamInfo {
    uint32_t id = 0;
    std::string name;
    std::string module;
    double min = 0.0;
    double max = 1.0;
    double default_value = 0.0;
    bool stepped = false;
    bool hidden = false;
    bool automatable = false;
};

// An event at a frame of the block it is sent with.
struct HostEvent {
    enum class Kind { NoteOn, NoteOff, Param, Tempo };
    Kind kind = Kind::NoteOn;
    uint32_t frame = 0;
    int16_t key = 60;
    double velocity = 1.0;
    bool as_midi = false; // notes: send as MIDI bytes instead of the standard's own note events
    uint32_t param_id = 0;
    double value = 0.0; // parameter value in the standard's host units, or the tempo
};

struct ParamChange {
    uint32_t id = 0;
    double value = 0.0;
};

// A value or a gesture's begin or end the plug-in reported, in the order it came.
struct ReportedEdit {
    GestureLedger::Kind kind = GestureLedger::Kind::Value;
    uint32_t id = 0;
    double value = 0.0; // of a value
};

struct AudioBlock {
    const float* const* input = nullptr; // two channels, or null for silence
    float* const* output = nullptr;      // two channels
    uint32_t frames = 0;
    std::span<const HostEvent> events; // in frame order
    std::optional<double> tempo;       // the transport's tempo at the block start
};

class RunLoop;

// An open editor embedded in a window of the host. Closing it (destroying this) closes the
// plug-in's window; it must go before the instance it came from.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Makes the host's window for an editor of the given size; returns its native handle (an X11
// Window id, or an HWND on Windows), or 0 when it cannot.
using MakeParentWindow = std::function<uintptr_t(uint32_t width, uint32_t height)>;

class PluginInstance {
public:
    virtual ~PluginInstance() = default;

    virtual PortLayout ports() const = 0;
    virtual std::vector<ParamInfo> params() const = 0;
    virtual std::optional<double> param_value(uint32_t id) const = 0;
    virtual std::optional<std::string> value_to_text(uint32_t id, double value) const = 0;
    virtual std::optional<double> text_to_value(uint32_t id, const std::string& text) const = 0;

    virtual bool activate(double sample_rate, uint32_t max_frames) = 0;
    virtual void deactivate() = 0;
    virtual bool process(const AudioBlock& block) = 0;

    // Between blocks (or before activation): the change is delivered with the next block or at
    // once, as the standard requires.
    virtual bool set_param(uint32_t id, double value) = 0;
    // Parameter changes the plug-in reported to the host since the last call.
    virtual std::vector<ParamChange> take_reported_changes() = 0;
    // Everything the plug-in reported since the last call of this one, gestures included, in
    // order; it answers a flush the plug-in asked for, as take_reported_changes does.
    virtual std::vector<ReportedEdit> take_reported_edits() = 0;

    // Hears each value the plug-in reports inside the call that reports it (VST3's performEdit,
    // the push of a CLAP output event), as a host that answers at once does; what it sets while
    // processing goes with the next block. Empty: nobody listens.
    void listen_to_reported_values(std::function<void(const ParamChange&)> listener) {
        value_listener_ = std::move(listener);
    }

    // What the plug-in wrote to the host's log since the last call (CLAP log extension; VST3
    // offers plug-ins no log).
    virtual std::vector<std::string> take_host_log() { return {}; }

    virtual std::optional<std::vector<uint8_t>> save_state() = 0;
    virtual bool load_state(std::span<const uint8_t> bytes) = 0;

    // Opens the plug-in's editor embedded in a new window of the host (X11 or Win32), driven by
    // `loop`'s timers and fd watches (on Windows the editor's own timer runs in the host's
    // message loop). Null with a message in `error` when the plug-in has no editor or
    // refuses to open it.
    virtual std::unique_ptr<EditorWindow>
    open_editor(RunLoop& loop, const MakeParentWindow& make_parent, std::string& error) {
        (void)loop;
        (void)make_parent;
        error = "the host cannot show editors of this plug-in standard";
        return nullptr;
    }

protected:
    void tell_reported_value(const ParamChange& change) const {
        if (value_listener_) value_listener_(change);
    }

private:
    std::function<void(const ParamChange&)> value_listener_;
};

class PluginModule {
public:
    virtual ~PluginModule() = default;
    virtual std::vector<PluginListing> list() const = 0;
    // Null when the module refuses.
    virtual std::unique_ptr<PluginInstance> create(const std::string& plugin_id) = 0;
};

// Opens a plug-in file by its extension (.clap, .vst3). Null with a message in `error`.
std::unique_ptr<PluginModule> open_module(const std::string& path, std::string& error);

} // namespace quorvin::host
