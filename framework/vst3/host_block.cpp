/*
 * Reads one host process call for the plug-in. ParamChangeReader keeps one cursor per queue of a
 * known parameter and yields the point with the smallest offset next. NoteEventReader pulls
 * note-ons and note-offs of bus 0 one at a time and holds at most one pending event. For each
 * block a caller runs begin on both readers, then steps through the block by comparing their
 * peek_offset results. The free functions copy the main input into the stereo output, silence or
 * flag outputs, and read the tempo.
 */
#include "host_block.h"

#include <algorithm>
#include <cstring>

namespace fw::vst3 {

ParamChangeReader::ParamChangeReader(const ParamTable& table, EditEchoes& echoes)
    : table_(table), echoes_(echoes) {
    // begin stops taking queues once every slot is used, so reading a block never grows this
    // vector.
    cursors_.resize(static_cast<std::size_t>(table.count()));
}

void ParamChangeReader::begin(IParameterChanges* changes) {
    active_ = 0;
    if (changes == nullptr) return;
    const int32_t queues = changes->vtbl->get_parameter_count(changes);
    for (int32_t i = 0; i < queues && active_ < static_cast<int32_t>(cursors_.size()); ++i) {
        IParamValueQueue* queue = changes->vtbl->get_parameter_data(changes, i);
        if (queue == nullptr) continue;
        const ParamTable::Entry* entry = table_.find(queue->vtbl->get_parameter_id(queue));
        const int32_t points = queue->vtbl->get_point_count(queue);
        if (entry == nullptr || points <= 0) continue;
        Cursor& cursor = cursors_[active_];
        // The slot only counts once active_ passes it, so a queue with no readable point is
        // overwritten by the next queue.
        cursor = {queue, entry->param, static_cast<std::size_t>(table_.index_of(*entry)), points, 0,
                  0,     0.0};
        load_point(cursor);
        if (cursor.next_index < cursor.point_count) ++active_;
    }
}

// Moves the cursor to its next readable point; points the queue cannot deliver are skipped.
void ParamChangeReader::load_point(Cursor& cursor) {
    // Negative offsets clamp to 0. When no readable point remains, next_index equals point_count,
    // which the callers treat as exhausted.
    while (cursor.next_index < cursor.point_count) {
        int32_t offset = 0;
        double value = 0.0;
        if (cursor.queue->vtbl->get_point(cursor.queue, cursor.next_index, offset, value) ==
            kResultOk) {
            cursor.next_offset = std::max(offset, 0);
            cursor.next_value = value;
            return;
        }
        ++cursor.next_index;
    }
}

int32_t ParamChangeReader::earliest() const {
    int32_t best = -1;
    // Strict < keeps the lowest slot on ties: offsets 32, 0, 0 pick slot 1.
    for (int32_t i = 0; i < active_; ++i)
        if (best < 0 || cursors_[i].next_offset < cursors_[best].next_offset) best = i;
    return best;
}

int64_t ParamChangeReader::peek_offset() const {
    const int32_t best = earliest();
    return best < 0 ? no_event : cursors_[best].next_offset;
}

void ParamChangeReader::apply_next() {
    const int32_t best = earliest();
    if (best < 0) return;
    Cursor& cursor = cursors_[best];
    // EditEchoes decides whether this point applies and with what value; the point is consumed
    // either way.
    if (const std::optional<double> value = echoes_.value_to_apply(cursor.index, cursor.next_value))
        cursor.param->set_normalized(*value);
    ++cursor.next_index;
    load_point(cursor);
    // Swap-remove: the last active cursor fills the freed slot, which may change the order of
    // equal offsets.
    if (cursor.next_index >= cursor.point_count) cursors_[best] = cursors_[--active_];
}

void ParamChangeReader::apply_all() {
    while (active_ > 0)
        apply_next();
}

void NoteEventReader::begin(IEventList* events) {
    events_ = events;
    // A null list reads as empty, so load never touches events_.
    count_ = events != nullptr ? events->vtbl->get_event_count(events) : 0;
    index_ = 0;
    loaded_ = false;
}

// Finds the next note event of bus 0; everything else is not for this plug-in.
bool NoteEventReader::load() {
    // A pending event returns at once, so repeated peeks skip nothing; unreadable events are
    // dropped.
    while (!loaded_ && index_ < count_) {
        Event event{};
        const bool read = events_->vtbl->get_event(events_, index_, event) == kResultOk;
        ++index_;
        if (!read || event.bus_index != 0) continue;
        if (event.type == kNoteOnEvent) {
            // Pitch clamps to 0..127 and the channel keeps its low four bits, so channel 17
            // becomes 1; the timing stays 0 for the caller to set.
            pending_ = {NoteEventKind::NoteOn, 0,
                        static_cast<uint8_t>(std::clamp<int16_t>(event.note_on.pitch, 0, 127)),
                        event.note_on.velocity, static_cast<uint8_t>(event.note_on.channel & 0xF)};
        } else if (event.type == kNoteOffEvent) {
            pending_ = {NoteEventKind::NoteOff, 0,
                        static_cast<uint8_t>(std::clamp<int16_t>(event.note_off.pitch, 0, 127)),
                        event.note_off.velocity,
                        static_cast<uint8_t>(event.note_off.channel & 0xF)};
        } else {
            continue;
        }
        pending_offset_ = std::max(event.sample_offset, 0);
        loaded_ = true;
    }
    return loaded_;
}

int64_t NoteEventReader::peek_offset() {
    return load() ? pending_offset_ : no_event;
}

NoteEvent NoteEventReader::take() {
    load();
    loaded_ = false;
    return pending_;
}

namespace {

AudioBusBuffers* main_bus(AudioBusBuffers* buses, int32_t count) {
    return buses != nullptr && count > 0 ? &buses[0] : nullptr;
}

float* channel(AudioBusBuffers* bus, int32_t index) {
    // Null for a missing bus, an index past its channels, or a bus without 32-bit buffers.
    if (bus == nullptr || bus->num_channels <= index || bus->channel_buffers32 == nullptr)
        return nullptr;
    return bus->channel_buffers32[index];
}

void zero(float* samples, int32_t frames) {
    if (samples != nullptr && frames > 0)
        std::memset(samples, 0, sizeof(float) * static_cast<std::size_t>(frames));
}

} // namespace

void silence_outputs(ProcessData& data) {
    for (int32_t b = 0; data.outputs != nullptr && b < data.num_outputs; ++b) {
        AudioBusBuffers& bus = data.outputs[b];
        for (int32_t c = 0; c < bus.num_channels; ++c)
            zero(channel(&bus, c), data.num_samples);
        // A negative count from a confused host flags nothing (and must not reach the shift).
        const int32_t channels = std::max(bus.num_channels, 0);
        // The branch avoids a shift by 64; two channels give 0b11.
        bus.silence_flags = channels >= 64 ? ~uint64_t{0} : (uint64_t{1} << channels) - 1;
    }
}

StereoBuffer prepare_stereo_buffer(ProcessData& data) {
    StereoBuffer buffer;
    // Negative sample counts become zero frames.
    buffer.frame_count = static_cast<uint32_t>(std::max(data.num_samples, 0));
    AudioBusBuffers* out = main_bus(data.outputs, data.num_outputs);
    float* out_l = channel(out, 0);
    float* out_r = channel(out, 1);
    if (out_l == nullptr || out_r == nullptr) {
        silence_outputs(data);
        return buffer;
    }
    AudioBusBuffers* in = main_bus(data.inputs, data.num_inputs);
    float* outs[2] = {out_l, out_r};
    for (int32_t c = 0; c < 2; ++c) {
        float* source = channel(in, c);
        // A non-null source implies a non-null in, so the short-circuit guards the dereference.
        const bool silent = source == nullptr || (in->silence_flags >> c) & 1;
        // In-place hosts pass the same buffer in and out, which needs no copy; otherwise memmove
        // tolerates overlap.
        if (silent)
            zero(outs[c], data.num_samples);
        else if (source != outs[c] && data.num_samples > 0)
            std::memmove(outs[c], source,
                         sizeof(float) * static_cast<std::size_t>(data.num_samples));
    }
    buffer.channels = {out_l, out_r};
    buffer.channel_count = 2;
    return buffer;
}

void update_output_silence_flags(ProcessData& data) {
    AudioBusBuffers* out = main_bus(data.outputs, data.num_outputs);
    if (out == nullptr) return;
    uint64_t flags = 0;
    for (int32_t c = 0; c < out->num_channels && c < 64; ++c) {
        const float* samples = channel(out, c);
        if (samples == nullptr) continue;
        const float* end = samples + std::max(data.num_samples, 0);
        // With zero frames, all_of over the empty range is true, so every channel that has a
        // buffer is flagged.
        if (std::all_of(samples, end, [](float s) { return s == 0.0f; })) flags |= uint64_t{1} << c;
    }
    out->silence_flags = flags;
}

std::optional<double> host_tempo(const ProcessData& data) {
    const ProcessContext* context = data.process_context;
    // The negated test also rejects a NaN tempo.
    if (context == nullptr || (context->state & kTempoValid) == 0 || !(context->tempo > 0.0))
        return std::nullopt;
    return context->tempo;
}

} // namespace fw::vst3
