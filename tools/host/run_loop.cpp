/*
 * Single-threaded dispatcher that alternates between waiting on watched fds and firing due timers,
 * waiting no longer than until the earliest timer is due or the run ends. Timers and watches sit
 * in vectors looked up by id or fd. Dispatch finds each entry again before calling it and calls a
 * copy of its callback, so callbacks may add or remove entries, their own included. A count of
 * fired ticks lets run_for_at_least keep going until enough timer callbacks have run.
 */
#include "run_loop.h"

#include <algorithm>
#include <thread>

#if !defined(_WIN32)
#include <poll.h>
#endif

namespace quorvin::host {

uint32_t RunLoop::add_timer(uint32_t period_ms, TimerCallback fire) {
    const uint32_t id = next_id_++;
    // A period of 0 becomes 1 ms, so a timer cannot make the loop spin.
    const std::chrono::milliseconds period(std::max<uint32_t>(period_ms, 1));
    timers_.push_back({id, period, Clock::now() + period, std::move(fire)});
    return id;
}

bool RunLoop::remove_timer(uint32_t timer_id) {
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.id == timer_id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

bool RunLoop::add_fd(int fd, FdCallback ready) {
    // Rejects a second watch on the same fd, since lookups by fd would find only the first.
    if (fd < 0 || std::any_of(fds_.begin(), fds_.end(), [&](const Watch& w) { return w.fd == fd; }))
        return false;
    fds_.push_back({fd, std::move(ready)});
    return true;
}

bool RunLoop::remove_fd(int fd) {
    const auto it =
        std::find_if(fds_.begin(), fds_.end(), [&](const Watch& w) { return w.fd == fd; });
    if (it == fds_.end()) return false;
    fds_.erase(it);
    return true;
}

void RunLoop::run_for(std::chrono::milliseconds duration) {
    const Clock::time_point end = Clock::now() + duration;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= end) break;
        Clock::time_point next = end;
        for (const Timer& t : timers_)
            next = std::min(next, t.due);
        // The wait is rounded up so the loop does not wake just before a timer is due and spin
        // through empty passes.
        dispatch_ready_fds(std::chrono::ceil<std::chrono::milliseconds>(
            std::max(next - now, Clock::duration::zero())));
        fire_due_timers();
    }
}

void RunLoop::run_for_at_least(std::chrono::milliseconds duration, uint64_t ticks,
                               std::chrono::milliseconds longest) {
    const uint64_t before = fired_;
    const Clock::time_point give_up = Clock::now() + longest;
    run_for(duration);
    // Stops early when no timers remain, since no more ticks could come.
    while (fired_ - before < ticks && !timers_.empty() && Clock::now() < give_up)
        run_for(std::chrono::milliseconds(1));
}

void RunLoop::dispatch_ready_fds(std::chrono::milliseconds wait) {
#if defined(_WIN32)
    std::this_thread::sleep_for(wait);
#else
    if (fds_.empty()) {
        std::this_thread::sleep_for(wait);
        return;
    }
    std::vector<pollfd> polled;
    for (const Watch& w : fds_)
        polled.push_back({w.fd, POLLIN, 0});
    // On timeout or a poll error nothing is dispatched, and the caller goes on to the timers.
    if (poll(polled.data(), polled.size(), static_cast<int>(wait.count())) <= 0) return;
    for (const pollfd& p : polled) {
        if ((p.revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
        // Looked up again: an earlier callback may have removed this one.
        const auto it =
            std::find_if(fds_.begin(), fds_.end(), [&](const Watch& w) { return w.fd == p.fd; });
        if (it != fds_.end()) {
            // Calls a copy, because the callback may remove its own watch and so destroy the
            // stored function while it runs.
            const FdCallback ready = it->ready;
            ready(p.fd);
        }
    }
#endif
}

void RunLoop::fire_due_timers() {
    // Ids are gathered first so that a timer a callback adds is not fired in this pass and one it
    // removes is skipped.
    std::vector<uint32_t> due;
    const Clock::time_point now = Clock::now();
    for (const Timer& t : timers_)
        if (t.due <= now) due.push_back(t.id);
    for (uint32_t id : due) {
        const auto it = std::find_if(timers_.begin(), timers_.end(),
                                     [&](const Timer& t) { return t.id == id; });
        if (it == timers_.end()) continue;
        // A timer that fell behind skips the missed ticks instead of firing them in a burst.
        it->due += it->period;
        // Example: period 10 ms, due at 100, now 135: due becomes 110, still past, so it moves to
        // 145.
        if (it->due <= now) it->due = now + it->period;
        const TimerCallback fire = it->fire;
        ++fired_;
        fire(id);
    }
}

} // namespace quorvin::host
