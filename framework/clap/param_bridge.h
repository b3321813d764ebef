#pragma once

// The plug-in's parameters as CLAP hosts see them. Ids are the stable hashes of the string
// identifiers. Float parameters travel as their normalised value (0..1), so host automation
// follows the same skew as the plug-in's own controls; stepped ones (integer, enumerated,
// switch) as their plain integer range.

#include "clap/abi.h"
#include "params/param_map.h"
#include "process/edit_echoes.h"
#include "process/gesture_setter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace fw::clap {

class ParamBridge {
public:
    explicit ParamBridge(ParamMap map);

    const ParamMap& map() const { return map_; }
    uint32_t count() const { return static_cast<uint32_t>(map_.size()); }

    bool info(uint32_t index, clap_param_info_t* out) const;
    // Index in the map, or -1. No allocation: safe on the audio thread.
    int32_t index_of(clap_id id) const;
    int32_t index_of(const Param& param) const;

    bool value(clap_id id, double* out) const;
    bool value_to_text(clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool text_to_value(clap_id id, const char* text, double* out) const;

    // A host value event: any thread the host may send it on. An echo of an editor change older
    // than the editor's latest (see EditEchoes) is dropped; that of the latest sets the value the
    // editor reported.
    void apply(const clap_event_param_value_t& event);

    // Changes made on the main thread wait here until the host collects them as output events:
    // values, and the gestures around them.
    void mark_changed(int32_t index);
    void begin_gesture(int32_t index);
    void end_gesture(int32_t index);
    bool has_changes() const { return any_changed_.load(std::memory_order_acquire); }
    // Pushes, per changed parameter and in this order: the end of a gesture the host saw begin
    // and that ended before a newer one began, the begin of a gesture the host has not seen, the
    // latest value, and the end of the gesture once it has ended. A value outside any gesture
    // gets one of its own. Whatever the host refuses stays pending. The audio thread, or the main
    // thread while inactive; never both at once.
    void emit_changes(const clap_output_events_t* out);

    static double to_host(const Param& param, double normalized);
    static double from_host(const Param& param, double host_value);

private:
    ParamMap map_;
    std::vector<std::pair<clap_id, uint32_t>> ids_; // sorted by id
    // Emits what is pending for parameter `index`; false when the host refused an event.
    bool emit_param(size_t index, bool value_changed, const clap_output_events_t* out);
    bool push_gesture(size_t index, uint16_t type, const clap_output_events_t* out) const;
    bool mark_value(size_t index, bool value_changed);

    std::unique_ptr<std::atomic<bool>[]> changed_;
    // The main thread's gestures: how many began, whether one is open, and a flag to look.
    std::unique_ptr<std::atomic<uint32_t>[]> gestures_begun_;
    std::unique_ptr<std::atomic<bool>[]> gesture_open_;
    std::unique_ptr<std::atomic<bool>[]> gesture_moved_;
    // The emitting side's: what the host has been told.
    std::unique_ptr<uint32_t[]> host_gestures_begun_;
    std::unique_ptr<bool[]> host_gesture_open_;
    std::atomic<bool> any_changed_{false};
    EditEchoes echoes_; // editor changes reported to the host and not yet heard back
};

// The host context handed to the editor and presets: sets the value at once (the audio side
// picks it up at its next piece), queues it for the host inside a gesture of its parameter (one
// across each run of sets, see GestureSetter) and asks the host for a flush so the change is
// reported even while the host is not processing.
class HostParamSetter final : public GestureSetter {
public:
    HostParamSetter(ParamBridge& bridge, const clap_host_t* host,
                    EditGestures::Clock clock = &EditEchoes::steady_now,
                    int64_t idle_ns = EditGestures::default_idle_ns)
        : GestureSetter(bridge.count(), clock, idle_ns), bridge_(bridge), host_(host) {}
    // Null stops the flush requests (a plug-in being destroyed asks the host for nothing).
    void set_host_params(const clap_host_params_t* host_params) { host_params_ = host_params; }

private:
    int32_t index_of(const Param& param) const override { return bridge_.index_of(param); }
    void begin_gesture(std::size_t index) override;
    void perform(std::size_t index, double normalized) override;
    void end_gesture(std::size_t index) override;
    void request_flush() const;

    ParamBridge& bridge_;
    const clap_host_t* host_;
    const clap_host_params_t* host_params_ = nullptr;
};

} // namespace fw::clap
