/*
 * Checks that the plugin's audio-thread calls neither allocate heap memory nor take locks,
 * counting both with counters that are live only around the call being measured. The first test
 * shows the lock counter registers an ordinary std::mutex, so a zero count elsewhere means
 * something; it skips when the build counts no locks. The second drives the PluginTest fixture's
 * plugin for 400 pieces under changing automation, notes, panic requests and tempo, and adds up
 * the counts taken around each process call. It then measures reset on its own.
 */
#include "lock_counter.h"
#include "plugin_fixture.h"

#include "allocation_counter.h"
#include "params/enums.h"

#include <mutex>

namespace plugin_test {
namespace {

using quorvin::params::to_index;

TEST(LockCounter, SeesAStandardMutex) {
    if (!LockCounter::available()) GTEST_SKIP() << "lock counting is off in this build";
    std::mutex mutex;
    LockCounter counter;
    { std::lock_guard lock(mutex); }
    EXPECT_EQ(counter.locks(), 1u);
}

using Realtime = PluginTest;

TEST_F(Realtime, ProcessNeitherAllocatesNorLocks) {
    using namespace quorvin::params;
    auto& ex = params().exciter;
    auto& mod = params().modulation;
    set(ex.exc_source, to_index(ExciterSourceParam::Oscillator));
    set(ex.exc_trigger_mode, to_index(TriggerModeParam::Retrigger));
    set(mod.mod_depth, 0.8);
    set(mod.mod_sync, 1.0);
    set(params().node_count, 8.0);
    set(params().nodes[2].delay_sync, 1.0);
    tempo = 128.0;

    // The block is allocated here, outside any counter, and the same block is reused for every
    // piece.
    StereoBlock block(256);
    std::size_t allocations = 0;
    std::size_t locks = 0;
    for (int i = 0; i < 400; ++i) {
        // Automation, notes and panic requests between pieces, as a host would send them.
        mod.mod_target.set_normalized(static_cast<double>(i % 4) / 3.0);
        // exc_source takes 1/3, 2/3 and 1 in turn and never 0; for example, i = 10 gives 10 % 3 +
        // 1 = 2, so 2/3.
        ex.exc_source.set_normalized(static_cast<double>(i % 3 + 1) / 3.0);
        // Freeze is on for the first 10 of every 50 pieces.
        params().freeze_mode.set_normalized(i % 50 < 10 ? 1.0 / 3.0 : 0.0);
        params().mix.set_normalized(i % 2 ? 0.3 : 0.9);
        params().node_count.set_normalized(static_cast<double>(i % 7) / 6.0);
        if (i % 5 == 0) note_on(static_cast<uint32_t>(i % 256), static_cast<uint8_t>(40 + i % 40));
        if (i % 5 == 3) note_off(17);
        if (i % 37 == 0) viz().trigger_panic();
        // Tempo is absent every ninth piece and otherwise runs from 90 to 149; for example, i = 10
        // gives 90 + 10 = 100.
        tempo = i % 9 == 0 ? std::nullopt : std::optional<double>(90.0 + i % 60);

        fw::StereoBuffer view = block.view();
        fw::ProcessContext context{notes, {tempo}};
        // The counters are made after the view and the context, so only the process call is
        // measured.
        test_support::AllocationCounter allocation_counter;
        LockCounter lock_counter;
        plugin->process(view, context);
        allocations += allocation_counter.allocations();
        locks += lock_counter.locks();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);

    // Reset is measured by itself, after the loop.
    test_support::AllocationCounter allocation_counter;
    LockCounter lock_counter;
    plugin->reset();
    EXPECT_EQ(allocation_counter.allocations(), 0u);
    EXPECT_EQ(lock_counter.locks(), 0u);
}

} // namespace
} // namespace plugin_test
