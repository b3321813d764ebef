// Opening a WAV file while a pipe and a plain file take turns under its name. Whatever the name
// holds at the moment of opening, the open must come back: a pipe without a writer would block
// an opening that waits for one, and the caller's thread with it.

#include "sample/wav_reader.h"
#include "wav_bytes.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "pipe_swap_race.h"

#include <chrono>
#include <fstream>
#include <string>

namespace {

using pellmor::sample::WavReader;

// Enough turns for an opening that blocks on a pipe to be caught, on this kind of race, in
// nearly every run; an open takes some tens of microseconds.
constexpr int OPENS = 20000;
// A generous bound: the opens take a second or two, many more under a sanitiser.
constexpr auto WATCHDOG = std::chrono::seconds(60);

TEST(WavOpenRace, APipeSwappedInForTheFileNeverBlocksTheOpen) {
    test_support::PipeSwapRace race("pellmor-wav-race-", "Swapped.wav");
    std::ofstream(race.regular(), std::ios::binary)
        << wav_bytes::wav({}, wav_bytes::pcm16({1, 2, 3}));
    ASSERT_TRUE(race.make_pipe());

    int opened = 0;
    int refused = 0;
    std::string other;
    const bool blocked = race.blocks(
        OPENS,
        [&] {
            auto result = WavReader::open(race.target());
            if (result.ok() && result.value().declared_samples() == 3)
                ++opened;
            else if (!result.ok() && result.error() == "not a regular file")
                ++refused;
            else if (other.empty())
                other = result.ok() ? "a reader of another file" : result.error();
        },
        WATCHDOG);

    EXPECT_FALSE(blocked) << "an open blocked in the pipe after " << opened + refused << " opens";
    // Only the whole file or a refusal as not a regular file: never a read of the pipe.
    EXPECT_EQ(other, "");
    EXPECT_GT(opened, 0) << refused << " opens refused";
    EXPECT_GT(refused, 0) << "the pipe was never met";
}

} // namespace
#endif
