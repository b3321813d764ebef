// X11 events of the editor's window into input events, against the table both window systems'
// translations follow (input_actions.h); run under Xvfb for the server's keyboard map.
#include "framework/gui/input.h"
#include "input_actions.h"

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "framework/gui/x11/x11_input.h"
#include "x11_parent_window.h"

namespace fw::gui {
namespace {

unsigned int state_mask(Modifiers m) {
    return (m.ctrl ? ControlMask : 0) | (m.shift ? ShiftMask : 0) | (m.alt ? Mod1Mask : 0) |
           (m.super ? Mod4Mask : 0);
}

// The one X11 event that reports `action`.
XEvent native_event(Display* display, const input_actions::Action& action) {
    using K = input_actions::Action::Kind;
    XEvent e{};
    switch (action.kind) {
    case K::Move:
        e.type = MotionNotify;
        e.xmotion.x = action.x;
        e.xmotion.y = action.y;
        e.xmotion.state = state_mask(action.modifiers);
        break;
    case K::Press:
    case K::Release:
    case K::Wheel: {
        e.type = action.kind == K::Release ? ButtonRelease : ButtonPress;
        e.xbutton.x = action.x;
        e.xbutton.y = action.y;
        e.xbutton.state = state_mask(action.modifiers);
        // Buttons 4 to 7 are the wheel: away, towards, left, right.
        if (action.kind == K::Wheel)
            e.xbutton.button = action.wheel_y > 0   ? 4
                               : action.wheel_y < 0 ? 5
                               : action.wheel_x > 0 ? 6
                                                    : 7;
        else
            e.xbutton.button = action.button == MouseButton::Left     ? Button1
                               : action.button == MouseButton::Middle ? Button2
                                                                      : Button3;
        break;
    }
    case K::Leave:
        e.type = LeaveNotify;
        break;
    case K::KeyDown:
    case K::KeyUp:
        e.type = action.kind == K::KeyDown ? KeyPress : KeyRelease;
        e.xkey.display = display;
        e.xkey.keycode = XKeysymToKeycode(display, action.keysym);
        e.xkey.state = state_mask(action.modifiers);
        break;
    case K::FocusGained:
        e.type = FocusIn;
        break;
    case K::FocusLost:
        e.type = FocusOut;
        break;
    }
    return e;
}

TEST(X11InputTest, EachActionBecomesTheEventsEveryWindowSystemGives) {
    Display* display = test_support::open_display();
    if (!display) GTEST_SKIP() << "no X display";
    for (const input_actions::Action& action : input_actions::actions()) {
        InputQueue queue;
        XEvent e = native_event(display, action);
        translate_x11_event(e, queue);
        EXPECT_TRUE(input_actions::same(queue.pending(), action.expected))
            << action.what << ": " << input_actions::describe(queue.pending());
    }
    XCloseDisplay(display);
}

} // namespace
} // namespace fw::gui
