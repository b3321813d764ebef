// The X11 view puts a frame on screen only when it shows something new, or when the window was
// exposed or input arrived (under Xvfb, see CMakeLists.txt).
#include "framework/gui/testing/harness.h"
#include "framework/gui/view.h"
#include "test_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

namespace fw::gui {
namespace {

class X11PresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = test_support::open_display();
        if (!display) GTEST_SKIP() << "no X display";
        parent = test_support::map_parent_window(display, 400, 300);
        editor = make_test_editor(
            [this](Context&, ParamSetter&) { in_window([&] { ImGui::Text("count %d", shown); }); });
        view = EditorView::open(*editor, {WindowApi::X11, parent}, setter);
        ASSERT_TRUE(view);
        child = ::Window(view->native_handle());
        for (int i = 0; i < 5; ++i)
            tick(); // the first frames settle (windows size themselves)
    }
    void TearDown() override {
        view.reset();
        test_support::close_parent_window(display, parent);
    }
    void tick() {
        XSync(display, False);
        view->on_fd_ready();
        view->on_timer();
    }

    Display* display = nullptr;
    ::Window parent = 0;
    ::Window child = 0;
    int shown = 0;
    RecordingSetter setter;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<EditorView> view;
};

TEST_F(X11PresentTest, AnUnchangedFrameIsNotPresentedAgain) {
    const uint64_t settled = view->presented_frames();
    EXPECT_GE(settled, 1u);
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(view->presented_frames(), settled);

    shown = 1; // something on screen changes
    tick();
    EXPECT_EQ(view->presented_frames(), settled + 1);
    tick();
    EXPECT_EQ(view->presented_frames(), settled + 1);
}

TEST_F(X11PresentTest, AnExposeOrInputPresentsTheSameFrameAgain) {
    const uint64_t settled = view->presented_frames();
    XClearArea(display, child, 0, 0, 0, 0, True); // the server asks us to repaint
    tick();
    EXPECT_EQ(view->presented_frames(), settled + 1);
    tick();
    EXPECT_EQ(view->presented_frames(), settled + 1);

    // The window mapped again after a hide.
    view->set_visible(false);
    view->set_visible(true);
    tick();
    EXPECT_EQ(view->presented_frames(), settled + 2);

    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = child;
    motion.xmotion.x = 390; // over nothing that reacts
    motion.xmotion.y = 290;
    motion.xmotion.same_screen = True;
    XSendEvent(display, child, False, PointerMotionMask, &motion);
    tick();
    EXPECT_EQ(view->presented_frames(), settled + 3);
    tick();
    EXPECT_EQ(view->presented_frames(), settled + 3);
}

} // namespace
} // namespace fw::gui
