// X11 events of the editor's window into input events, against the table both window systems'
// translations follow (input_actions.h), with and without an input method; run under Xvfb for
// the server's keyboard map, which some tests change as a layout switch does.
#include "framework/gui/input.h"
#include "input_actions.h"

#include <gtest/gtest.h>

#include <string>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "framework/gui/x11/x11_input.h"
#include "x11_parent_window.h"

namespace fw::gui {
namespace {

unsigned int state_mask(Modifiers m) {
    return (m.ctrl ? ControlMask : 0) | (m.shift ? ShiftMask : 0) | (m.alt ? Mod1Mask : 0) |
           (m.super ? Mod4Mask : 0);
}

// The one X11 event that reports `action` in `window`.
XEvent native_event(Display* display, ::Window window, const input_actions::Action& action) {
    using K = input_actions::Action::Kind;
    XEvent e{};
    e.xany.display = display;
    e.xany.window = window;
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

class X11InputTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        display = test_support::open_display();
        if (!display) GTEST_SKIP() << "no X display";
        window = test_support::map_parent_window(display, 64, 64);
        if (GetParam()) {
            keyboard.open(display, window);
            ASSERT_TRUE(keyboard.has_input_method()) << "Xlib's own method opens in any locale";
        }
    }
    void TearDown() override {
        if (!display) return;
        if (spare) fw::gui::x11_host::map_keycode(display, spare, NoSymbol);
        keyboard.close();
        test_support::close_parent_window(display, window);
    }

    // One event as the window reads it: the keyboard's first.
    void read(XEvent& e, InputQueue& queue) {
        if (!keyboard.consume(e)) translate_x11_event(e, queue, keyboard);
    }
    void read_events(InputQueue& queue) {
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            read(e, queue);
        }
    }
    // A key press as the window reads it, with what the input method, if any, makes of it.
    InputQueue press(KeyCode keycode) {
        XEvent e = fw::gui::x11_host::keycode_event(display, window, KeyPress, keycode);
        InputQueue queue;
        read(e, queue);
        read_events(queue); // a composed text comes as an event of its own
        return queue;
    }
    KeyCode spare_keycode() {
        if (!spare) spare = fw::gui::x11_host::spare_keycode(display);
        return spare;
    }

    Display* display = nullptr;
    ::Window window = 0;
    X11Keyboard keyboard;
    KeyCode spare = 0;
};

INSTANTIATE_TEST_SUITE_P(InputMethod, X11InputTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Through" : "Without"; });

TEST_P(X11InputTest, EachActionBecomesTheEventsEveryWindowSystemGives) {
    for (const input_actions::Action& action : input_actions::actions()) {
        InputQueue queue;
        XEvent e = native_event(display, window, action);
        read(e, queue);
        EXPECT_TRUE(input_actions::same(queue.pending(), action.expected))
            << action.what << ": " << input_actions::describe(queue.pending());
    }
}

// Each layout switch gives the spare key another character; the key then types it, whatever
// the locale's character set.
TEST_P(X11InputTest, AKeyTypesTheCharacterOfTheLayoutInForceBeyondLatin1) {
    ASSERT_NE(spare_keycode(), 0) << "the server's keyboard has a free keycode";
    const struct {
        KeySym keysym;
        char32_t typed;
    } layouts[] = {
        {XK_eacute, U'é'}, {XK_EuroSign, U'€'}, {0x010065E5, U'日'}, {0x6c1, U'а'},
        {0x7e1, U'α'},     {0x0101F600, U'😀'},  {0xffb7, U'7'}, // keypad 7
    };
    for (const auto& layout : layouts) {
        fw::gui::x11_host::map_keycode(display, spare, layout.keysym);
        InputQueue queue;
        read_events(queue);
        EXPECT_TRUE(queue.pending().empty()) << "the mapping change is the keyboard's";
        const InputQueue typed = press(spare);
        EXPECT_TRUE(input_actions::same(typed.pending(),
                                        {input_actions::mods({}), InputEvent::text(layout.typed)}))
            << std::hex << layout.keysym << ": " << input_actions::describe(typed.pending());
    }
}

// An input method holds a dead key and composes it with the next; without one the dead key
// types nothing and the next key its own letter.
TEST_P(X11InputTest, ADeadKeyComposesWithTheNextKeyThroughAnInputMethod) {
    ASSERT_NE(spare_keycode(), 0);
    fw::gui::x11_host::map_keycode(display, spare, XK_dead_acute);
    InputQueue mapping;
    read_events(mapping);
    const InputQueue dead = press(spare);
    const InputQueue typed = press(XKeysymToKeycode(display, XK_e));
    const bool through_method = GetParam();
    EXPECT_EQ(dead.pending().size(), through_method ? 0u : 1u) << "no text, no key";
    EXPECT_TRUE(input_actions::same(
        typed.pending(), {input_actions::mods({}), InputEvent::text(through_method ? U'é' : U'e')}))
        << input_actions::describe(typed.pending());
}

} // namespace
} // namespace fw::gui
