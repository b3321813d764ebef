#pragma once

// A name that takes turns between a plain file and a pipe, for tests that open files by name:
// whatever the name holds at the moment of opening, the open must come back, since a pipe
// without a writer blocks an opening that waits for one.

#ifndef _WIN32
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test_support {

class PipeSwapRace {
public:
    // A fresh temporary folder `<prefix><pid>`; the name to open is `target_name` in it.
    PipeSwapRace(const std::string& prefix, const std::string& target_name)
        : dir_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))),
          regular_(dir_ / "regular"), pipe_(dir_ / "pipe"), staged_(dir_ / "staged"),
          target_(dir_ / target_name) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~PipeSwapRace() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    PipeSwapRace(const PipeSwapRace&) = delete;
    PipeSwapRace& operator=(const PipeSwapRace&) = delete;

    // Where the test writes the plain file's content before `make_pipe`.
    const std::filesystem::path& regular() const { return regular_; }
    const std::filesystem::path& target() const { return target_; }

    // Makes the pipe and lets the name hold the plain file first; false when the pipe could not
    // be made.
    bool make_pipe() {
        if (::mkfifo(pipe_.c_str(), 0600) != 0) return false;
        std::filesystem::create_hard_link(regular_, target_);
        return true;
    }

    // Calls `open_once` `opens` times on a thread of its own while the name takes turns. True
    // when an open was still stuck after `watchdog`: a writer opening the pipe then frees it,
    // so the run ends and the test can fail rather than hang.
    bool blocks(int opens, const std::function<void()>& open_once, std::chrono::seconds watchdog) {
        // The name turns between the two files by atomic renames of fresh hard links, so it
        // always names one of them.
        std::atomic<bool> stop_swapping{false};
        std::thread swapper([&] {
            for (long turn = 0; !stop_swapping.load(); ++turn) {
                const std::filesystem::path& source = turn % 2 == 0 ? pipe_ : regular_;
                if (::link(source.c_str(), staged_.c_str()) == 0)
                    ::rename(staged_.c_str(), target_.c_str());
            }
        });

        std::mutex mutex;
        std::condition_variable finished_changed;
        bool finished = false;
        std::atomic<bool> give_up{false};
        std::thread opener([&] {
            for (int i = 0; i < opens && !give_up.load(); ++i)
                open_once();
            std::lock_guard lock(mutex);
            finished = true;
            finished_changed.notify_all();
        });

        bool blocked = false;
        {
            std::unique_lock lock(mutex);
            if (!finished_changed.wait_for(lock, watchdog, [&] { return finished; })) {
                blocked = true;
                give_up = true;
                while (!finished) {
                    lock.unlock();
                    const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) ::close(fd);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    lock.lock();
                }
            }
        }
        opener.join();
        stop_swapping = true;
        swapper.join();
        return blocked;
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path regular_;
    std::filesystem::path pipe_;
    std::filesystem::path staged_;
    std::filesystem::path target_;
};

} // namespace test_support
#endif
