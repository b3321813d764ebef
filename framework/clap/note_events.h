#pragma once

#include "clap/abi.h"
#include "process/note_event.h"

#include <optional>

namespace fw::clap {

// The note an incoming CLAP event stands for, in either dialect: CLAP note-on/off, or MIDI
// note-on/off (a MIDI note-on with velocity 0 is a note-off). Nothing for other events or for
// records too short for their type.
std::optional<NoteEvent> to_note_event(const clap_event_header_t& header, uint32_t timing);

} // namespace fw::clap
