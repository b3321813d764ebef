#pragma once

#include "clap/abi.h"
#include "process/block_walk.h"
#include "process/note_event.h"

#include <cstdint>

namespace fw::clap {

// Walks the host's event list of one block in the host's order, stopping only at the events
// one reader wants. Two of them read the list as the block walk wants it: the changes and the
// notes, each a source of its own.
class EventCursor {
public:
    using Wanted = bool (*)(const clap_event_header_t&);

    explicit EventCursor(Wanted wanted) : wanted_(wanted) {}

    void begin(const clap_input_events_t* in);
    // The host's time of the next wanted event, or `no_event`.
    int64_t peek_offset();
    // The next wanted event (null when none is left), and moves past it.
    const clap_event_header_t* take();

private:
    const clap_event_header_t* peek();

    Wanted wanted_;
    const clap_input_events_t* in_ = nullptr;
    uint32_t count_ = 0;
    uint32_t index_ = 0;
};

// A parameter value or a transport event, whole: they hold for the rest of the block.
bool is_change_event(const clap_event_header_t& header);

// The notes of one block, in either dialect (see to_note_event).
class NoteCursor {
public:
    void begin(const clap_input_events_t* in) { cursor_.begin(in); }
    int64_t peek_offset() { return cursor_.peek_offset(); }
    // The next note; its timing is set by the block walk.
    NoteEvent take();

private:
    EventCursor cursor_{is_note_event};
    static bool is_note_event(const clap_event_header_t& header);
};

} // namespace fw::clap
