// Loading a preset while a pipe and a plain file take turns under its name. Whatever the name
// holds at the moment of opening, the load must come back: a pipe without a writer would block
// an opening that waits for one, and the GUI thread with it.

#include "presets/preset_files.h"
#include "presets/preset_json.h"
#include "sample_presets.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "pipe_swap_race.h"

#include <chrono>
#include <fstream>

namespace {

using namespace quorvin::presets;

// Enough turns for an opening that blocks on a pipe to be caught, on this kind of race, in
// nearly every run; a load takes some tens of microseconds.
constexpr int LOADS = 20000;
// A generous bound: the loads take a second or two, many more under a sanitiser.
constexpr auto WATCHDOG = std::chrono::seconds(60);

TEST(PresetLoadRace, APipeSwappedInForThePresetNeverBlocksTheLoad) {
    test_support::PipeSwapRace race("quorvin-load-race-", "Swapped.quorvin");
    {
        std::ofstream out(race.regular(), std::ios::binary);
        out << user_preset_to_json(preset_samples::varied_user_preset()).value();
    }
    ASSERT_TRUE(race.make_pipe());

    int loaded = 0;
    int refused = 0;
    int other = 0;
    const bool blocked = race.blocks(
        LOADS,
        [&] {
            const auto result = load_user_preset(race.target());
            if (result.ok())
                ++loaded;
            else if (result.error().kind == PresetError::Kind::Io)
                ++refused;
            else
                ++other;
        },
        WATCHDOG);

    EXPECT_FALSE(blocked) << "a load blocked in the pipe after " << loaded + refused + other
                          << " loads";
    // Only the whole file or a refusal: never a read of the pipe's (empty) content.
    EXPECT_EQ(other, 0);
    EXPECT_GT(loaded, 0) << refused << " loads refused";
}

} // namespace
#endif
