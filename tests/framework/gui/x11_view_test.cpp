// The X11 child window with its GL context, run under Xvfb (see CMakeLists.txt).
#include "allocation_counter.h"
#include "framework/gui/testing/harness.h"
#include "framework/gui/view.h"
#include "test_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

namespace fw::gui {
namespace {

// Counters and a text buffer that the frame callback set up in SetUp updates on each frame; tests
// read the counts afterwards and set want_text_field to make the callback take keyboard focus.
struct Probe {
    int frames = 0;
    int clicks = 0;
    bool want_text_field = false;
    char text[16] = {};
};

// Each test gets a fresh display connection, a mapped 320x200 parent window in the host's place,
// and an editor whose frame callback feeds the Probe; each test opens the view itself through
// open(), so a test can also try bad parents.
class X11ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = test_support::open_display();
        // Without a reachable X server the test is skipped rather than failed.
        if (!display) GTEST_SKIP() << "no X display";
        parent = test_support::map_parent_window(display, 320, 200);
        editor = make_test_editor([this](Context&, ParamSetter&) {
            ++probe.frames;
            // IsMouseClicked is true only in the frame the press arrives in, so this counts
            // presses, not frames in which the button is held.
            probe.clicks += ImGui::IsMouseClicked(ImGuiMouseButton_Left);
            in_window([&] {
                // Focusing the field before InputText makes it the active text field, and an
                // active field is what makes the view start selecting key events.
                if (probe.want_text_field) ImGui::SetKeyboardFocusHere();
                ImGui::InputText("##field", probe.text, sizeof probe.text);
            });
        });
    }
    void TearDown() override { test_support::close_parent_window(display, parent); }

    std::unique_ptr<EditorView> open() {
        return EditorView::open(*editor, {WindowApi::X11, parent}, setter);
    }

    void send_button(::Window to, int type, int x, int y) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.window = to;
        e.xbutton.button = Button1;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.same_screen = True;
        // With propagate False, the event goes only to clients that selected this mask on the
        // child, so it reaches the view only if the view selected button events itself.
        XSendEvent(display, to, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &e);
        // XSync makes the server handle the sent events before the test asks the view to read its
        // connection.
        XSync(display, False);
    }

    long all_event_masks(::Window w) {
        XWindowAttributes attrs{};
        XGetWindowAttributes(display, w, &attrs);
        // all_event_masks is the union over every client, so it shows the masks the view's own
        // connection selected, not just this test's.
        return attrs.all_event_masks;
    }

    Display* display = nullptr;
    ::Window parent = 0;
    Probe probe;
    RecordingSetter setter;
    std::unique_ptr<Editor> editor;
};

TEST_F(X11ViewTest, OpensAChildOfTheHostWindowAndRunsFramesOnTheHostTimer) {
    auto view = open();
    ASSERT_TRUE(view);
    EXPECT_TRUE(editor->state()->is_open());
    EXPECT_TRUE(view->wants_host_timer());
    EXPECT_GE(view->event_fd(), 0);

    ::Window root = 0, found_parent = 0, *children = nullptr;
    unsigned count = 0;
    // XQueryTree reports the child's real parent, which shows the view created its window inside
    // the host's window.
    XQueryTree(display, ::Window(view->native_handle()), &root, &found_parent, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(found_parent, parent);
    XWindowAttributes attrs{};
    XGetWindowAttributes(display, ::Window(view->native_handle()), &attrs);
    EXPECT_EQ(attrs.width, 400); // the editor's own size, not the parent's
    EXPECT_EQ(attrs.height, 300);

    // Each on_timer call renders exactly one frame, so three calls give three frames.
    for (int i = 0; i < 3; ++i)
        view->on_timer();
    EXPECT_EQ(probe.frames, 3);
    // Destroying the view closes the editor's state.
    view.reset();
    EXPECT_FALSE(editor->state()->is_open());
}

TEST_F(X11ViewTest, TellsEmbeddingHostsItSpeaksXEmbedAndWhetherItIsShown) {
    auto view = open();
    ASSERT_TRUE(view);
    const auto child = ::Window(view->native_handle());
    // The view publishes the XEmbed info property on its window, and the mapped flag follows
    // set_visible.
    EXPECT_EQ(test_support::xembed_info(display, child), test_support::xembed_mapped);
    view->set_visible(false);
    EXPECT_EQ(test_support::xembed_info(display, child), test_support::xembed_unmapped);
    view->set_visible(true);
    EXPECT_EQ(test_support::xembed_info(display, child), test_support::xembed_mapped);
}

TEST_F(X11ViewTest, RefusesAParentItCannotUse) {
    // A zero parent and a parent for another window API are refused, and the editor stays closed.
    EXPECT_FALSE(EditorView::open(*editor, {WindowApi::X11, 0}, setter));
    EXPECT_FALSE(EditorView::open(*editor, {WindowApi::Win32, parent}, setter));
    // A window id that does not exist: the X error is trapped, not fatal to the host, and the
    // reason goes to whoever reports to the host.
    std::vector<std::string> reasons;
    const auto report = [&](std::string_view why) { reasons.emplace_back(why); };
    // The report callback collects what the view reports: exactly one message, and the editor
    // stays closed.
    EXPECT_FALSE(EditorView::open(*editor, {WindowApi::X11, 0x7ffff0}, setter, report));
    EXPECT_FALSE(editor->state()->is_open());
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], "cannot create the editor's child window in the host's window; no "
                          "editor is shown");
}

TEST_F(X11ViewTest, PointerEventsReachTheFrame) {
    auto view = open();
    ASSERT_TRUE(view);
    const auto child = ::Window(view->native_handle());
    // A first frame runs before the events, so the button press arrives between frames.
    view->on_timer();
    send_button(child, ButtonPress, 30, 40);
    send_button(child, ButtonRelease, 30, 40);
    // on_fd_ready reads the queued X events into the view; two frames follow, so a press counted
    // more than once would show.
    view->on_fd_ready(); // the host saw the connection become readable
    view->on_timer();
    view->on_timer();
    EXPECT_EQ(probe.clicks, 1);
}

TEST_F(X11ViewTest, KeysAreTakenOnlyWhileATextFieldIsEdited) {
    auto view = open();
    ASSERT_TRUE(view);
    const auto child = ::Window(view->native_handle());
    view->on_timer();
    // The child has not selected KeyPressMask while no field is being edited, so key events pass
    // up to the host's window.
    EXPECT_EQ(all_event_masks(child) & KeyPressMask, 0) << "keys travel on to the host";

    probe.want_text_field = true;
    // Several frames give the focused field time to become active and give the view time to select
    // key events.
    for (int i = 0; i < 3; ++i)
        view->on_timer();
    EXPECT_NE(all_event_masks(child) & KeyPressMask, 0);

    probe.want_text_field = false;
    // An Escape press and release arrive while the callback no longer asks for focus, and Escape
    // ends editing of an ImGui text field.
    XEvent esc{};
    esc.xkey.type = KeyPress;
    esc.xkey.window = child;
    esc.xkey.keycode = XKeysymToKeycode(display, 0xff1b); // Escape
    esc.xkey.same_screen = True;
    XSendEvent(display, child, False, KeyPressMask, &esc);
    esc.xkey.type = KeyRelease;
    XSendEvent(display, child, False, KeyReleaseMask, &esc);
    XSync(display, False);
    for (int i = 0; i < 4; ++i)
        view->on_timer();
    // Once editing ends, the view must drop KeyPressMask again.
    EXPECT_EQ(all_event_masks(child) & KeyPressMask, 0);
}

TEST_F(X11ViewTest, OpeningAndClosingManyTimesLeaksNothing) {
    if (!test_support::heap_statistics_available()) GTEST_SKIP() << "no heap statistics";
    const auto cycle = [&] {
        auto view = open();
        ASSERT_TRUE(view);
        view->on_timer();
        view->on_timer();
    };
    for (int i = 0; i < 5; ++i)
        cycle(); // GL driver and font caches settle
    constexpr int cycles = 40;
    // The counter covers only the allocations made from here on, and heap_bytes_in_use gives a
    // second, process-wide measure that includes the libraries.
    test_support::AllocationCounter counter;
    const std::size_t before = test_support::heap_bytes_in_use();
    for (int i = 0; i < cycles; ++i)
        cycle();
    const std::size_t after = test_support::heap_bytes_in_use();
    EXPECT_EQ(counter.allocations(), counter.deallocations()) << "every object of ours is freed";
    // One opening holds megabytes (font atlas and its texture, GL objects, the
    // ImGui context); a leaked one would show at once. Mesa and Xlib keep a few
    // kilobytes of their own per connection and context (measured: 3 to 9 KB).
    EXPECT_LT(after, before + cycles * 32 * 1024) << before << " -> " << after;
}

} // namespace
} // namespace fw::gui
