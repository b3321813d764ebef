// What the audio thread may rely on: no engine call after construction
// allocates, the delay memory is taken once, up front, and lazily, and a
// reset clears every sample that was written.
#include "dsp/exciter.h"
#include "dsp/lfo.h"
#include "dsp/limiter.h"
#include "dsp/network.h"

#include "allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace quorvin::dsp {
namespace {

// Each of the eight nodes gets this many delay samples, which is 40 seconds at 48 kHz. With 4-byte
// floats, delay_bytes comes to 8 × 1,920,000 × 4 = 61,440,000 bytes.
constexpr std::size_t full_length = 1'920'000;
constexpr std::size_t delay_bytes = 8 * full_length * sizeof(float);

// Drives every engine call the audio thread makes, the way a host block would.
void run_engine(FeedbackNetwork& network, Exciter& exciter, Lfo& lfo, Limiter& limiter,
                int samples) {
    network.set_num_nodes(8);
    network.set_stereo_spread(0.7f);
    network.feedback = 0.9f;
    for (std::size_t k = 0; k < 8; ++k) {
        Node& node = network.nodes[k];
        node.delay.set_delay_samples(100.0f + 37.0f * static_cast<float>(k));
        node.filter.mode = static_cast<uint8_t>(k % 5);
        node.filter.set_resonance(0.4f);
        node.drive.amount = 0.3f;
        node.drive.drive_type = static_cast<uint8_t>(k % 4);
        node.set_output_gain(0.9f);
    }
    exciter.source = Exciter::Impulse;
    exciter.set_impulse_decay(200.0f);
    exciter.set_osc_decay(300.0f);
    exciter.set_noise_duration(30.0f);
    exciter.set_attack(2.0f);
    lfo.shape = Lfo::SampleAndHold;
    // The source cycles through 1, 2, 3 on each thousandth sample: n = 0 gives 1, 1000 gives 2,
    // 2000 gives 3 and 3000 gives 1 again. Because n is a multiple of 1000 here, n % 50 is 0 and
    // the note is 40 each time.
    for (int n = 0; n < samples; ++n) {
        if (n % 1000 == 0) {
            exciter.source = static_cast<uint8_t>(1 + (n / 1000) % 3);
            exciter.trigger_with_velocity_and_note(0.8f, static_cast<uint8_t>(40 + n % 50));
        }
        // Each note is released halfway between two triggers, at n = 500, 1500 and so on.
        if (n % 1000 == 500) exciter.note_off();
        // Partial freeze starts at the midpoint, for example at sample 10000 of a 20000-sample
        // run, so both freeze modes run inside one call.
        if (n == samples / 2) network.set_freeze_mode(FeedbackNetwork::Partial);
        const float modulation = lfo.process();
        // The LFO output moves the first node's cutoff around 1000 Hz by 500 times its value, so
        // the filter coefficients change on every sample.
        network.nodes[0].filter.set_cutoff(1000.0f + 500.0f * modulation);
        const float e = exciter.process();
        const StereoSample wet = network.process_with_exciter(0.1f, -0.1f, e, 0.5f);
        limiter.process_stereo(wet.left, wet.right);
    }
    network.set_freeze_mode(FeedbackNetwork::Off);
    (void)network.get_node_levels();
}

TEST(Realtime, NetworkAllocatesItsDelayMemoryOnceAtConstruction) {
    // Some platforms give no heap statistics, so each byte-count check runs only when they exist,
    // while the allocation counts are always checked.
    const bool heap_figures = test_support::heap_statistics_available();
    const std::size_t heap_before = test_support::heap_bytes_in_use();
    test_support::AllocationCounter construction;
    auto network = std::make_unique<FeedbackNetwork>(full_length);
    // The network object itself and its node array.
    EXPECT_LE(construction.allocations(), 2u);
    for (const Node& node : network->nodes)
        EXPECT_EQ(node.delay.buffer.size(), full_length);
    if (heap_figures) {
        const std::size_t grown = test_support::heap_bytes_in_use() - heap_before;
        // The heap must grow by at least the full delay memory and by less than 1 MiB more than
        // it.
        EXPECT_GE(grown, delay_bytes);
        EXPECT_LT(grown, delay_bytes + (1u << 20));
    }

    Exciter exciter;
    Lfo lfo;
    Limiter limiter;
    // This is the baseline for the audio phase. set_sample_rate, reset, a 20000-sample run and a
    // second reset must leave the heap at exactly this size, with no allocation or deallocation
    // counted.
    const std::size_t heap_ready = test_support::heap_bytes_in_use();
    test_support::AllocationCounter audio;
    network->set_sample_rate(48000.0f);
    exciter.set_sample_rate(48000.0f);
    limiter.set_sample_rate(48000.0f);
    network->reset();
    exciter.reset();
    run_engine(*network, exciter, lfo, limiter, 20000);
    network->reset();
    exciter.reset();
    EXPECT_EQ(audio.allocations(), 0u);
    EXPECT_EQ(audio.deallocations(), 0u);
    if (heap_figures) {
        EXPECT_EQ(test_support::heap_bytes_in_use(), heap_ready);
    }
}

// The second field of /proc/self/statm is the resident size in pages, so it is multiplied by the
// page size. A missing file or a failed parse returns 0, which the caller takes to mean there is
// no figure.
std::size_t resident_bytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(file, "%lu %lu", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

TEST(Realtime, CreatingAndActivatingDoesNotTouchTheDelayMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory distorts resident sizes";
#endif
    const std::size_t before = resident_bytes();
    if (before == 0) GTEST_SKIP() << "no resident-size figure here";
    auto network = std::make_unique<FeedbackNetwork>(full_length);
    network->set_sample_rate(48000.0f);
    network->reset();
    network->set_sample_rate(44100.0f);
    network->reset();
    const std::size_t after = resident_bytes();
    // Subtracting min(after, before) gives 0 when the resident size shrank, so the unsigned
    // subtraction cannot wrap. The growth must stay under an eighth of the delay memory, 7,680,000
    // bytes, after construction and two rate changes with resets.
    EXPECT_LT(after - std::min(after, before), delay_bytes / 8);
}

TEST(Realtime, ResetClearsEverySampleWrittenIntoTheNetwork) {
    auto network = std::make_unique<FeedbackNetwork>(full_length);
    Exciter exciter;
    Lfo lfo;
    Limiter limiter;
    network->set_sample_rate(48000.0f);
    exciter.set_sample_rate(48000.0f);
    run_engine(*network, exciter, lfo, limiter, 30000);
    // After 30000 processed samples, reset must zero each node's last output, both filter state
    // values, the write position and every delay sample.
    network->reset();
    for (std::size_t k = 0; k < network->nodes.size(); ++k) {
        const Node& node = network->nodes[k];
        EXPECT_EQ(node.last_output, 0.0f);
        EXPECT_EQ(node.filter.ic1eq, 0.0f);
        EXPECT_EQ(node.filter.ic2eq, 0.0f);
        EXPECT_EQ(node.delay.write_pos, 0u);
        std::size_t dirty = 0;
        for (std::size_t i = 0; i < node.delay.buffer.size(); ++i)
            dirty += node.delay.sample(i) != 0.0f;
        EXPECT_EQ(dirty, 0u) << "node " << k;
    }
    // Exact zeros out of 2000 silent samples show that no state survived anywhere. ASSERT stops
    // the loop at the first nonzero sample.
    for (int n = 0; n < 2000; ++n) {
        const StereoSample out = network->process_with_exciter(0.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(out.left, 0.0f);
        ASSERT_EQ(out.right, 0.0f);
    }
}

} // namespace
} // namespace quorvin::dsp
