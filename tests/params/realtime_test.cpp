// What the audio thread does with parameters: automation writes, plain reads and smoother
// steps. None of it may allocate, and a writer on another thread must never make a reader see
// a value that was never set.

#include "params/quorvin_params.h"

#include <allocation_counter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace quorvin::params;

TEST(Realtime, AutomationAndSmoothingAllocateNothing) {
    QuorvinParams params;
    const fw::ParamMap map = params.param_map();
    for (const auto& entry : map)
        entry.param->set_sample_rate(48000.0f);

    test_support::AllocationCounter counter;
    float sum = 0.0f;
    for (int block = 0; block < 16; ++block) {
        for (const auto& entry : map)
            entry.param->set_normalized((block % 5) / 4.0);
        for (int i = 0; i < 256; ++i)
            sum += params.mix.next_smoothed() + params.output.next_smoothed();
        sum += params.nodes[block % 8].filter_freq.next_smoothed();
        sum += static_cast<float>(variant<NoteDivision>(params.modulation.mod_division));
        sum += static_cast<float>(params.node_count.clamped_value());
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(Realtime, SmootherStaysOnSetValuesWhileAnotherThreadRetargets) {
    QuorvinParams params;
    params.nodes[0].filter_freq.set_sample_rate(48000.0f);
    params.output.set_sample_rate(48000.0f);
    std::atomic<bool> done{false};

    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            params.nodes[0].filter_freq.set_normalized((i % 7) / 6.0);
            params.output.set_normalized((i % 3) / 2.0);
        }
        params.nodes[0].filter_freq.set_normalized(1.0);
        params.output.set_normalized(0.0);
        done = true;
    });
    bool in_range = true;
    while (!done) {
        const float freq = params.nodes[0].filter_freq.next_smoothed();
        const float gain = params.output.next_smoothed();
        in_range &= freq >= 19.99f && freq <= 20000.01f && gain >= -24.01f && gain <= 6.01f;
    }
    writer.join();
    EXPECT_TRUE(in_range);

    // Once the writer is done the glide reaches the last value set.
    for (int i = 0; i < 48000; ++i) {
        params.nodes[0].filter_freq.next_smoothed();
        params.output.next_smoothed();
    }
    EXPECT_EQ(params.nodes[0].filter_freq.next_smoothed(), 20000.0f);
    EXPECT_EQ(params.output.next_smoothed(), -24.0f);
}

} // namespace
