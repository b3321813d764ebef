// A window nobody can see costs nothing: while the host hides it (its own window unmapped, ours
// unmapped, ours covered entirely), no frame is built, put on screen or given a GL context, and
// the first tick after it is shown again draws what changed meanwhile (under Xvfb, see
// CMakeLists.txt).
#include "framework/gui/testing/harness.h"
#include "framework/gui/view.h"
#include "glx_current_count.h"
#include "test_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

namespace fw::gui {
namespace {

constexpr unsigned width = 400;
constexpr unsigned height = 300;

// The host's side: its top-level window and, inside it, the window it gives the editor.
struct HostWindows {
    ::Window top = 0;
    ::Window given = 0;
    ::Window other = 0; // a second top-level: a cover, or a new home for `given`
};

class X11HiddenTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = test_support::open_display();
        if (!display) GTEST_SKIP() << "no X display";
        // Every frame differs, as on a page that animates; the right half shows the state.
        editor = make_test_editor([this](Context&, ParamSetter&) {
            ++frames;
            in_window([&] { ImGui::Text("frame %d", frames); });
            ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(width / 2, 0),
                                                          ImVec2(width, height), backdrop);
        });
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    // Hosts may embed the editor before they show their window.
    void open(HostWindows& host, bool top_mapped = true) {
        host.top =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        if (top_mapped) XMapWindow(display, host.top);
        host.given = XCreateSimpleWindow(display, host.top, 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, host.given);
        XSync(display, False);
        view = EditorView::open(*editor, {WindowApi::X11, host.given}, setter, {},
                                [this] { ++ticks; });
        ASSERT_TRUE(view);
        child = ::Window(view->native_handle());
        for (int i = 0; i < 3; ++i)
            tick();
    }
    void close(HostWindows& host) {
        view.reset();
        XDestroyWindow(display, host.top);
        if (host.other) XDestroyWindow(display, host.other);
        XSync(display, False);
    }
    void tick() {
        XSync(display, False);
        view->on_fd_ready();
        view->on_timer();
    }
    std::array<unsigned char, 3> pixel_shown() {
        const auto rgb = x11_host::capture_rgb(display, child, width, height);
        if (rgb.empty()) return {};
        const std::size_t at = (std::size_t(height - 10) * width + (width - 10)) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }

    Display* display = nullptr;
    ::Window child = 0;
    int frames = 0;
    int ticks = 0;
    ImU32 backdrop = IM_COL32(200, 30, 30, 255);
    RecordingSetter setter;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<EditorView> view;
};

TEST_F(X11HiddenTest, AHiddenWindowDrawsNothingAndShownAgainDrawsAtOnce) {
    using Step = std::function<void(HostWindows&)>;
    struct Hiding {
        const char* name;
        Step hide;
        Step show;
    };
    const Hiding hidings[] = {
        {"the host unmaps its top-level window",
         [&](HostWindows& h) { XUnmapWindow(display, h.top); },
         [&](HostWindows& h) { XMapWindow(display, h.top); }},
        {"the host unmaps the window it gave",
         [&](HostWindows& h) { XUnmapWindow(display, h.given); },
         [&](HostWindows& h) { XMapWindow(display, h.given); }},
        {"the host unmaps the editor's window", [&](HostWindows&) { XUnmapWindow(display, child); },
         [&](HostWindows&) { XMapWindow(display, child); }},
        {"the plug-in is told to hide", [&](HostWindows&) { view->set_visible(false); },
         [&](HostWindows&) { view->set_visible(true); }},
        {"another window covers it entirely",
         [&](HostWindows& h) { h.other = test_support::map_parent_window(display, 500, 400); },
         [&](HostWindows& h) { XUnmapWindow(display, h.other); }},
        {"the host moves its window into a hidden top-level",
         [&](HostWindows& h) {
             h.other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height,
                                           0, 0, 0);
             XReparentWindow(display, h.given, h.other, 0, 0);
         },
         [&](HostWindows& h) { XMapWindow(display, h.other); }},
    };
    for (const Hiding& hiding : hidings) {
        SCOPED_TRACE(hiding.name);
        HostWindows host;
        backdrop = IM_COL32(200, 30, 30, 255);
        open(host);
        const uint64_t presented = view->presented_frames();
        const int frames_before = frames;
        const int ticks_before = ticks;
        const long made_current = glx_make_current_calls();

        hiding.hide(host);
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_EQ(view->presented_frames(), presented) << "nothing goes on screen";
        EXPECT_EQ(frames, frames_before) << "no frame is built";
        EXPECT_EQ(glx_make_current_calls(), made_current) << "GL is left alone";
        EXPECT_EQ(ticks, ticks_before + 5) << "the wrappers still hear every tick";

        backdrop = IM_COL32(30, 200, 30, 255); // changed while hidden
        hiding.show(host);
        tick();
        EXPECT_EQ(view->presented_frames(), presented + 1);
        EXPECT_EQ(frames, frames_before + 1);
        const std::array<unsigned char, 3> green{30, 200, 30};
        EXPECT_EQ(pixel_shown(), green);
        close(host);
    }
}

TEST_F(X11HiddenTest, AnEditorOpenedInAWindowNotShownYetDrawsOnceItIsShown) {
    HostWindows host;
    open(host, false);
    EXPECT_EQ(view->presented_frames(), 0u);
    EXPECT_EQ(frames, 0);
    XMapWindow(display, host.top);
    tick();
    EXPECT_EQ(view->presented_frames(), 1u);
    EXPECT_EQ(frames, 1);
    close(host);
}

} // namespace
} // namespace fw::gui
