/*
 * Builds the function tables through which a plug-in calls back into the host objects of the
 * header, and the constructors that point each object's first field at its table. Every table
 * entry gets the object's address as `self` and casts it back, so each struct must keep its table
 * pointer as its first field. PlugFrame carries two table pointers and finds its start from either
 * one. Streams, the component handler, the host application and the frame count references, while
 * the queue, change and event lists answer every add or release with 1. Run-loop registrations go
 * into the frame's RunLoop and hold a reference on the handler until they are unregistered or the
 * frame is destroyed.
 */
#include "vst3_host_objects.h"

#include "run_loop.h"

#include "vst3/text.h"

#include <algorithm>
#include <cstring>

namespace quorvin::host {

using namespace fw::vst3;

namespace {

// add_ref and release only move T's `refs` and return the new count; reaching zero frees nothing.
template <class T>
uint32_t FW_VST3_API add_ref(void* self) {
    return ++static_cast<T*>(self)->refs;
}
template <class T>
uint32_t FW_VST3_API release(void* self) {
    return --static_cast<T*>(self)->refs;
}
// Used by the per-block lists, which keep no count: every add or release reports 1.
uint32_t FW_VST3_API no_count(void*) {
    return 1;
}

// FUnknown and the object's own interface are both answered with the object's own address, which
// is valid because the table pointer is its first field; any other id clears *obj and gives
// kNoInterface.
template <class T>
tresult FW_VST3_API query_one(void* self, const TUID id, void** obj, const Uid& own) {
    if (obj == nullptr) return kInvalidArgument;
    if (iid::FUnknown.matches(id) || own.matches(id)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// ---- MemoryStream ----

MemoryStream& stream_of(void* self) {
    return *static_cast<MemoryStream*>(self);
}

// Caps one transfer at `max_piece` when it is set, so a plug-in must loop: with max_piece 4, a
// 10-byte request moves 4 bytes. At 0 or below, the request passes unchanged.
int32_t piece_of(const MemoryStream& s, int32_t wanted) {
    return s.max_piece > 0 ? std::min(wanted, s.max_piece) : wanted;
}

const IBStreamVtbl stream_table = {
    {[](void* s, const TUID id, void** obj) -> tresult {
         return query_one<MemoryStream>(s, id, obj, iid::IBStream);
     },
     add_ref<MemoryStream>, release<MemoryStream>},
    [](void* self, void* buffer, int32_t num_bytes, int32_t* num_read) -> tresult {
        MemoryStream& s = stream_of(self);
        if (s.fail || num_bytes < 0 || buffer == nullptr) return kResultFalse;
        // Bytes left after `position`, clamped at 0 when a seek has left position past the end.
        // Example: 10 bytes, position 7, a request for 8 with no cap reads 3 and moves position to
        // 10. A read at the end still returns kResultOk with 0 bytes.
        const int64_t left =
            std::max<int64_t>(0, static_cast<int64_t>(s.bytes.size()) - s.position);
        const auto count = static_cast<int32_t>(std::min<int64_t>(piece_of(s, num_bytes), left));
        if (count > 0)
            std::memcpy(buffer, s.bytes.data() + s.position, static_cast<std::size_t>(count));
        s.position += count;
        if (num_read != nullptr) *num_read = count;
        return kResultOk;
    },
    [](void* self, void* buffer, int32_t num_bytes, int32_t* num_written) -> tresult {
        MemoryStream& s = stream_of(self);
        if (s.fail || num_bytes < 0 || buffer == nullptr) return kResultFalse;
        // Writing beyond the end grows the string first; a gap left by seeking past the end is
        // filled with zero bytes by resize. Example: 10 bytes, position 12, writing 4 gives 16
        // bytes.
        const int32_t count = piece_of(s, num_bytes);
        const auto end = static_cast<std::size_t>(s.position) + static_cast<std::size_t>(count);
        if (s.bytes.size() < end) s.bytes.resize(end);
        std::memcpy(s.bytes.data() + s.position, buffer, static_cast<std::size_t>(count));
        s.position += count;
        if (num_written != nullptr) *num_written = count;
        return kResultOk;
    },
    [](void* self, int64_t pos, int32_t mode, int64_t* result) -> tresult {
        MemoryStream& s = stream_of(self);
        // Any mode other than set or current counts from the end of the bytes.
        const int64_t base = mode == kIBSeekSet   ? 0
                             : mode == kIBSeekCur ? s.position
                                                  : static_cast<int64_t>(s.bytes.size());
        // Only a negative target is refused; a position past the end is kept, and later reads
        // return nothing there while writes extend the stream.
        if (s.fail || base + pos < 0) return kResultFalse;
        s.position = base + pos;
        if (result != nullptr) *result = s.position;
        return kResultOk;
    },
    [](void* self, int64_t* pos) -> tresult {
        if (pos == nullptr) return kInvalidArgument;
        *pos = stream_of(self).position;
        return kResultOk;
    },
};

// ---- Parameter changes ----

const IParamValueQueueVtbl queue_table = {
    {[](void* s, const TUID id, void** obj) -> tresult {
         return query_one<ParamValueQueue>(s, id, obj, iid::IParamValueQueue);
     },
     no_count, no_count},
    [](void* self) -> ParamID { return static_cast<ParamValueQueue*>(self)->id; },
    [](void* self) -> int32_t {
        return static_cast<int32_t>(static_cast<ParamValueQueue*>(self)->points.size());
    },
    [](void* self, int32_t index, int32_t& offset, ParamValue& value) -> tresult {
        auto& points = static_cast<ParamValueQueue*>(self)->points;
        // An out-of-range index is refused without touching `offset` or `value`.
        if (index < 0 || index >= static_cast<int32_t>(points.size())) return kInvalidArgument;
        offset = points[index].first;
        value = points[index].second;
        return kResultOk;
    },
    [](void* self, int32_t offset, ParamValue value, int32_t& index) -> tresult {
        // Points are appended in call order, with no sorting by offset and no merging; `index`
        // reports where the new point landed.
        auto& points = static_cast<ParamValueQueue*>(self)->points;
        index = static_cast<int32_t>(points.size());
        points.emplace_back(offset, value);
        return kResultOk;
    },
};

const IParameterChangesVtbl changes_table = {
    {[](void* s, const TUID id, void** obj) -> tresult {
         return query_one<ParameterChanges>(s, id, obj, iid::IParameterChanges);
     },
     no_count, no_count},
    [](void* self) -> int32_t {
        return static_cast<int32_t>(static_cast<ParameterChanges*>(self)->queues.size());
    },
    [](void* self, int32_t index) -> IParamValueQueue* {
        auto& queues = static_cast<ParameterChanges*>(self)->queues;
        if (index < 0 || index >= static_cast<int32_t>(queues.size())) return nullptr;
        // The queue's own address serves as the interface because its table pointer comes first.
        // It stays valid only while `queues` does not reallocate.
        return reinterpret_cast<IParamValueQueue*>(&queues[index]);
    },
    [](void*, const ParamID&, int32_t& index) -> IParamValueQueue* {
        // Outgoing changes are always refused, with index -1 and a null queue.
        index = -1;
        return nullptr; // outgoing changes are not collected
    },
};

// ---- Events ----

const IEventListVtbl events_table = {
    {[](void* s, const TUID id, void** obj) -> tresult {
         return query_one<EventList>(s, id, obj, iid::IEventList);
     },
     no_count, no_count},
    [](void* self) -> int32_t {
        return static_cast<int32_t>(static_cast<EventList*>(self)->events.size());
    },
    [](void* self, int32_t index, Event& e) -> tresult {
        auto& events = static_cast<EventList*>(self)->events;
        if (index < 0 || index >= static_cast<int32_t>(events.size())) return kInvalidArgument;
        e = events[index];
        return kResultOk;
    },
    [](void* self, Event& e) -> tresult {
        // Events are kept in the order added; nothing sorts them by sample offset.
        static_cast<EventList*>(self)->events.push_back(e);
        return kResultOk;
    },
};

// ---- Component handler ----

void record(void* self, ComponentHandler::Call call, ParamID id, double value) {
    // Each call is appended in the order the plug-in makes it, so a test can check
    // begin/perform/end sequences.
    static_cast<ComponentHandler*>(self)->calls.push_back({call, id, value});
}

const IComponentHandlerVtbl handler_table = {
    {[](void* s, const TUID id, void** obj) -> tresult {
         return query_one<ComponentHandler>(s, id, obj, iid::IComponentHandler);
     },
     add_ref<ComponentHandler>, release<ComponentHandler>},
    [](void* self, ParamID id) -> tresult {
        record(self, ComponentHandler::Call::BeginEdit, id, 0.0);
        return kResultOk;
    },
    [](void* self, ParamID id, ParamValue value) -> tresult {
        record(self, ComponentHandler::Call::PerformEdit, id, value);
        // The listener runs only after the edit is in `calls`, and only when one is set.
        if (auto& listener = static_cast<ComponentHandler*>(self)->on_perform_edit)
            listener(id, value);
        return kResultOk;
    },
    [](void* self, ParamID id) -> tresult {
        record(self, ComponentHandler::Call::EndEdit, id, 0.0);
        return kResultOk;
    },
    [](void* self, int32_t flags) -> tresult {
        // A restart carries no parameter: id is stored as 0 and the flags go into `value`.
        record(self, ComponentHandler::Call::Restart, 0, flags);
        return kResultOk;
    },
};

// ---- Host application ----

const IHostApplicationVtbl application_table = {
    {[](void* s, const TUID id, void** obj) -> tresult {
         return query_one<HostApplication>(s, id, obj, iid::IHostApplication);
     },
     add_ref<HostApplication>, release<HostApplication>},
    [](void*, String128 name) -> tresult {
        // The host's name is copied into the plug-in's 128-unit buffer through copy_text.
        copy_text(name, 128, "Quorvin Host");
        return kResultOk;
    },
    [](void*, TUID, TUID, void** obj) -> tresult {
        // Creates no objects for the plug-in; *obj is cleared whenever the pointer is given.
        if (obj != nullptr) *obj = nullptr;
        return kNoInterface;
    },
};

// ---- PlugFrame ----

PlugFrame& frame_of(void* face, int index) {
    // `face` points at one of PlugFrame's two adjacent table pointers: index 0 is `vtbl` and index
    // 1 is `run_loop_vtbl`. Stepping back `index` pointers reaches `vtbl`, which is the struct's
    // first field.
    return *reinterpret_cast<PlugFrame*>(static_cast<const void**>(face) - index);
}

// Either face hands out the other, so a plug-in holding the IPlugFrame can query the IRunLoop.
// Both faces share one `refs`, and each successful query adds to it.
tresult frame_query(PlugFrame& f, const TUID id, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid::FUnknown.matches(id) || iid::IPlugFrame.matches(id))
        *obj = f.frame();
    else if (iid::IRunLoop.matches(id))
        *obj = f.run_loop();
    if (*obj == nullptr) return kNoInterface;
    ++f.refs;
    return kResultOk;
}

const IPlugFrameVtbl frame_table = {
    {[](void* s, const TUID id, void** obj) -> tresult {
         return frame_query(frame_of(s, 0), id, obj);
     },
     [](void* s) -> uint32_t { return ++frame_of(s, 0).refs; },
     [](void* s) -> uint32_t { return --frame_of(s, 0).refs; }},
    [](void* s, IPlugView*, ViewRect*) -> tresult {
        // Each request is counted for the host to inspect, then refused.
        ++frame_of(s, 0).resize_requests;
        return kResultFalse; // the harness's windows keep their size
    },
};

// Drops every registration of `handler` (a plug-in may register one handler more than once),
// with the reference the frame took for each; kResultFalse when there was none.
template <class Handler, class Key, class RemoveFromLoop>
tresult unregister(std::vector<std::pair<Handler*, Key>>& registrations, Handler* handler,
                   RemoveFromLoop remove_from_loop) {
    // erase returns the next element, so consecutive registrations of the same handler are all
    // dropped and none is skipped.
    bool found = false;
    for (auto it = registrations.begin(); it != registrations.end();) {
        if (it->first != handler) {
            ++it;
            continue;
        }
        remove_from_loop(it->second);
        fw::vst3::release(handler);
        it = registrations.erase(it);
        found = true;
    }
    return found ? kResultOk : kResultFalse;
}

const IRunLoopVtbl run_loop_table = {
    {[](void* s, const TUID id, void** obj) -> tresult {
         return frame_query(frame_of(s, 1), id, obj);
     },
     [](void* s) -> uint32_t { return ++frame_of(s, 1).refs; },
     [](void* s) -> uint32_t { return --frame_of(s, 1).refs; }},
    [](void* s, IEventHandler* handler, FileDescriptor fd) -> tresult {
        // The fd goes into the loop first; a reference is taken and the pair recorded only if the
        // loop accepts it, so a refusal leaves nothing to release. The callback holds the raw
        // pointer, which the taken reference keeps alive.
        PlugFrame& f = frame_of(s, 1);
        if (handler == nullptr) return kInvalidArgument;
        if (!f.loop.add_fd(fd,
                           [handler](int ready) { handler->vtbl->on_fd_is_set(handler, ready); }))
            return kResultFalse;
        fw::vst3::add_ref(handler);
        f.handlers.emplace_back(handler, fd);
        return kResultOk;
    },
    [](void* s, IEventHandler* handler) -> tresult {
        PlugFrame& f = frame_of(s, 1);
        return unregister(f.handlers, handler, [&f](int fd) { f.loop.remove_fd(fd); });
    },
    [](void* s, ITimerHandler* handler, TimerInterval ms) -> tresult {
        PlugFrame& f = frame_of(s, 1);
        // A zero interval is refused. One handler may register several timers; each gets its own
        // loop id and its own reference, which unregister releases one by one.
        if (handler == nullptr || ms == 0) return kInvalidArgument;
        const uint32_t id = f.loop.add_timer(
            static_cast<uint32_t>(ms), [handler](uint32_t) { handler->vtbl->on_timer(handler); });
        fw::vst3::add_ref(handler);
        f.timers.emplace_back(handler, id);
        return kResultOk;
    },
    [](void* s, ITimerHandler* handler) -> tresult {
        PlugFrame& f = frame_of(s, 1);
        return unregister(f.timers, handler, [&f](uint32_t id) { f.loop.remove_timer(id); });
    },
};

} // namespace

// `loop` is held by reference and must outlive the frame, because the destructor removes
// registrations from it.
PlugFrame::PlugFrame(RunLoop& loop)
    : vtbl(&frame_table), run_loop_vtbl(&run_loop_table), loop(loop) {}

// Handlers a plug-in left registered are dropped with the frame.
PlugFrame::~PlugFrame() {
    // Each leftover registration is removed from the loop before its reference is dropped, so the
    // loop never calls a released handler.
    for (auto& [handler, id] : timers) {
        loop.remove_timer(id);
        fw::vst3::release(handler);
    }
    for (auto& [handler, fd] : handlers) {
        loop.remove_fd(fd);
        fw::vst3::release(handler);
    }
}

MemoryStream::MemoryStream() : vtbl(&stream_table) {}
// Starts at position 0 over the given bytes, so reads begin at the start and writes overwrite
// them.
MemoryStream::MemoryStream(std::string initial) : vtbl(&stream_table), bytes(std::move(initial)) {}

ParamValueQueue::ParamValueQueue(ParamID id) : vtbl(&queue_table), id(id) {}

ParameterChanges::ParameterChanges() : vtbl(&changes_table) {
    // The reserve keeps queue addresses fixed for up to 256 distinct parameter ids; adding more
    // would reallocate and move queues a plug-in may already hold.
    queues.reserve(256);
}

// One queue per id, found by a linear search and created at the end when missing. Example:
// add(5,0,0.1), add(7,0,1), add(5,32,0.2) give two queues, the first holding two points.
void ParameterChanges::add(ParamID id, int32_t offset, double value) {
    auto it = std::find_if(queues.begin(), queues.end(),
                           [&](const ParamValueQueue& q) { return q.id == id; });
    if (it == queues.end()) {
        queues.emplace_back(id);
        it = queues.end() - 1;
    }
    it->points.emplace_back(offset, value);
}

EventList::EventList() : vtbl(&events_table) {
    events.reserve(256);
}

void EventList::add_note_on(int32_t offset, int16_t pitch, float velocity, int32_t bus) {
    // Value-initialising first zeroes every field not set below.
    Event e{};
    e.bus_index = bus;
    e.sample_offset = offset;
    e.type = kNoteOnEvent;
    e.note_on = {0, pitch, 0.0f, velocity, 0, -1};
    events.push_back(e);
}

// There is no bus argument, so bus_index stays 0 from value-initialisation.
void EventList::add_note_off(int32_t offset, int16_t pitch, float velocity) {
    Event e{};
    e.sample_offset = offset;
    e.type = kNoteOffEvent;
    e.note_off = {0, pitch, velocity, -1, 0.0f};
    events.push_back(e);
}

ComponentHandler::ComponentHandler() : vtbl(&handler_table) {}

HostApplication::HostApplication() : vtbl(&application_table) {}

} // namespace quorvin::host
