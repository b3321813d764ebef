/*
 * Builds the events for one block and hands them to a plug-in. Each builder fills a CLAP event
 * struct, and add copies it into a growing byte buffer while recording the offset where it starts.
 * The clap_input_events_t returned by get() carries this object as its context. Its size and get
 * callbacks read offsets_ and bytes_ through that context, so they see every event added before
 * the plug-in calls them. clear empties the list for reuse and keeps the buffer's capacity.
 */
#pragma once

// Flat storage for the events a host hands to a CLAP plug-in, with builders for the kinds the
// harness sends. Each event sits at an eight-byte aligned offset, as plug-ins read them in place.

#include "clap/abi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvin::host {

class ClapEventList {
public:
    ClapEventList() {
        list_.ctx = this;
        // Lambdas with no captures convert to the plain function pointers the struct holds, and
        // they reach the object only through ctx.
        list_.size = [](const fw::clap::clap_input_events_t* l) {
            return static_cast<uint32_t>(static_cast<ClapEventList*>(l->ctx)->offsets_.size());
        };
        list_.get = [](const fw::clap::clap_input_events_t* l,
                       uint32_t i) -> const fw::clap::clap_event_header_t* {
            auto* self = static_cast<ClapEventList*>(l->ctx);
            // An index past the end gives null rather than reading outside the buffer.
            if (i >= self->offsets_.size()) return nullptr;
            // The pointer points into bytes_, so it is only good until the next add, which may
            // reallocate. The 64 KiB reserve below delays that.
            return reinterpret_cast<const fw::clap::clap_event_header_t*>(self->bytes_.data() +
                                                                          self->offsets_[i]);
        };
        bytes_.reserve(1 << 16);
    }
    // ctx holds this object's address, so a copy would point its callbacks at the original. With
    // copies deleted, no implicit move is declared either.
    ClapEventList(const ClapEventList&) = delete;
    ClapEventList& operator=(const ClapEventList&) = delete;

    template <typename Event>
    void add(const Event& event) {
        const size_t offset = bytes_.size();
        // Rounds the slot up to a multiple of eight: a 20-byte event takes 24 bytes. resize
        // zero-fills the padding and keeps each next offset a multiple of eight.
        bytes_.resize(offset + ((sizeof event + 7) & ~size_t{7}));
        std::memcpy(bytes_.data() + offset, &event, sizeof event);
        offsets_.push_back(offset);
    }

    void param(uint32_t time, fw::clap::clap_id id, double value) {
        using namespace fw::clap;
        clap_event_param_value_t e{};
        // Header fields in order: size, time, event space, type and flags.
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        // -1 marks these fields as unspecified, so the value is not tied to one note, port,
        // channel or key.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        add(e);
    }
    void note(uint32_t time, bool on, int16_t key, double velocity) {
        using namespace fw::clap;
        clap_event_note_t e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID,
                    static_cast<uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
        // port_index and channel stay 0 from e{}, so the note goes to port 0, channel 0.
        e.note_id = -1;
        e.key = key;
        e.velocity = velocity;
        add(e);
    }
    void midi(uint32_t time, uint8_t status, uint8_t key, uint8_t velocity) {
        using namespace fw::clap;
        clap_event_midi_t e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        // port_index stays 0 from e{}. The three data bytes carry a raw MIDI message.
        e.data[0] = status;
        e.data[1] = key;
        e.data[2] = velocity;
        add(e);
    }
    void tempo(uint32_t time, double bpm) {
        using namespace fw::clap;
        clap_event_transport_t e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        // Only the tempo flag is set. Every other transport field stays zero from e{}.
        e.flags = CLAP_TRANSPORT_HAS_TEMPO;
        e.tempo = bpm;
        add(e);
    }
    void clear() {
        // Both vectors keep their capacity, so refilling does not allocate again until a block
        // outgrows the previous largest.
        bytes_.clear();
        offsets_.clear();
    }
    const fw::clap::clap_input_events_t* get() const { return &list_; }

private:
    fw::clap::clap_input_events_t list_{};
    std::vector<unsigned char> bytes_;
    std::vector<size_t> offsets_;
};

} // namespace quorvin::host
