// IPlugView with a real window, under Xvfb: attached into the host's window, driven by the run
// loop of the host's frame, removed and attached again.
#include "view_fixture.h"

#include "allocation_counter.h"
#include "run_loop.h"

#include <gtest/gtest.h>

#include <chrono>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

namespace fw::vst3::testing {
namespace {

class ViewX11Test : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        display = test_support::open_test_display();
        if (!display) GTEST_SKIP() << "no X display";
        parent = test_support::map_parent_window(display, 900, 580);
    }
    void TearDown() override { test_support::close_parent_window(display, parent); }

    tresult attach(IPlugView* view) {
        return view->vtbl->attached(view, reinterpret_cast<void*>(parent),
                                    kPlatformTypeX11EmbedWindowID);
    }
    void tick() {
        ASSERT_EQ(frame.timers.size(), 1u);
        ITimerHandler* timer = frame.timers[0].first;
        timer->vtbl->on_timer(timer);
    }

    Display* display = nullptr;
    ::Window parent = 0;
    quorvin::host::RunLoop loop;
    quorvin::host::PlugFrame frame{loop};
};

TEST_F(ViewX11Test, WithoutTheHostsRunLoopTheViewDoesNotAttach) {
    IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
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
    EXPECT_EQ(attach(view), kResultFalse) << "attached already";
    EXPECT_EQ(test_support::xembed_info(display, test_support::first_child(display, parent)),
              test_support::xembed_mapped);
    ASSERT_EQ(loop.timer_count(), 1u);
    EXPECT_EQ(loop.fd_count(), 1u);

    tick();
    tick();
    EXPECT_EQ(plugin.probe->frames, 2);
    // The run loop itself delivers the ticks too.
    loop.run_for(std::chrono::milliseconds(100));
    EXPECT_GE(plugin.probe->frames, 4);

    // The editor's writes set the parameter at once and are reported as whole edits, each
    // performEdit between its beginEdit and endEdit.
    plugin.probe->gain_to_write = 0.75;
    tick();
    EXPECT_DOUBLE_EQ(plugin.gain.normalized(), 0.75);
    using Call = quorvin::host::ComponentHandler::Call;
    const auto& calls = handler.calls;
    ASSERT_GE(calls.size(), 3u);
    ASSERT_EQ(calls.size() % 3, 0u);
    const auto& last = calls[calls.size() - 2];
    EXPECT_EQ(last.call, Call::PerformEdit);
    EXPECT_EQ(last.id, param_hash("gain"));
    EXPECT_DOUBLE_EQ(last.value, 0.75);
    for (size_t i = 0; i < calls.size(); i += 3) {
        EXPECT_EQ(calls[i].call, Call::BeginEdit);
        EXPECT_EQ(calls[i + 1].call, Call::PerformEdit);
        EXPECT_EQ(calls[i + 2].call, Call::EndEdit);
        EXPECT_TRUE(calls[i].id == calls[i + 1].id && calls[i + 1].id == calls[i + 2].id);
    }

    ASSERT_EQ(view->vtbl->removed(view), kResultOk);
    EXPECT_EQ(loop.timer_count(), 0u);
    EXPECT_EQ(loop.fd_count(), 0u);
    EXPECT_FALSE(plugin.state->is_open());
    view->vtbl->set_frame(view, nullptr);
    EXPECT_EQ(release(view), 0u);
}

TEST_F(ViewX11Test, KeysGoToTheViewOnlyWhileATextFieldWantsThem) {
    IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    view->vtbl->set_frame(view, frame.frame());
    ASSERT_EQ(attach(view), kResultOk);
    tick();
    EXPECT_EQ(view->vtbl->on_key_down(view, u'q', 0, 0), kResultFalse);

    plugin.probe->text_field = true;
    for (int i = 0; i < 3; ++i) // the focus request takes effect over a few frames
        tick();
    EXPECT_EQ(view->vtbl->on_key_down(view, u'q', 0, 0), kResultTrue);
    EXPECT_EQ(view->vtbl->on_key_up(view, u'q', 0, 0), kResultTrue);
    tick();
    EXPECT_STREQ(plugin.probe->text, "q");
    EXPECT_EQ(view->vtbl->on_wheel(view, 1.0f), kResultFalse);

    ASSERT_EQ(view->vtbl->removed(view), kResultOk);
    view->vtbl->set_frame(view, nullptr);
    EXPECT_EQ(release(view), 0u);
}

TEST_F(ViewX11Test, ReopeningStartsAFreshContextAndLeaksNothing) {
    if (!test_support::heap_statistics_available()) GTEST_SKIP() << "no heap statistics";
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
    test_support::AllocationCounter counter;
    const std::size_t before = test_support::heap_bytes_in_use();
    for (int i = 0; i < cycles; ++i)
        cycle();
    const std::size_t after = test_support::heap_bytes_in_use();
    EXPECT_EQ(plugin.probe->sessions, 10 + 2 * cycles);
    EXPECT_EQ(counter.allocations(), counter.deallocations()) << "every object of ours is freed";
    // One opening holds megabytes; Mesa and Xlib keep a few kilobytes per connection and context.
    EXPECT_LT(after, before + 2 * cycles * 32 * 1024) << before << " -> " << after;
}

} // namespace
} // namespace fw::vst3::testing
