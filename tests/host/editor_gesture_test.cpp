// The real plug-in's editor in a real window of the harness, over CLAP and VST3, under Xvfb: a
// host that records touch automation sees a held drag of the Mix knob as one gesture, closing
// the window mid-drag still ends it, and opening and closing the editor leaves none of our heap
// blocks and no X connection behind.
#include "allocation_counter.h"
#include "gesture_ledger.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Last: it brings Xlib's macros.
#include "host_editor_fixture.h"

namespace {

using namespace quorvin::host;
using std::chrono::milliseconds;

// Where the Mix knob sits in the editor's window.
constexpr int mix_x = 72;
constexpr int mix_y = 152;

struct Standard {
    const char* name;
    const char* path;
};
constexpr std::array<Standard, 2> standards{
    {{"CLAP", QUORVIN_CLAP_FILE}, {"VST3", QUORVIN_VST3_BUNDLE}}};

class EditorGestureTest : public host_test::HostEditorTest {
protected:
    std::unique_ptr<PluginInstance> create(const Standard& standard) {
        std::string error;
        module = open_module(standard.path, error);
        EXPECT_NE(module, nullptr) << standard.path << ": " << error;
        if (!module) return nullptr;
        const auto listings = module->list();
        if (listings.empty()) return nullptr;
        auto instance = module->create(listings.front().id);
        if (instance)
            for (const ParamInfo& info : instance->params())
                if (info.name == "Mix") mix = info.id;
        return instance;
    }

    // One frame interval of the host, what the plug-in reported going into the ledger.
    void host_step(PluginInstance& instance, bool active, milliseconds time = milliseconds(15)) {
        for (const ReportedEdit& edit : frame_interval(instance, active, time))
            ledger.add(edit.kind, edit.id);
    }

    // A press on the Mix knob and a move past the drag threshold: the drag is held.
    void start_drag(PluginInstance& instance, bool active) {
        pointer(MotionNotify, mix_x, mix_y);
        host_step(instance, active);
        pointer(ButtonPress, mix_x, mix_y);
        host_step(instance, active);
        pointer(MotionNotify, mix_x, mix_y - 10, Button1, Button1Mask);
        host_step(instance, active);
        host_step(instance, active);
    }

    // Runs `body` for each standard, idle and processing, on a fresh instance with its editor
    // open and the ledger cleared; a fatal failure in one case ends the test.
    template <class Body>
    void each_open_editor(Body&& body) {
        for (const Standard& standard : standards)
            for (const bool active : {false, true}) {
                SCOPED_TRACE(std::string(standard.name) + (active ? ", processing" : ", idle"));
                ledger.clear();
                auto instance = create(standard);
                ASSERT_NE(instance, nullptr);
                if (active) {
                    ASSERT_TRUE(instance->activate(48000.0, 256));
                }
                auto editor = open_editor(*instance);
                ASSERT_NE(editor, nullptr);
                body(*instance, editor, active);
                if (HasFatalFailure()) return;
            }
    }

    std::unique_ptr<PluginModule> module;
    uint32_t mix = 0;
    GestureLedger ledger;
};

TEST_F(EditorGestureTest, AHeldDragOfTheMixKnobIsOneGestureForTheHost) {
    each_open_editor(
        [&](PluginInstance& instance, std::unique_ptr<EditorWindow>& editor, bool active) {
            const double mix_before = instance.param_value(mix).value_or(-1.0);
            start_drag(instance, active);
            // Up 80 px over the first 40 frames, then held still for the rest of a second.
            for (int i = 1; i <= 67; ++i) {
                if (i <= 40) pointer(MotionNotify, mix_x, mix_y - 10 - 2 * i, Button1, Button1Mask);
                host_step(instance, active);
                ASSERT_EQ(ledger.counts(mix).ends, 0) << "ended while held, at frame " << i;
            }
            pointer(ButtonRelease, mix_x, mix_y - 90, Button1, Button1Mask);
            for (int i = 0; i < 15; ++i)
                host_step(instance, active);

            const GestureLedger::Counts counts = ledger.counts(mix);
            EXPECT_EQ(counts.begins, 1);
            EXPECT_EQ(counts.ends, 1);
            EXPECT_GE(counts.values, 40) << "a value for (nearly) every frame of the drag";
            EXPECT_TRUE(ledger.open().empty());
            EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
            EXPECT_GT(instance.param_value(mix).value_or(-1.0), mix_before) << "Mix went up";
            editor.reset();
        });
}

TEST_F(EditorGestureTest, ClosingTheEditorMidDragEndsTheGesture) {
    each_open_editor(
        [&](PluginInstance& instance, std::unique_ptr<EditorWindow>& editor, bool active) {
            start_drag(instance, active);
            ASSERT_EQ(ledger.open().count(mix), 1u);
            editor.reset(); // the button still held
            host_step(instance, active, milliseconds(0));
            EXPECT_TRUE(ledger.open().empty());
            EXPECT_EQ(ledger.counts(mix).ends, 1);
            EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
        });
}

TEST_F(EditorGestureTest, ReopeningTheEditorLeavesNoBlockOfOursAndNoXConnection) {
    if (!test_support::heap_statistics_available()) GTEST_SKIP() << "no heap statistics";
    for (const Standard& standard : standards) {
        SCOPED_TRACE(standard.name);
        auto instance = create(standard);
        ASSERT_NE(instance, nullptr);
        const auto cycle = [&] {
            auto editor = open_editor(*instance);
            ASSERT_NE(editor, nullptr);
            editor.reset();
            ASSERT_EQ(loop.timer_count() + loop.fd_count(), 0u);
        };
        for (int i = 0; i < 5; ++i)
            cycle(); // GL driver and font caches settle
        constexpr int cycles = 20;
        const std::size_t fds_before = test_support::open_fds();
        test_support::AllocationCounter counter;
        const std::size_t before = test_support::heap_bytes_in_use();
        for (int i = 0; i < cycles; ++i)
            cycle();
        const std::size_t after = test_support::heap_bytes_in_use();
        EXPECT_EQ(counter.allocations(), counter.deallocations())
            << "every object of ours is freed";
        EXPECT_EQ(test_support::open_fds(), fds_before) << "every window's X connection is closed";
        // The GUI library's blocks inside the plug-in come from malloc and show only here; Mesa
        // and Xlib keep a few kilobytes of their own across connections and contexts.
        EXPECT_LT(after, before + cycles * 32 * 1024) << before << " -> " << after;
        std::printf("%s: %d openings, heap %+ld bytes (%+ld per opening), %zu objects of ours "
                    "made and freed\n",
                    standard.name, cycles, long(after) - long(before),
                    (long(after) - long(before)) / cycles, counter.allocations());
    }
}

} // namespace
