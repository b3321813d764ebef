// IPlugView with a real window, under Xvfb: attached into the host's window, driven by the run
// loop of the host's frame, removed and attached again.
#include "view_fixture.h"

#include "allocation_counter.h"
#include "gesture_ledger.h"
#include "imgui_allocation_counter.h"
#include "run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

namespace fw::vst3::testing {
namespace {

// Adds a real X display and a mapped parent window to the view fixture, plus a host run loop and
// plug frame that the view registers with.
class ViewX11Test : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        display = test_support::open_display();
        // GTEST_SKIP in SetUp skips the test body, but TearDown still runs, so close_parent_window
        // is called with a null display here.
        if (!display) GTEST_SKIP() << "no X display";
        // The parent is sized to the view's fixed 900 x 580.
        parent = test_support::map_parent_window(display, 900, 580);
    }
    void TearDown() override { test_support::close_parent_window(display, parent); }

    // The X window id is passed as the parent pointer, as the X11 embed type requires.
    tresult attach(IPlugView* view) {
        return view->vtbl->attached(view, reinterpret_cast<void*>(parent),
                                    kPlatformTypeX11EmbedWindowID);
    }
    // Calls the view's single registered timer directly, which gives one frame without waiting on
    // the run loop. The assert fails if the view has registered no timer or more than one.
    void tick() {
        ASSERT_EQ(frame.timers.size(), 1u);
        ITimerHandler* timer = frame.timers[0].first;
        timer->vtbl->on_timer(timer);
    }
    // The 15 ms sleep lets real time pass between frames, so time-based endings inside the view
    // see a clock that moves as it would in a host.
    void tick_and_wait(bool wait = true) {
        tick();
        if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // A view of the probe with its knob, attached and drawn once.
    IPlugView* open_knob() {
        // The knob flag must be set before create_view for this view to draw it.
        plugin.probe->knob = true;
        IPlugView* view = create_view();
        // set_frame has to come before attach, because without the frame's run loop attach
        // refuses.
        view->vtbl->set_frame(view, frame.frame());
        EXPECT_EQ(attach(view), kResultOk);
        tick();
        return view;
    }
    // A press on the probe's knob and a move past the drag threshold: the drag is held.
    void start_drag(::Window editor) {
        // Hovering first, so the press lands on a hovered knob, then pressing and moving 10 px up.
        // The extra true argument is the one every move made while pressed carries. The two last
        // ticks let the drag take hold.
        test_support::send_pointer(display, editor, MotionNotify, 50, 150);
        tick();
        test_support::send_pointer(display, editor, ButtonPress, 50, 150);
        tick();
        test_support::send_pointer(display, editor, MotionNotify, 50, 140, true);
        tick();
        tick();
    }
    // What the host heard so far, as gestures.
    quorvin::host::GestureLedger ledger() const {
        using Call = quorvin::host::ComponentHandler::Call;
        using Kind = quorvin::host::GestureLedger::Kind;
        // Restart calls are not gestures and are skipped. BeginEdit maps to Begin, EndEdit to End,
        // and every other call is counted as a Value.
        quorvin::host::GestureLedger ledger;
        for (const auto& c : handler.calls)
            if (c.call != Call::Restart)
                ledger.add(c.call == Call::BeginEdit ? Kind::Begin
                           : c.call == Call::EndEdit ? Kind::End
                                                     : Kind::Value,
                           c.id);
        return ledger;
    }

    Display* display = nullptr;
    ::Window parent = 0;
    // frame is built on loop. tick reads frame.timers, while timer_count and fd_count read what
    // the view registered with loop.
    quorvin::host::RunLoop loop;
    quorvin::host::PlugFrame frame{loop};
};

TEST_F(ViewX11Test, WithoutTheHostsRunLoopTheViewDoesNotAttach) {
    IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    // No set_frame was called, so the view has no run loop to take ticks from and refuses to
    // attach.
    EXPECT_EQ(attach(view), kResultFalse) << "nothing would drive its frames";
    EXPECT_FALSE(plugin.state->is_open());
    EXPECT_EQ(release(view), 0u);
}

TEST_F(ViewX11Test, TheRunLoopDrivesTheViewUntilItIsRemoved) {
    IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->vtbl->set_frame(view, frame.frame()), kResultOk);
    ASSERT_EQ(attach(view), kResultOk);
    EXPECT_TRUE(plugin.state->is_open());
    // A second attach while attached is refused.
    EXPECT_EQ(attach(view), kResultFalse) << "attached already";
    EXPECT_EQ(test_support::xembed_info(display, test_support::first_child(display, parent)),
              test_support::xembed_mapped);
    // Attaching registers one timer and one file descriptor, and removed must unregister both.
    ASSERT_EQ(loop.timer_count(), 1u);
    EXPECT_EQ(loop.fd_count(), 1u);

    tick();
    tick();
    // Two manual ticks give exactly two frames.
    EXPECT_EQ(plugin.probe->frames, 2);
    // The run loop itself delivers the ticks too.
    loop.run_for(std::chrono::milliseconds(100));
    EXPECT_GE(plugin.probe->frames, 4);

    // The editor's writes set the parameter at once and reach the host inside a gesture, which
    // the timer ends once the sets have stopped.
    plugin.probe->gain_to_write = 0.75;
    tick();
    EXPECT_DOUBLE_EQ(plugin.gain.normalized(), 0.75);
    using Call = quorvin::host::ComponentHandler::Call;
    const auto& calls = handler.calls;
    // Right after the write there is a BeginEdit and a PerformEdit but no EndEdit, because the
    // gesture stays open until the sets stop.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call, Call::BeginEdit);
    EXPECT_EQ(calls[1].call, Call::PerformEdit);
    EXPECT_EQ(calls[1].id, param_hash("gain"));
    EXPECT_DOUBLE_EQ(calls[1].value, 0.75);
    // After 200 ms with no further sets, the timer has closed the gesture.
    loop.run_for(std::chrono::milliseconds(200));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].call, Call::EndEdit);
    EXPECT_EQ(calls[2].id, param_hash("gain"));

    ASSERT_EQ(view->vtbl->removed(view), kResultOk);
    EXPECT_EQ(loop.timer_count(), 0u);
    EXPECT_EQ(loop.fd_count(), 0u);
    EXPECT_FALSE(plugin.state->is_open());
    // The frame is cleared before the last release, the order in which the other tests here also
    // tear down.
    view->vtbl->set_frame(view, nullptr);
    EXPECT_EQ(release(view), 0u);
}

TEST_F(ViewX11Test, KeysGoToTheViewOnlyWhileATextFieldWantsThem) {
    IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    view->vtbl->set_frame(view, frame.frame());
    ASSERT_EQ(attach(view), kResultOk);
    tick();
    // With no text field wanting input, keys are handed back to the host.
    EXPECT_EQ(view->vtbl->on_key_down(view, u'q', 0, 0), kResultFalse);

    plugin.probe->text_field = true;
    for (int i = 0; i < 3; ++i) // the focus request takes effect over a few frames
        tick();
    // After the focus request has settled, both key down and key up are taken by the view.
    EXPECT_EQ(view->vtbl->on_key_down(view, u'q', 0, 0), kResultTrue);
    EXPECT_EQ(view->vtbl->on_key_up(view, u'q', 0, 0), kResultTrue);
    // One more frame is needed for the key to reach the text field.
    tick();
    EXPECT_STREQ(plugin.probe->text, "q");
    // The wheel still goes to the host, even with a text field focused.
    EXPECT_EQ(view->vtbl->on_wheel(view, 1.0f), kResultFalse);

    ASSERT_EQ(view->vtbl->removed(view), kResultOk);
    view->vtbl->set_frame(view, nullptr);
    EXPECT_EQ(release(view), 0u);
}

TEST_F(ViewX11Test, ADragHeldForASecondIsOneGestureWithAPerformEditPerFrame) {
    IPlugView* view = open_knob();
    // The editor's window is the parent's first child, and pointer events are sent to it.
    const ::Window editor = test_support::first_child(display, parent);
    const ParamID gain = param_hash("gain");
    start_drag(editor);
    // Up 80 px over the first 40 frames, then the pointer stands still, the button held, for
    // the rest of a second.
    for (int i = 1; i <= 67; ++i) {
        if (i <= 40)
            test_support::send_pointer(display, editor, MotionNotify, 50, 140 - 2 * i, true);
        tick_and_wait();
        // Even with the pointer still, no EndEdit may arrive while the button is held.
        EXPECT_EQ(ledger().counts(gain).ends, 0) << "the held drag's gesture ended at frame " << i;
    }
    // The release is at the drag's last position, y 60.
    test_support::send_pointer(display, editor, ButtonRelease, 50, 60);
    for (int i = 0; i < 10; ++i) // 150 ms: the sets have stopped
        tick_and_wait();

    const quorvin::host::GestureLedger heard = ledger();
    const quorvin::host::GestureLedger::Counts counts = heard.counts(gain);
    EXPECT_EQ(counts.begins, 1);
    EXPECT_EQ(counts.ends, 1);
    // At least one knob set per frame of the drag.
    EXPECT_GE(plugin.probe->knob_sets, 67);
    EXPECT_EQ(counts.values, plugin.probe->knob_sets) << "one performEdit per frame that set it";
    // The streamed message is only evaluated when the expectation fails, so front() is only called
    // on a non-empty list.
    EXPECT_TRUE(heard.faults().empty()) << heard.faults().front();
    EXPECT_GT(plugin.gain.normalized(), 0.8) << "the knob went up";
    view->vtbl->removed(view);
    view->vtbl->set_frame(view, nullptr);
    EXPECT_EQ(release(view), 0u);
}

TEST_F(ViewX11Test, EveryTeardownEndsAHeldDragsGesture) {
    struct Teardown {
        const char* name;
        void (*run)(IPlugView*, IEditController*);
    } teardowns[] = {
        {"removed, then released",
         [](IPlugView* view, IEditController*) {
             view->vtbl->removed(view);
             view->vtbl->set_frame(view, nullptr);
             release(view);
         }},
        {"the handler dropped while attached, then the view removed",
         [](IPlugView* view, IEditController* controller) {
             controller->vtbl->set_component_handler(controller, nullptr);
             view->vtbl->removed(view);
             view->vtbl->set_frame(view, nullptr);
             release(view);
         }},
        {"the controller terminated while attached, then the view removed",
         [](IPlugView* view, IEditController* controller) {
             controller->vtbl->base.terminate(controller);
             view->vtbl->removed(view);
             view->vtbl->set_frame(view, nullptr);
             release(view);
         }},
    };
    const ParamID gain = param_hash("gain");
    // Each round clears the recorded calls and installs the handler again, because two of the
    // teardowns drop it or terminate the controller.
    for (const Teardown& teardown : teardowns) {
        handler.calls.clear();
        controller->vtbl->set_component_handler(controller, handler.handler());
        IPlugView* view = open_knob();
        start_drag(test_support::first_child(display, parent));
        // start_drag must leave exactly one open gesture on gain before the teardown runs.
        ASSERT_EQ(ledger().open().count(gain), 1u) << teardown.name;
        teardown.run(view, controller);
        const quorvin::host::GestureLedger heard = ledger();
        EXPECT_TRUE(heard.open().empty()) << teardown.name;
        EXPECT_TRUE(heard.faults().empty()) << teardown.name;
        EXPECT_EQ(heard.counts(gain).ends, 1) << teardown.name;
        // Every teardown path must also leave the run loop with no timers and no descriptors.
        EXPECT_EQ(loop.timer_count() + loop.fd_count(), 0u) << teardown.name;
    }
}

TEST_F(ViewX11Test, ReopeningStartsAFreshContextAndLeaksNothing) {
    if (!test_support::heap_statistics_available()) GTEST_SKIP() << "no heap statistics";
    // Each cycle attaches the same view twice, which opens two GUI sessions. Five warm-up cycles
    // therefore give 10, and 20 more cycles give 50.
    const auto cycle = [&] {
        IPlugView* view = create_view();
        ASSERT_NE(view, nullptr);
        view->vtbl->set_frame(view, frame.frame());
        ASSERT_EQ(attach(view), kResultOk);
        tick();
        tick();
        ASSERT_EQ(view->vtbl->removed(view), kResultOk);
        // The same view attached again, as hosts do when they reopen a window.
        ASSERT_EQ(attach(view), kResultOk);
        tick();
        ASSERT_EQ(view->vtbl->removed(view), kResultOk);
        view->vtbl->set_frame(view, nullptr);
        ASSERT_EQ(release(view), 0u);
        ASSERT_EQ(loop.timer_count() + loop.fd_count(), 0u);
    };
    for (int i = 0; i < 5; ++i)
        cycle(); // GL driver and font caches settle
    EXPECT_EQ(plugin.probe->sessions, 10);
    constexpr int cycles = 20;
    // The counters and baselines are taken after the warm-up, so caches filled once are not
    // counted as leaks.
    test_support::AllocationCounter counter;
    const test_support::ImGuiAllocationCounter imgui_blocks;
    const std::size_t fds_before = test_support::open_fds();
    const std::size_t before = test_support::heap_bytes_in_use();
    for (int i = 0; i < cycles; ++i)
        cycle();
    const std::size_t after = test_support::heap_bytes_in_use();
    EXPECT_EQ(plugin.probe->sessions, 10 + 2 * cycles);
    EXPECT_EQ(counter.allocations(), counter.deallocations()) << "every object of ours is freed";
    EXPECT_EQ(imgui_blocks.live(), 0) << "and every block of the GUI library's";
    EXPECT_EQ(test_support::open_fds(), fds_before) << "every window's X connection is closed";
    // One opening holds megabytes; Mesa and Xlib keep a few kilobytes per connection and context.
    EXPECT_LT(after, before + 2 * cycles * 32 * 1024) << before << " -> " << after;
}

} // namespace
} // namespace fw::vst3::testing
