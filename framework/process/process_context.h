#pragma once

#include "note_queue.h"
#include "transport.h"

namespace fw {

enum class ProcessStatus { Normal, Error };

// Everything a plug-in gets with one piece of audio besides the buffer: the piece's note events
// (timings relative to the piece) and the transport as of the piece's start.
struct ProcessContext {
    NoteQueue& notes;
    Transport transport;
};

} // namespace fw
