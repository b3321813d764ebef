// Loading a preset while a pipe and a plain file take turns under its name. Whatever the name
// holds at the moment of opening, the load must come back: a pipe without a writer would block
// an opening that waits for one, and the GUI thread with it.

#include "presets/preset_files.h"
#include "presets/preset_json.h"
#include "sample_presets.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quorvin::presets;

// Enough turns for an opening that blocks on a pipe to be caught, on this kind of race, in
// nearly every run; a load takes some tens of microseconds.
constexpr int LOADS = 20000;
// A generous bound: the loads take a second or two, many more under a sanitiser.
constexpr auto WATCHDOG = std::chrono::seconds(60);

TEST(PresetLoadRace, APipeSwappedInForThePresetNeverBlocksTheLoad) {
    const fs::path dir =
        fs::temp_directory_path() / ("quorvin-load-race-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path regular = dir / "regular";
    const fs::path pipe = dir / "pipe";
    const fs::path staged = dir / "staged";
    const fs::path target = dir / "Swapped.quorvin";
    {
        std::ofstream out(regular, std::ios::binary);
        out << user_preset_to_json(preset_samples::varied_user_preset()).value();
    }
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_hard_link(regular, target);

    // The name turns between the two files by atomic renames of fresh hard links, so it always
    // names one of them.
    std::atomic<bool> stop_swapping{false};
    std::thread swapper([&] {
        for (long turn = 0; !stop_swapping.load(); ++turn) {
            const fs::path& source = turn % 2 == 0 ? pipe : regular;
            if (::link(source.c_str(), staged.c_str()) == 0)
                ::rename(staged.c_str(), target.c_str());
        }
    });

    std::mutex mutex;
    std::condition_variable finished_changed;
    bool finished = false;
    std::atomic<bool> give_up{false};
    int loaded = 0;
    int refused = 0;
    int other = 0;
    std::thread loader([&] {
        for (int i = 0; i < LOADS && !give_up.load(); ++i) {
            const auto result = load_user_preset(target);
            if (result.ok())
                ++loaded;
            else if (result.error().kind == PresetError::Kind::Io)
                ++refused;
            else
                ++other;
        }
        std::lock_guard lock(mutex);
        finished = true;
        finished_changed.notify_all();
    });

    bool blocked = false;
    {
        std::unique_lock lock(mutex);
        if (!finished_changed.wait_for(lock, WATCHDOG, [&] { return finished; })) {
            // Stuck: a writer opening the pipe frees the reader, so the test ends and fails.
            blocked = true;
            give_up = true;
            while (!finished) {
                lock.unlock();
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                lock.lock();
            }
        }
    }
    loader.join();
    stop_swapping = true;
    swapper.join();
    fs::remove_all(dir);

    EXPECT_FALSE(blocked) << "a load blocked in the pipe after " << loaded + refused + other
                          << " loads";
    // Only the whole file or a refusal: never a read of the pipe's (empty) content.
    EXPECT_EQ(other, 0);
    EXPECT_GT(loaded, 0) << refused << " loads refused";
}

} // namespace
#endif
