/*
 * Connects the plug-in's parameter map to CLAP's parameter calls. It answers info, value and text
 * queries by hashed id, and it applies host value events. Main-thread edits set per-parameter
 * atomic flags and `any_changed_`. Later, `emit_changes` swaps those flags off, and `emit_param`
 * compares them with `host_gestures_begun_` and `host_gesture_open_`, which hold what the host has
 * been told, to choose which gesture ends, begins and values to push. When the host refuses a
 * push, the flags are raised again so the next emit retries. `HostParamSetter` writes a value into
 * the parameter at once, marks it here and asks the host for a flush.
 */
#include "clap/param_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace fw::clap {
namespace {

// Every kind except Float counts as stepped, so Float alone travels to the host as its normalised
// 0..1 value.
bool is_stepped(const Param& param) {
    return param.kind() != ParamKind::Float;
}

// Truncates to `capacity - 1` bytes and always terminates: for example, "Gain" into capacity 4
// gives "Gai". Capacity 0 writes nothing at all.
void copy_text(char* dest, size_t capacity, std::string_view text) {
    if (capacity == 0) return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

} // namespace

// The host-side arrays are value-initialised by `()`. The atomic arrays are zeroed in the loop
// below.
ParamBridge::ParamBridge(ParamMap map)
    : map_(std::move(map)), changed_(new std::atomic<bool>[map_.size()]),
      gestures_begun_(new std::atomic<uint32_t>[map_.size()]),
      gesture_open_(new std::atomic<bool>[map_.size()]),
      gesture_moved_(new std::atomic<bool>[map_.size()]),
      host_gestures_begun_(new uint32_t[map_.size()]()),
      host_gesture_open_(new bool[map_.size()]()), echoes_(map_.size()) {
    ids_.reserve(map_.size());
    for (uint32_t i = 0; i < map_.size(); ++i) {
        ids_.emplace_back(param_hash(map_[i].id), i);
        changed_[i].store(false, std::memory_order_relaxed);
        gestures_begun_[i].store(0, std::memory_order_relaxed);
        gesture_open_[i].store(false, std::memory_order_relaxed);
        gesture_moved_[i].store(false, std::memory_order_relaxed);
    }
    // Pairs sort by id first, which the binary search in `index_of(clap_id)` depends on.
    std::sort(ids_.begin(), ids_.end());
}

double ParamBridge::to_host(const Param& param, double normalized) {
    return is_stepped(param) ? param.normalized_to_plain(normalized) : normalized;
}

double ParamBridge::from_host(const Param& param, double host_value) {
    // Host values are rounded to the nearest integer before normalising, so 2.6 from automation is
    // treated as plain 3.
    return is_stepped(param) ? param.plain_to_normalized(std::round(host_value)) : host_value;
}

bool ParamBridge::info(uint32_t index, clap_param_info_t* out) const {
    if (index >= map_.size() || out == nullptr) return false;
    const ParamEntry& entry = map_[index];
    const Param& param = *entry.param;
    // Zeroes every field the code below leaves unset.
    std::memset(out, 0, sizeof *out);
    out->id = param_hash(entry.id);
    if (param.is_hidden()) {
        // Kept for the state's sake: the host neither shows nor changes it; the plug-in's own
        // editor and presets still do, and report the new value to the host.
        out->flags = CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY;
    } else {
        out->flags = CLAP_PARAM_IS_AUTOMATABLE;
    }
    if (is_stepped(param)) out->flags |= CLAP_PARAM_IS_STEPPED;
    if (param.kind() == ParamKind::Enum || param.kind() == ParamKind::Bool)
        out->flags |= CLAP_PARAM_IS_ENUM;
    out->cookie = nullptr;
    copy_text(out->name, CLAP_NAME_SIZE, param.name());
    copy_text(out->module, CLAP_PATH_SIZE, entry.group);
    // Float parameters report the range 0..1; stepped ones report the plain values at the ends of
    // their range.
    out->min_value = to_host(param, 0.0);
    out->max_value = to_host(param, 1.0);
    // The default is in the same units as min and max: plain for stepped parameters, normalised
    // for Float.
    out->default_value = is_stepped(param) ? param.default_plain() : param.default_normalized();
    return true;
}

int32_t ParamBridge::index_of(clap_id id) const {
    // Searching for `(id, 0)` finds the first pair with that id, because 0 is the smallest index.
    // An absent id lands on a different id or on the end, and gives -1.
    auto it = std::lower_bound(ids_.begin(), ids_.end(), std::make_pair(id, uint32_t{0}));
    if (it == ids_.end() || it->first != id) return -1;
    return static_cast<int32_t>(it->second);
}

int32_t ParamBridge::index_of(const Param& param) const {
    // Matches by address, so only the exact `Param` object held in the map is found.
    for (size_t i = 0; i < map_.size(); ++i)
        if (map_[i].param == &param) return static_cast<int32_t>(i);
    return -1;
}

bool ParamBridge::value(clap_id id, double* out) const {
    const int32_t index = index_of(id);
    if (index < 0 || out == nullptr) return false;
    const Param& param = *map_[index].param;
    // Through the normalised value: a whole number loaded outside its range reaches the host
    // as the value the plug-in uses, inside the range the host was told.
    *out = to_host(param, param.unmodulated_normalized());
    return true;
}

bool ParamBridge::value_to_text(clap_id id, double value, char* buffer, uint32_t capacity) const {
    const int32_t index = index_of(id);
    // Non-finite values are rejected before any conversion.
    if (index < 0 || buffer == nullptr || capacity == 0 || !std::isfinite(value)) return false;
    const Param& param = *map_[index].param;
    copy_text(buffer, capacity, param.to_text(from_host(param, value), true));
    return true;
}

bool ParamBridge::text_to_value(clap_id id, const char* text, double* out) const {
    const int32_t index = index_of(id);
    if (index < 0 || text == nullptr || out == nullptr) return false;
    const Param& param = *map_[index].param;
    const auto normalized = param.text_to_normalized(text);
    if (!normalized) return false;
    *out = to_host(param, *normalized);
    return true;
}

void ParamBridge::apply(const clap_event_param_value_t& event) {
    const int32_t index = index_of(event.param_id);
    // Unknown ids and NaN or infinite values are ignored. `echoes_` then decides whether this is a
    // stale echo of an editor change, in which case nothing is set.
    if (index < 0 || !std::isfinite(event.value)) return;
    const std::optional<double> value =
        echoes_.value_to_apply(static_cast<size_t>(index), event.value);
    if (!value) return;
    Param& param = *map_[index].param;
    param.set_normalized(from_host(param, *value));
}

void ParamBridge::mark_changed(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= map_.size()) return;
    // The flag is stored after the caller has set the value, so an emitter that sees it also reads
    // the new value.
    changed_[index].store(true, std::memory_order_release);
    any_changed_.store(true, std::memory_order_release);
}

void ParamBridge::begin_gesture(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= map_.size()) return;
    // Begins are counted, not only flagged, so the emitter still sees a new gesture when it both
    // began and ended between two emits.
    gestures_begun_[index].fetch_add(1, std::memory_order_release);
    gesture_open_[index].store(true, std::memory_order_release);
    gesture_moved_[index].store(true, std::memory_order_release);
    any_changed_.store(true, std::memory_order_release);
}

void ParamBridge::end_gesture(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= map_.size()) return;
    gesture_open_[index].store(false, std::memory_order_release);
    gesture_moved_[index].store(true, std::memory_order_release);
    any_changed_.store(true, std::memory_order_release);
}

void ParamBridge::emit_changes(const clap_output_events_t* out) {
    // The global flag is cleared before the scan. A mark made during the scan raises it again, so
    // no change is lost.
    if (!any_changed_.exchange(false, std::memory_order_acq_rel)) return;
    for (size_t i = 0; i < map_.size(); ++i) {
        // The value first: a set seen here was made inside a gesture whose begin is seen below.
        const bool value_changed = changed_[i].exchange(false, std::memory_order_acq_rel);
        const bool gesture_moved = gesture_moved_[i].exchange(false, std::memory_order_acq_rel);
        if (!value_changed && !gesture_moved) continue;
        // On a refusal, the gesture flag and the global flag are raised again. `mark_value` has
        // already re-raised the value flag when needed.
        if (!emit_param(i, value_changed, out)) {
            gesture_moved_[i].store(true, std::memory_order_release);
            any_changed_.store(true, std::memory_order_release);
        }
    }
}

bool ParamBridge::emit_param(size_t i, bool value_changed, const clap_output_events_t* out) {
    const uint32_t begun = gestures_begun_[i].load(std::memory_order_acquire);
    const bool open = gesture_open_[i].load(std::memory_order_acquire);
    // For example, the host has seen 3 begins and the main thread has made 5: a newer gesture
    // exists.
    const bool newer_gesture = begun != host_gestures_begun_[i];
    if (newer_gesture && host_gesture_open_[i]) {
        // The gesture the host saw ended before this one began.
        if (!push_gesture(i, CLAP_EVENT_PARAM_GESTURE_END, out))
            return mark_value(i, value_changed);
        host_gesture_open_[i] = false;
    }
    // A value changed with no gesture open on the host side gets a begin of its own.
    if ((newer_gesture || value_changed) && !host_gesture_open_[i]) {
        if (!push_gesture(i, CLAP_EVENT_PARAM_GESTURE_BEGIN, out))
            return mark_value(i, value_changed);
        host_gesture_open_[i] = true;
    }
    // Recorded only once the needed begin has been pushed; an earlier return leaves the old count,
    // so the begin is tried again.
    host_gestures_begun_[i] = begun;
    if (value_changed) {
        const Param& param = *map_[i].param;
        clap_event_param_value_t event{};
        // The fields are the event size, time 0 (start of block), the core event space, the
        // value-event type and flags 0.
        event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = param_hash(map_[i].id);
        // -1 is CLAP's wildcard for note id, port, channel and key, so the value applies to the
        // whole parameter.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        // The value is read now, so several sets since the last emit reach the host as the latest
        // one only.
        event.value = to_host(param, param.unmodulated_normalized());
        if (out == nullptr || out->try_push == nullptr || !out->try_push(out, &event.header))
            return mark_value(i, true);
        // Remembers what was reported, so that `apply` can recognise the host echoing it back.
        echoes_.reported(i, event.value);
    }
    // The end is pushed once the main thread has closed the gesture. If the host refuses it,
    // `host_gesture_open_` stays true and the next emit tries again.
    if (!open && host_gesture_open_[i]) {
        // The value, if any, was already pushed, so only the gesture flag, re-raised by the
        // caller, needs a retry.
        if (!push_gesture(i, CLAP_EVENT_PARAM_GESTURE_END, out)) return false;
        host_gesture_open_[i] = false;
    }
    return true;
}

// A value the host refused waits for the next emit; always false, for the caller's return.
bool ParamBridge::mark_value(size_t i, bool value_changed) {
    if (value_changed) changed_[i].store(true, std::memory_order_release);
    return false;
}

bool ParamBridge::push_gesture(size_t i, uint16_t type, const clap_output_events_t* out) const {
    clap_event_param_gesture_t event{};
    event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    event.param_id = param_hash(map_[i].id);
    // False when there is no output queue or it has no push function, just as when the host
    // refuses.
    return out != nullptr && out->try_push != nullptr && out->try_push(out, &event.header);
}

void HostParamSetter::begin_gesture(std::size_t index) {
    bridge_.begin_gesture(static_cast<int32_t>(index));
}

// Order matters: the value is set, then marked, then the flush is requested, so the host's flush
// finds it pending.
void HostParamSetter::perform(std::size_t index, double normalized) {
    bridge_.map()[index].param->set_normalized(normalized);
    bridge_.mark_changed(static_cast<int32_t>(index));
    request_flush();
}

void HostParamSetter::end_gesture(std::size_t index) {
    bridge_.end_gesture(static_cast<int32_t>(index));
    request_flush();
}

void HostParamSetter::request_flush() const {
    // After `set_host_params(nullptr)`, nothing is requested.
    if (host_params_ != nullptr && host_params_->request_flush != nullptr)
        host_params_->request_flush(host_);
}

} // namespace fw::clap
