// Keeps main-thread work on the plug-in object (activation) and the audio callback
// apart without ever making the audio thread wait: the audio thread only tries to enter and
// skips the block when it cannot; main-thread callers wait for the block in flight to end.
#pragma once

#include <atomic>
#include <thread>

namespace fw::vst3 {

class InstanceGate {
public:
    // Audio thread: never blocks.
    bool try_enter() { return !busy_.exchange(true, std::memory_order_acquire); }

    // Main threads: waits at most for one audio block.
    void enter() {
        while (busy_.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }

    void leave() { busy_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> busy_{false};
};

// Holds the gate for a main-thread scope.
class GateScope {
public:
    explicit GateScope(InstanceGate& gate) : gate_(gate) { gate_.enter(); }
    ~GateScope() { gate_.leave(); }
    GateScope(const GateScope&) = delete;
    GateScope& operator=(const GateScope&) = delete;

private:
    InstanceGate& gate_;
};

} // namespace fw::vst3
