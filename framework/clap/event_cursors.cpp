/*
 * Filters the host's event list for one block. An EventCursor walks the list by index, skipping
 * null entries and any event its predicate rejects. The note cursor uses it with a predicate that
 * accepts exactly the events that `to_note_event` can convert.
 */
#include "clap/event_cursors.h"

#include "clap/note_events.h"

namespace fw::clap {

void EventCursor::begin(const clap_input_events_t* in) {
    in_ = in;
    // A list without `size` or `get` reads as empty, so `peek` finds nothing.
    count_ = (in != nullptr && in->size != nullptr && in->get != nullptr) ? in->size(in) : 0;
    index_ = 0;
}

const clap_event_header_t* EventCursor::peek() {
    // `peek` moves `index_` past rejected events, so each one is examined once. It stops on a
    // wanted event without consuming it, and only `take` steps past that event.
    for (; index_ < count_; ++index_) {
        const clap_event_header_t* header = in_->get(in_, index_);
        if (header != nullptr && wanted_(*header)) return header;
    }
    return nullptr;
}

int64_t EventCursor::peek_offset() {
    const clap_event_header_t* header = peek();
    return header != nullptr ? int64_t{header->time} : no_event;
}

const clap_event_header_t* EventCursor::take() {
    const clap_event_header_t* header = peek();
    if (header != nullptr) ++index_;
    return header;
}

bool is_change_event(const clap_event_header_t& header) {
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID) return false;
    if (header.type == CLAP_EVENT_PARAM_VALUE)
        return header.size >= sizeof(clap_event_param_value_t);
    if (header.type == CLAP_EVENT_TRANSPORT) return header.size >= sizeof(clap_event_transport_t);
    return false;
}

bool NoteCursor::is_note_event(const clap_event_header_t& header) {
    // The timing passed here is ignored; only whether a conversion succeeds matters.
    return to_note_event(header, 0).has_value();
}

NoteEvent NoteCursor::take() {
    const clap_event_header_t* header = cursor_.take();
    return header != nullptr ? to_note_event(*header, 0).value_or(NoteEvent{}) : NoteEvent{};
}

} // namespace fw::clap
