// The gui extension with a real window, under Xvfb: the host's timer and fd drive the frames,
// and the editor's parameter writes reach the host.
#include "gui_fixture.h"

#include "allocation_counter.h"
#include "gesture_ledger.h"
#include "imgui_allocation_counter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

namespace clap_test {
namespace {

// Each test gets its own X connection and a 900 x 580 parent window mapped as a host would map it.
// Without a display the test is skipped.
class ClapGuiX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        display = test_support::open_display();
        if (!display) GTEST_SKIP() << "no X display";
        parent = test_support::map_parent_window(display, 900, 580);
    }
    void TearDown() override { test_support::close_parent_window(display, parent); }

    // Runs the host's opening sequence of create, set_parent to the parent window, then show, and
    // stops at the first refusal.
    bool open(GuiInstance<EditorGainPlugin>& p) {
        if (!p.gui->create(p.plugin, "x11", false)) return false;
        clap_window_t window{};
        window.api = "x11";
        window.x11 = parent;
        if (!p.gui->set_parent(p.plugin, &window)) return false;
        return p.gui->show(p.plugin);
    }
    // Gives the lowest registered id, or CLAP_INVALID_ID when none is registered.
    clap_id timer_id() const {
        return host.timers.empty() ? CLAP_INVALID_ID : host.timers.begin()->first;
    }
    // Runs one frame the way the host's timer would.
    void tick(GuiInstance<EditorGainPlugin>& p) { p.timer->on_timer(p.plugin, timer_id()); }

    // The host answers the plug-in's flush requests between frames, as hosts do while not
    // processing; what it hears goes into `edits` and the ledger.
    void collect(GuiInstance<EditorGainPlugin>& p) {
        // Flushes only when a request arrived since the last answer. When a new instance starts on
        // a host that outlives earlier ones, flushes_answered must first be set to
        // host.flush_requests.
        if (host.flush_requests == flushes_answered) return;
        flushes_answered = host.flush_requests;
        InputEvents in;
        OutputEvents out;
        // Flushes with an empty input list. Each output edit is then sorted into begin, end or
        // value and added to the ledger under its parameter id.
        p.params->flush(p.plugin, in.get(), out.get());
        for (const OutputEvents::Edit& e : out.edits) {
            using Kind = quorvin::host::GestureLedger::Kind;
            ledger.add(e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? Kind::Begin
                       : e.type == CLAP_EVENT_PARAM_GESTURE_END ? Kind::End
                                                                : Kind::Value,
                       e.param_id);
        }
    }
    // One frame of the host's timer, the host's flush after it, then the frame interval.
    void frame(GuiInstance<EditorGainPlugin>& p, bool wait = true) {
        tick(p);
        collect(p);
        // 15 ms matches the timer period the plug-in registers.
        if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // A press on the probe's knob and a move past the drag threshold: the drag is held.
    void start_drag(GuiInstance<EditorGainPlugin>& p, ::Window editor) {
        // Hover first, then press at the same spot, then move up 10 px with the button held. The
        // frame after the move lets the knob see the drag before tests count on it.
        test_support::send_pointer(display, editor, MotionNotify, 50, 150);
        frame(p, false);
        test_support::send_pointer(display, editor, ButtonPress, 50, 150);
        frame(p, false);
        test_support::send_pointer(display, editor, MotionNotify, 50, 140, true);
        frame(p, false);
        frame(p, false);
    }

    // How many host flush requests collect has already answered.
    int flushes_answered = 0;
    quorvin::host::GestureLedger ledger;

    Display* display = nullptr;
    ::Window parent = 0;
    GuiHost host;
};

TEST_F(ClapGuiX11Test, TheHostTimerAndFdDriveTheWindowUntilDestroy) {
    GuiInstance<EditorGainPlugin> p(host);
    EditorProbe& probe = *p.instance().probe;
    ASSERT_TRUE(open(p));
    EXPECT_TRUE(p.instance().state->is_open());
    ASSERT_EQ(host.timers.size(), 1u);
    // The plug-in asks for a 15 ms timer and one fd watched for reading.
    EXPECT_EQ(host.timers.begin()->second, 15u);
    ASSERT_EQ(host.fds.size(), 1u);
    EXPECT_EQ(host.fds.begin()->second, CLAP_POSIX_FD_READ);
    EXPECT_EQ(probe.sessions, 1);
    // The editor's window, the parent's first child, reports itself as mapped through its XEMBED
    // info.
    EXPECT_EQ(test_support::xembed_info(display, test_support::first_child(display, parent)),
              test_support::xembed_mapped);

    tick(p);
    tick(p);
    EXPECT_EQ(probe.frames, 2);
    // A tick for a timer id that is not the plug-in's, and input on its fd, must draw no frame.
    p.timer->on_timer(p.plugin, timer_id() + 1);                        // somebody else's timer
    p.fd->on_fd(p.plugin, host.fds.begin()->first, CLAP_POSIX_FD_READ); // input only, no frame
    EXPECT_EQ(probe.frames, 2);

    // While hidden, ticks draw nothing; show makes the next tick draw again.
    ASSERT_TRUE(p.gui->hide(p.plugin));
    tick(p);
    EXPECT_EQ(probe.frames, 2) << "a hidden window is not drawn";
    ASSERT_TRUE(p.gui->show(p.plugin));
    tick(p);
    EXPECT_EQ(probe.frames, 3);

    // destroy must unregister the timer and the fd and mark the editor state closed.
    p.gui->destroy(p.plugin);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.fds.empty());
    EXPECT_FALSE(p.instance().state->is_open());
}

TEST_F(ClapGuiX11Test, EditorWritesReachTheParameterAtOnceAndTheHostAtItsFlush) {
    GuiInstance<EditorGainPlugin> p(host);
    ASSERT_TRUE(open(p));
    // The write reaches the parameter within the same frame and raises one flush request. The host
    // hears the value only when it flushes.
    p.instance().probe->gain_to_write = 0.25;
    tick(p);
    EXPECT_DOUBLE_EQ(p.instance().params()->gain.normalized(), 0.25);
    EXPECT_EQ(host.flush_requests, 1);

    InputEvents in;
    OutputEvents out;
    p.params->flush(p.plugin, in.get(), out.get());
    const auto& values = out.values;
    ASSERT_EQ(values.size(), 1u);
    // The event's param_id is the hash of the map key "gain".
    EXPECT_EQ(values[0].param_id, fw::param_hash("gain"));
    EXPECT_DOUBLE_EQ(values[0].value, 0.25);
    p.gui->destroy(p.plugin);
}

TEST_F(ClapGuiX11Test, ADragHeldForASecondIsOneGestureWithAValuePerFrame) {
    GuiInstance<EditorGainPlugin> p(host);
    EditorProbe& probe = *p.instance().probe;
    probe.knob = true;
    ASSERT_TRUE(open(p));
    const ::Window editor = test_support::first_child(display, parent);
    const clap_id gain = fw::param_hash("gain");
    // One frame before the drag, so the window has been drawn once under the pointer.
    frame(p);
    start_drag(p, editor);
    // Up 80 px over the first 40 frames, then the pointer stands still, the button held, for
    // the rest of a second.
    for (int i = 1; i <= 67; ++i) {
        if (i <= 40)
            test_support::send_pointer(display, editor, MotionNotify, 50, 140 - 2 * i, true);
        frame(p);
        // Checked on every frame: the gesture must stay open while the pointer stands still with
        // the button held.
        EXPECT_EQ(ledger.counts(gain).ends, 0) << "the held drag's gesture ended at frame " << i;
    }
    test_support::send_pointer(display, editor, ButtonRelease, 50, 60);
    for (int i = 0; i < 10; ++i) // 150 ms: the sets have stopped
        frame(p);

    const quorvin::host::GestureLedger::Counts counts = ledger.counts(gain);
    EXPECT_EQ(counts.begins, 1);
    EXPECT_EQ(counts.ends, 1);
    // The knob sets the gain at least once per held frame, and each frame that set it must show up
    // as exactly one value at the host.
    EXPECT_GE(probe.knob_sets, 67);
    EXPECT_EQ(counts.values, probe.knob_sets) << "one value per frame that set it";
    EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
    EXPECT_GT(p.instance().params()->gain.normalized(), 0.8) << "the knob went up";
    p.gui->destroy(p.plugin);
}

TEST_F(ClapGuiX11Test, HidingOrClosingTheWindowEndsAHeldDragsGesture) {
    // Three ways a host can end the editor in the middle of a drag; each must close the open
    // gesture exactly once.
    struct Teardown {
        const char* name;
        void (*run)(const clap_plugin_t*, const clap_plugin_gui_t*);
    } teardowns[] = {
        {"hidden",
         [](const clap_plugin_t* plugin, const clap_plugin_gui_t* gui) { gui->hide(plugin); }},
        {"hidden, then closed",
         [](const clap_plugin_t* plugin, const clap_plugin_gui_t* gui) {
             gui->hide(plugin);
             gui->destroy(plugin);
         }},
        {"closed while shown",
         [](const clap_plugin_t* plugin, const clap_plugin_gui_t* gui) { gui->destroy(plugin); }},
    };
    const clap_id gain = fw::param_hash("gain");
    for (const Teardown& teardown : teardowns) {
        // The ledger and the answered-flush count restart for every case, because the host
        // outlives each instance.
        ledger.clear();
        GuiInstance<EditorGainPlugin> p(host);
        flushes_answered = host.flush_requests;
        p.instance().probe->knob = true;
        ASSERT_TRUE(open(p));
        start_drag(p, test_support::first_child(display, parent));
        ASSERT_EQ(ledger.open().count(gain), 1u) << teardown.name;
        teardown.run(p.plugin, p.gui);
        // The host flushes only after the teardown, so hide or destroy itself must leave the
        // gesture's end waiting for that flush.
        collect(p);
        EXPECT_TRUE(ledger.open().empty()) << teardown.name;
        EXPECT_TRUE(ledger.faults().empty()) << teardown.name;
        EXPECT_EQ(ledger.counts(gain).ends, 1) << teardown.name;
        // Closes the gui that the hide-only case leaves; in the other cases this is a second
        // destroy.
        p.gui->destroy(p.plugin);
    }
}

TEST_F(ClapGuiX11Test, AHeldDragsGestureEndsWhenTheHostHidesItsOwnWindow) {
    GuiInstance<EditorGainPlugin> p(host);
    EditorProbe& probe = *p.instance().probe;
    probe.knob = true;
    ASSERT_TRUE(open(p));
    const clap_id gain = fw::param_hash("gain");
    start_drag(p, test_support::first_child(display, parent));
    ASSERT_EQ(ledger.open().count(gain), 1u);

    // The host closes its window by unmapping it, and tells the plug-in nothing.
    XUnmapWindow(display, parent);
    // XSync makes sure the unmap has reached the server before the frames that follow.
    XSync(display, False);
    const int sets = probe.knob_sets;
    for (int i = 0; i < 10; ++i) // 150 ms
        frame(p);
    // Nothing told the plug-in of the unmap, so the editor must notice it on its own, stop setting
    // and end the gesture.
    EXPECT_EQ(probe.knob_sets, sets) << "a hidden editor sets nothing";
    EXPECT_TRUE(ledger.open().empty()) << "the drag's gesture ended";
    EXPECT_EQ(ledger.counts(gain).ends, 1);
    EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
    p.gui->destroy(p.plugin);
}

TEST_F(ClapGuiX11Test, DestroyingThePlugInWithItsEditorOpenAsksTheHostForNothing) {
    auto p = std::make_unique<GuiInstance<EditorGainPlugin>>(host);
    p->instance().probe->knob = true;
    ASSERT_TRUE(open(*p));
    start_drag(*p, test_support::first_child(display, parent));
    const int requests = host.flush_requests;
    // Destroying with a drag open must raise no flush request, yet it must still unregister the
    // timer.
    p.reset(); // the host may not flush a plug-in it is destroying
    EXPECT_EQ(host.flush_requests, requests);
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(ClapGuiX11Test, ReopeningStartsAFreshContextAndLeaksNothing) {
    if (!test_support::heap_statistics_available()) GTEST_SKIP() << "no heap statistics";
    GuiInstance<EditorGainPlugin> p(host);
    EditorProbe& probe = *p.instance().probe;
    const auto cycle = [&] {
        ASSERT_TRUE(open(p));
        tick(p);
        tick(p);
        p.gui->destroy(p.plugin);
        ASSERT_TRUE(host.timers.empty());
        ASSERT_TRUE(host.fds.empty());
    };
    for (int i = 0; i < 5; ++i)
        cycle(); // GL driver and font caches settle
    EXPECT_EQ(probe.sessions, 5);
    constexpr int cycles = 30;
    test_support::AllocationCounter counter;
    // The counters start here, so they cover only the measured cycles.
    const test_support::ImGuiAllocationCounter imgui_blocks;
    const std::size_t fds_before = test_support::open_fds();
    const std::size_t before = test_support::heap_bytes_in_use();
    for (int i = 0; i < cycles; ++i)
        cycle();
    const std::size_t after = test_support::heap_bytes_in_use();
    EXPECT_EQ(probe.sessions, 5 + cycles);
    // Every cycle must free all it allocates and close its X connection. The heap may grow by at
    // most 32 KiB per cycle, 960 KiB over the 30.
    EXPECT_EQ(counter.allocations(), counter.deallocations()) << "every object of ours is freed";
    EXPECT_EQ(imgui_blocks.live(), 0) << "and every block of the GUI library's";
    EXPECT_EQ(test_support::open_fds(), fds_before) << "every window's X connection is closed";
    // One opening holds megabytes (font atlas, GL objects, the ImGui context); Mesa and Xlib
    // keep a few kilobytes of their own per connection and context.
    EXPECT_LT(after, before + cycles * 32 * 1024) << before << " -> " << after;
}

} // namespace
} // namespace clap_test
