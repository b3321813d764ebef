// The host's side of the VST3 interfaces that a plug-in calls back: streams for state, the
// parameter change queues and event list of a block, the component handler and the host
// application. Each object is owned by the host code that declares it; reference counts are
// kept for plug-ins that take references, but nothing frees itself.
#pragma once

#include "vst3/abi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorvin::host {

namespace vst3 = fw::vst3;

// A growable byte stream. `max_piece` limits how many bytes one read or write moves, as some
// hosts' streams do; `fail` makes every call report an error.
struct MemoryStream {
    const vst3::IBStreamVtbl* vtbl;
    uint32_t refs = 1;
    std::string bytes;
    int64_t position = 0;
    int32_t max_piece = 0; // 0: no limit
    bool fail = false;

    MemoryStream();
    explicit MemoryStream(std::string initial);
    vst3::IBStream* stream() { return reinterpret_cast<vst3::IBStream*>(this); }
};

struct ParamValueQueue {
    const vst3::IParamValueQueueVtbl* vtbl;
    vst3::ParamID id = 0;
    std::vector<std::pair<int32_t, double>> points;

    explicit ParamValueQueue(vst3::ParamID id);
};

// One block's incoming parameter changes. Queues live in a vector reserved up front, so their
// addresses stay put while a plug-in reads them.
struct ParameterChanges {
    const vst3::IParameterChangesVtbl* vtbl;
    std::vector<ParamValueQueue> queues;

    ParameterChanges();
    void add(vst3::ParamID id, int32_t offset, double value);
    void clear() { queues.clear(); }
    vst3::IParameterChanges* changes() { return reinterpret_cast<vst3::IParameterChanges*>(this); }
};

struct EventList {
    const vst3::IEventListVtbl* vtbl;
    std::vector<vst3::Event> events;

    EventList();
    void add_note_on(int32_t offset, int16_t pitch, float velocity, int32_t bus = 0);
    void add_note_off(int32_t offset, int16_t pitch, float velocity = 0.0f);
    void clear() { events.clear(); }
    vst3::IEventList* list() { return reinterpret_cast<vst3::IEventList*>(this); }
};

// Records every call a plug-in makes to report edits.
struct ComponentHandler {
    enum class Call { BeginEdit, PerformEdit, EndEdit, Restart };
    struct Record {
        Call call;
        vst3::ParamID id;
        double value;
    };

    const vst3::IComponentHandlerVtbl* vtbl;
    uint32_t refs = 1;
    std::vector<Record> calls;
    std::function<void(vst3::ParamID, double)> on_perform_edit; // after the call is recorded

    ComponentHandler();
    vst3::IComponentHandler* handler() { return reinterpret_cast<vst3::IComponentHandler*>(this); }
};

class RunLoop;

// The frame a plug-in's view is embedded in, with the host's run loop behind it (Linux): the
// view's timers and fd handlers go into `loop`. The host keeps a reference to each registered
// handler until it is unregistered.
struct PlugFrame {
    const vst3::IPlugFrameVtbl* vtbl;        // IPlugFrame
    const vst3::IRunLoopVtbl* run_loop_vtbl; // IRunLoop
    uint32_t refs = 1;
    RunLoop& loop;
    std::vector<std::pair<vst3::ITimerHandler*, uint32_t>> timers;
    std::vector<std::pair<vst3::IEventHandler*, int>> handlers;
    int resize_requests = 0;

    explicit PlugFrame(RunLoop& loop);
    ~PlugFrame();
    PlugFrame(const PlugFrame&) = delete;
    PlugFrame& operator=(const PlugFrame&) = delete;
    vst3::IPlugFrame* frame() { return reinterpret_cast<vst3::IPlugFrame*>(&vtbl); }
    vst3::IRunLoop* run_loop() { return reinterpret_cast<vst3::IRunLoop*>(&run_loop_vtbl); }
};

struct HostApplication {
    const vst3::IHostApplicationVtbl* vtbl;
    uint32_t refs = 1;

    HostApplication();
    vst3::FUnknown* unknown() { return reinterpret_cast<vst3::FUnknown*>(this); }
};

} // namespace quorvin::host
