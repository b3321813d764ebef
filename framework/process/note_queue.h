#pragma once

#include "note_event.h"

#include <array>
#include <cstddef>

namespace fw {

// Fixed-capacity queue of note events kept in time order, so the audio thread never allocates.
// Events with equal timing keep their arrival order (a note-on and note-off at one sample must
// act in the order the host sent them).
class NoteQueue {
public:
    static constexpr size_t capacity = 1024;

    // False (and the event dropped) when the queue is full.
    bool push(const NoteEvent& event) {
        if (count_ == capacity) return false;
        if (head_ + count_ == capacity) compact();
        size_t pos = head_ + count_;
        while (pos > head_ && events_[pos - 1].timing > event.timing) {
            events_[pos] = events_[pos - 1];
            --pos;
        }
        events_[pos] = event;
        ++count_;
        return true;
    }

    const NoteEvent* peek() const { return count_ == 0 ? nullptr : &events_[head_]; }

    bool pop(NoteEvent& out) {
        if (count_ == 0) return false;
        out = events_[head_];
        ++head_;
        --count_;
        if (count_ == 0) head_ = 0;
        return true;
    }

    // The next event if it is due at or before `sample`.
    bool pop_due(uint32_t sample, NoteEvent& out) {
        const NoteEvent* next = peek();
        if (next == nullptr || next->timing > sample) return false;
        return pop(out);
    }

    // Moves on past a processed piece of `frames` samples: events due within it are dropped,
    // later ones become relative to the next piece.
    void advance(uint32_t frames) {
        while (count_ > 0 && events_[head_].timing < frames) {
            ++head_;
            --count_;
        }
        if (count_ == 0) head_ = 0;
        for (size_t i = head_; i < head_ + count_; ++i)
            events_[i].timing -= frames;
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { head_ = count_ = 0; }

private:
    // Pops only advance head_; slide the live events back to the front when the tail is reached.
    void compact() {
        for (size_t i = 0; i < count_; ++i)
            events_[i] = events_[head_ + i];
        head_ = 0;
    }

    std::array<NoteEvent, capacity> events_{};
    size_t head_ = 0;
    size_t count_ = 0;
};

} // namespace fw
