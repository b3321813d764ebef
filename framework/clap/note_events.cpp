/*
 * Converts one CLAP core event into a NoteEvent. It accepts CLAP note-on and note-off events and
 * also raw MIDI note-on and note-off messages. Any other event space or type, and any event
 * shorter than its struct, yields nothing.
 */
#include "clap/note_events.h"

#include <algorithm>

namespace fw::clap {

std::optional<NoteEvent> to_note_event(const clap_event_header_t& header, uint32_t timing) {
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID) return std::nullopt;
    switch (header.type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF: {
        // The size is checked before the cast, so a short event is never read as a whole note
        // struct.
        if (header.size < sizeof(clap_event_note_t)) return std::nullopt;
        const auto& note = reinterpret_cast<const clap_event_note_t&>(header);
        const bool on = header.type == CLAP_EVENT_NOTE_ON;
        // A note-off may name every key (-1); a note-on must name one.
        if (note.key > 127 || (on && note.key < 0)) return std::nullopt;
        NoteEvent event;
        event.kind = on ? NoteEventKind::NoteOn : NoteEventKind::NoteOff;
        event.timing = timing;
        // A note-off naming every key (-1) is stored as note 0. Channels outside 0–15, including
        // -1, are clamped into that range.
        event.note = static_cast<uint8_t>(std::max<int16_t>(note.key, 0));
        event.velocity = static_cast<float>(std::clamp(note.velocity, 0.0, 1.0));
        event.channel = static_cast<uint8_t>(std::clamp<int16_t>(note.channel, 0, 15));
        return event;
    }
    case CLAP_EVENT_MIDI: {
        if (header.size < sizeof(clap_event_midi_t)) return std::nullopt;
        const auto& midi = reinterpret_cast<const clap_event_midi_t&>(header);
        const uint8_t status = midi.data[0] & 0xF0;
        // Only note-on (0x9n) and note-off (0x8n) status bytes pass; the low nibble is the
        // channel.
        if (status != 0x90 && status != 0x80) return std::nullopt;
        const uint8_t velocity = midi.data[2] & 0x7F;
        NoteEvent event;
        event.kind =
            (status == 0x90 && velocity > 0) ? NoteEventKind::NoteOn : NoteEventKind::NoteOff;
        event.timing = timing;
        event.note = midi.data[1] & 0x7F;
        // Velocity 0–127 maps onto 0–1, so 64 gives about 0.504.
        event.velocity = static_cast<float>(velocity) / 127.0f;
        event.channel = midi.data[0] & 0x0F;
        return event;
    }
    default:
        return std::nullopt;
    }
}

} // namespace fw::clap
