#pragma once

// The host's main-thread services that a plug-in without threads of its own relies on for its
// editor: periodic timers and file descriptors watched for input (CLAP timer-support and
// posix-fd-support, the VST3 run loop). Callbacks may add or remove entries, their own too.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvin::host {

class RunLoop {
public:
    using TimerCallback = std::function<void(uint32_t timer_id)>;
    using FdCallback = std::function<void(int fd)>;

    // The new timer's id (never 0); its first tick comes one period from now.
    uint32_t add_timer(uint32_t period_ms, TimerCallback fire);
    bool remove_timer(uint32_t timer_id);
    // False when the fd is negative or already watched.
    bool add_fd(int fd, FdCallback ready);
    bool remove_fd(int fd);

    std::size_t timer_count() const { return timers_.size(); }
    std::size_t fd_count() const { return fds_.size(); }

    // Dispatches for `duration`: waits for watched fds until the next timer is due, then fires it.
    void run_for(std::chrono::milliseconds duration);
    // Dispatches for `duration` and on until timers have fired `ticks` times since the call, or
    // until `longest` has passed: on a busy machine one tick can take longer than `duration`.
    void run_for_at_least(std::chrono::milliseconds duration, uint64_t ticks,
                          std::chrono::milliseconds longest);

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        uint32_t id;
        std::chrono::milliseconds period;
        Clock::time_point due;
        TimerCallback fire;
    };
    struct Watch {
        int fd;
        FdCallback ready;
    };

    void dispatch_ready_fds(std::chrono::milliseconds wait);
    void fire_due_timers();

    std::vector<Timer> timers_;
    std::vector<Watch> fds_;
    uint32_t next_id_ = 1;
    uint64_t fired_ = 0; // timer callbacks run so far
};

} // namespace quorvin::host
