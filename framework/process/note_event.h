#pragma once

#include <cstdint>

namespace fw {

enum class NoteEventKind : uint8_t { NoteOn, NoteOff, Other };

// A note event at a sample position relative to the start of the piece being processed.
struct NoteEvent {
    NoteEventKind kind = NoteEventKind::Other;
    uint32_t timing = 0;
    uint8_t note = 0;
    float velocity = 0.0f;
    uint8_t channel = 0;
};

} // namespace fw
