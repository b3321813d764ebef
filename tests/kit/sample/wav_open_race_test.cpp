// Opening a WAV file while a pipe and a plain file take turns under its name. Whatever the name
// holds at the moment of opening, the open must come back: a pipe without a writer would block
// an opening that waits for one, and the caller's thread with it.

#include "sample/wav_reader.h"
#include "wav_bytes.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pellmor::sample::WavReader;

// Enough turns for an opening that blocks on a pipe to be caught, on this kind of race, in
// nearly every run; an open takes some tens of microseconds.
constexpr int OPENS = 20000;
// A generous bound: the opens take a second or two, many more under a sanitiser.
constexpr auto WATCHDOG = std::chrono::seconds(60);

TEST(WavOpenRace, APipeSwappedInForTheFileNeverBlocksTheOpen) {
    const fs::path dir =
        fs::temp_directory_path() / ("pellmor-wav-race-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path regular = dir / "regular";
    const fs::path pipe = dir / "pipe";
    const fs::path staged = dir / "staged";
    const fs::path target = dir / "Swapped.wav";
    std::ofstream(regular, std::ios::binary) << wav_bytes::wav({}, wav_bytes::pcm16({1, 2, 3}));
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
    int opened = 0;
    int refused = 0;
    std::string other;
    std::thread opener([&] {
        for (int i = 0; i < OPENS && !give_up.load(); ++i) {
            auto result = WavReader::open(target);
            if (result.ok() && result.value().declared_samples() == 3)
                ++opened;
            else if (!result.ok() && result.error() == "not a regular file")
                ++refused;
            else if (other.empty())
                other = result.ok() ? "a reader of another file" : result.error();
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
    opener.join();
    stop_swapping = true;
    swapper.join();
    fs::remove_all(dir);

    EXPECT_FALSE(blocked) << "an open blocked in the pipe after " << opened + refused << " opens";
    // Only the whole file or a refusal as not a regular file: never a read of the pipe.
    EXPECT_EQ(other, "");
    EXPECT_GT(opened, 0) << refused << " opens refused";
    EXPECT_GT(refused, 0) << "the pipe was never met";
}

} // namespace
#endif
