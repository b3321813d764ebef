// Hosts echo an editor's own edits: a VST3 host hands each performEdit value back through the
// processor's parameter queue a block or more later (and may call setParamNormalized with it),
// and a CLAP host may send a plug-in's output events back as input. By the time an echo
// arrives the editor may have moved on: applied, the echo of an older value would undo the
// newer edit, and a knob would jump back.
//
// EditEchoes remembers, per parameter, the values the editor reported and not yet heard back,
// in order. A host value is matched against them oldest first, since hosts deliver in order:
//   - it matches the editor's latest report: the echo has caught up; apply the value the editor
//     reported, not the host's copy (a host that keeps values in single precision hands back a
//     rounded one, and an integer past 2^24 rounds to another), and forget everything older;
//   - it matches an older report: a stale echo; drop it, so the parameter keeps the newer edit,
//     and forget the reports up to it;
//   - it matches none: the host's own change (automation, a generic editor); apply it.
// Reports older than `expiry` are forgotten, so a host that never echoes cannot make a later
// change of its own look stale. Values compare as 32-bit floats, so a host that carries values
// in single precision still matches; the reports themselves are kept exact.
//
// A host may echo along two paths (VST3: the processor's queue and the controller's
// setParamNormalized); each path is matched on its own, so an echo on one does not settle the
// other.
//
// One thread reports (the editor's, or whichever thread emits CLAP output events); any host
// thread may ask. No allocation and no lock after construction.
#pragma once

#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace fw {

// Where a host value arrives.
enum class EchoPath : uint8_t { Process, Controller };

class EditEchoes {
public:
    static constexpr uint32_t depth = 32; // reports in flight per parameter
    using Clock = int64_t (*)();          // nanoseconds, monotonic
    static constexpr int64_t default_expiry_ns = 2'000'000'000;

    static int64_t steady_now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    explicit EditEchoes(std::size_t param_count, Clock clock = &steady_now,
                        int64_t expiry_ns = default_expiry_ns)
        : slots_(std::make_unique<Slot[]>(param_count)), count_(param_count), clock_(clock),
          expiry_ns_(expiry_ns) {}

    // The editor reported `value` for parameter `index` to the host.
    void reported(std::size_t index, double value) {
        if (index >= count_) return;
        Slot& slot = slots_[index];
        const uint32_t seq = slot.latest.load(std::memory_order_relaxed) + 1;
        Entry& e = slot.ring[seq % depth];
        e.seq.store(0, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        e.value.store(std::bit_cast<uint64_t>(value), std::memory_order_relaxed);
        e.time.store(clock_(), std::memory_order_relaxed);
        e.seq.store(seq, std::memory_order_release);
        slot.latest.store(seq, std::memory_order_release);
    }

    // What the caller sets for the host's `value` of parameter `index`: nothing for an echo of
    // an edit older than the editor's latest, the editor's own value for an echo of its latest,
    // and the host's value for anything else.
    std::optional<double> value_to_apply(std::size_t index, double value,
                                         EchoPath path = EchoPath::Process) {
        if (index >= count_) return value;
        Slot& slot = slots_[index];
        std::atomic<uint32_t>& settled_on_path = slot.settled[static_cast<int>(path)];
        const uint32_t latest = slot.latest.load(std::memory_order_acquire);
        if (latest == 0) return value; // the editor reported nothing yet
        const uint32_t settled = settled_on_path.load(std::memory_order_relaxed);
        const uint32_t wanted = as_float_bits(value);
        const int64_t now = clock_();
        // Once the latest is heard back, a host that echoes it again (or sends its own rounded
        // copy on) still gets the editor's exact value.
        const uint32_t oldest = latest == settled          ? latest
                                : latest - settled > depth ? latest - depth + 1
                                                           : settled + 1;
        for (uint32_t seq = oldest; seq - oldest <= latest - oldest; ++seq) {
            const Entry& e = slot.ring[seq % depth];
            if (e.seq.load(std::memory_order_acquire) != seq) continue;
            const double reported = std::bit_cast<double>(e.value.load(std::memory_order_relaxed));
            const int64_t time = e.time.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (e.seq.load(std::memory_order_relaxed) != seq) continue; // rewritten meanwhile
            if (now - time > expiry_ns_ || as_float_bits(reported) != wanted) continue;
            settled_on_path.store(seq, std::memory_order_relaxed);
            if (seq != latest) return std::nullopt;
            return reported;
        }
        return value;
    }

private:
    static uint32_t as_float_bits(double value) {
        return std::bit_cast<uint32_t>(static_cast<float>(value));
    }

    struct Entry {
        std::atomic<uint32_t> seq{0};   // 0: being written or never written
        std::atomic<uint64_t> value{0}; // the reported double's bits, exact
        std::atomic<int64_t> time{0};
    };
    // Read on the audio thread, so the 64-bit value must not hide a lock.
    static_assert(std::atomic<uint64_t>::is_always_lock_free);
    struct Slot {
        Entry ring[depth];
        std::atomic<uint32_t> latest{0}; // sequence number of the editor's last report
        // Per path: reports up to this one are heard back or dropped.
        std::atomic<uint32_t> settled[2] = {0, 0};
    };

    std::unique_ptr<Slot[]> slots_;
    std::size_t count_;
    Clock clock_;
    int64_t expiry_ns_;
};

} // namespace fw
