#pragma once

// The editor in its real X11 window under Xvfb, worked with pointer and key events through the
// X server, and the window's pictures kept as PNG files in this test's build folder.

#include "editor_fixture.h"
#include "framework/gui/testing/harness.h"
#include "framework/gui/view.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

struct WindowPoint {
    int x = 0;
    int y = 0;
};

class EditorX11Window : public ::testing::Test {
protected:
    // Pictures are kept as `<pictures>_<name>.png`.
    explicit EditorX11Window(std::string pictures) : pictures_(std::move(pictures)) {}

    void SetUp() override;
    void TearDown() override;

    // Opens the editor in the host's window; `open` runs its first frames too.
    void open_view();
    void open() {
        open_view();
        frames(3);
    }
    void frames(int count);
    fw::gui::Memory& memory() { return view->session().context().memory(); }

    // One pointer event as the server delivers it: a move (with `held` buttons down) or a
    // press or release of `button`, followed by a frame.
    void pointer(int type, WindowPoint at, unsigned button = Button1, unsigned held = 0);
    void click(WindowPoint at, unsigned button = Button1);
    // Where the last frame painted `text`, read back from its draw lists.
    std::optional<WindowPoint> find(std::string_view text);
    void click_text(std::string_view text);
    // Keys go where a real keyboard's would: to the editor only while it selected them.
    void type(std::string_view text);
    // One press and release of the key of `keysym`, with the `modifiers` (ShiftMask,
    // ControlMask) held.
    void key(unsigned long keysym, unsigned modifiers = 0);
    // The window as the X server shows it, written as a PNG.
    void keep_picture(const std::string& name);

    Display* display = nullptr;
    ::Window parent = 0;
    ::Window child = 0;
    EditorFixture f;
    fw::gui::RecordingSetter setter;
    std::unique_ptr<fw::gui::EditorView> view;

private:
    std::string pictures_;
};
