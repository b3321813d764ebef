// The Exciter and Modulation pages and the network view in the real embedded window under
// Xvfb, worked with pointer events from the X server. Where to click is read from a headless
// frame of the same editor in the same state.
#include "editor/memory_slots.h"
#include "editor_fixture.h"
#include "framework/gui/view.h"

#include <gtest/gtest.h>

#include <string_view>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

namespace {

namespace ed = quorvin::editor;

class PagesInAWindow : public ::testing::Test {
protected:
    void SetUp() override {
        display = test_support::open_display();
        if (!display) GTEST_SKIP() << "no X display";
        parent = test_support::map_parent_window(display, 900, 580);
        view = fw::gui::EditorView::open(*f.editor, {fw::gui::WindowApi::X11, parent}, setter);
        ASSERT_TRUE(view);
        child = ::Window(view->native_handle());
        ticks(3);
    }
    void TearDown() override {
        view.reset();
        test_support::close_parent_window(display, parent);
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            XSync(display, False);
            view->on_fd_ready();
            view->on_timer();
        }
    }
    void send(int type, fw::gui::Vec2 at) {
        XEvent e = fw::gui::x11_host::pointer_event(display, child, type, int(at.x), int(at.y),
                                                    Button1, 0);
        fw::gui::x11_host::send_event(display, e);
        ticks(1);
    }
    void click(fw::gui::Vec2 at) {
        send(MotionNotify, at);
        send(ButtonPress, at);
        send(ButtonRelease, at);
        ticks(2); // a list opened by the click shows a frame later
    }
    // Where `text` stands in a headless frame of the same editor, on `tab` with the same
    // menus open: the real window lays out the same.
    fw::gui::Vec2 place(uint8_t tab, std::string_view text, std::string_view open_first = {}) {
        auto h = f.open();
        h->run_frame();
        ed::slots::selected_tab.set(h->context().memory(), tab);
        h->run_frames(2);
        if (!open_first.empty()) {
            const auto menu = find(*h, open_first);
            h->click(menu.x, menu.y);
            h->run_frames(2);
        }
        return find(*h, text);
    }
    static fw::gui::Vec2 find(fw::gui::Harness& h, std::string_view text) {
        for (const auto& run : h.texts())
            if (run.text == text && run.bounds.min.y < 552.0f) return run.bounds.center();
        // Neighbouring tabs of one colour read back as one run of monospace text.
        for (const auto& run : h.texts()) {
            const std::size_t at = run.text.find(text);
            if (at == std::string::npos || run.bounds.min.y >= 552.0f) continue;
            const float advance = run.bounds.width() / float(run.text.size());
            return {run.bounds.min.x + (float(at) + float(text.size()) * 0.5f) * advance,
                    run.bounds.center().y};
        }
        ADD_FAILURE() << "no " << text;
        return {};
    }
    fw::gui::Memory& memory() { return view->session().context().memory(); }

    EditorFixture f;
    Display* display = nullptr;
    ::Window parent = 0;
    ::Window child = 0;
    fw::gui::RecordingSetter setter;
    std::unique_ptr<fw::gui::EditorView> view;
};

TEST_F(PagesInAWindow, TheExciterTabAndItsSourceMenu) {
    click(place(0, "EXCITER"));
    EXPECT_EQ(ed::slots::selected_tab.get_or(memory(), 0), 1);
    const fw::gui::Vec2 menu = place(1, "Off");
    const fw::gui::Vec2 osc = place(1, "Osc", "Off");
    click(menu);
    click(osc);
    EXPECT_EQ(f.params->exciter.exc_source.index(), 3);
    ASSERT_FALSE(setter.calls.empty());
    EXPECT_EQ(setter.calls.back().normalized, 1.0);
}

TEST_F(PagesInAWindow, TheModulationSyncBox) {
    click(place(0, "MODULATION"));
    EXPECT_EQ(ed::slots::selected_tab.get_or(memory(), 0), 2);
    const fw::gui::Vec2 sync = place(2, "Sync");
    click({sync.x, sync.y + 16.0f}); // the box under its label
    EXPECT_TRUE(f.params->modulation.mod_sync.value());
}

TEST_F(PagesInAWindow, TheInfoPanelTitleCyclesItsView) {
    click(place(0, "\u00AB DELAY TIMES \u00BB"));
    EXPECT_EQ(ed::slots::info_panel_mode.get_or(memory(), 0), 1);
    ticks(1);
    click(place(0, "\u00AB DELAY TIMES \u00BB")); // the same place, now reading FILTERS
    EXPECT_EQ(ed::slots::info_panel_mode.get_or(memory(), 0), 2);
}

} // namespace
