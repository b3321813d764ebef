// Hosts record an edit only while a gesture is open: a touch that begins and ends around a single
// value is over before the host has recorded anything, and its automation plays on under the
// user's hand. An editor sets a parameter every frame while a drag is held (the pointer standing
// still too) and knows nothing of gestures; EditGestures turns each run of sets of one parameter
// into one gesture: it opens at the first set and ends once no set of that parameter has come for
// `idle` (a few frames), checked after each tick of the editor's timer. A tick whose frame set the
// parameter never ends its gesture, however long the frame took: a slow frame (a busy machine, a
// software renderer) must not split a held drag into several gestures.
//
// Main thread only. No allocation after construction.
#pragma once

#include "process/edit_echoes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace fw {

class EditGestures {
public:
    using Clock = EditEchoes::Clock;                        // nanoseconds, monotonic
    static constexpr int64_t default_idle_ns = 100'000'000; // about seven 15 ms frames

    explicit EditGestures(std::size_t param_count, Clock clock = &EditEchoes::steady_now,
                          int64_t idle_ns = default_idle_ns)
        : slots_(std::make_unique<Slot[]>(param_count)), count_(param_count), clock_(clock),
          idle_ns_(idle_ns) {}

    // A set of parameter `index` now: true when it opens a gesture.
    bool touch(std::size_t index) {
        if (index >= count_) return false;
        Slot& slot = slots_[index];
        slot.last_set = clock_();
        slot.set_since_check = true;
        if (slot.open) return false;
        slot.open = true;
        ++open_count_;
        return true;
    }

    // After a timer tick: ends, in index order, every gesture not set since the last call whose
    // last set is `idle` old or older.
    template <class End>
    void end_idle(End&& end) {
        if (open_count_ == 0) return;
        const int64_t now = clock_();
        for (std::size_t i = 0; i < count_; ++i) {
            Slot& slot = slots_[i];
            if (!slot.open) continue;
            if (std::exchange(slot.set_since_check, false)) continue;
            if (now - slot.last_set >= idle_ns_) close(i, end);
        }
    }

    // Ends every open gesture, in index order.
    template <class End>
    void end_all(End&& end) {
        for (std::size_t i = 0; i < count_ && open_count_ > 0; ++i)
            if (slots_[i].open) close(i, end);
    }

    bool is_open(std::size_t index) const { return index < count_ && slots_[index].open; }
    std::size_t open_count() const { return open_count_; }

private:
    struct Slot {
        bool open = false;
        bool set_since_check = false;
        int64_t last_set = 0;
    };

    template <class End>
    void close(std::size_t index, End& end) {
        // Closed before the call: an end that sets again opens a new gesture.
        slots_[index].open = false;
        --open_count_;
        end(index);
    }

    std::unique_ptr<Slot[]> slots_;
    std::size_t count_;
    std::size_t open_count_ = 0;
    Clock clock_;
    int64_t idle_ns_;
};

} // namespace fw
