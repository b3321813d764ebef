/*
 * Turns Win32 window messages for the editor's child window into the framework's InputEvents on an
 * InputQueue, with translate_win32_message as the entry point. Pointer and key up/down messages
 * first push a modifiers event read from GetKeyState, so the events that follow carry the
 * modifiers held at that message. A caller-held Win32InputState carries what must last between
 * messages: the buttons held, whether the pointer is inside, and a pending UTF-16 high surrogate.
 * The function returns false for messages it leaves alone.
 */
#ifndef UNICODE
#define UNICODE
#endif
#include "framework/gui/win32/win32_input.h"

#include <windowsx.h>

namespace fw::gui {

namespace {

// The high bit of GetKeyState means the key is down; the low toggle bit is ignored, so a locked
// Caps Lock never counts as held.
bool held(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The state of the modifier keys as of the message being handled.
Modifiers current_modifiers() {
    return {held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU), held(VK_LWIN) || held(VK_RWIN)};
}

// Modifiers go first, so the move and anything pushed after it for the same message see the keys
// held at that moment.
void push_pointer(InputQueue& queue, float x, float y) {
    queue.push(InputEvent::modifiers_event(current_modifiers()));
    queue.push(InputEvent::mouse_move(x, y));
}

void push_button(LPARAM lp, MouseButton button, bool down, Win32InputState& state,
                 InputQueue& queue) {
    push_pointer(queue, float(GET_X_LPARAM(lp)), float(GET_Y_LPARAM(lp)));
    queue.push(InputEvent::mouse_button(button, down));
    // buttons_down keeps one bit per MouseButton, indexed by its enum value, so that
    // WM_CAPTURECHANGED can release exactly the buttons still pressed.
    const unsigned bit = 1u << unsigned(button);
    state.buttons_down = down ? state.buttons_down | bit : state.buttons_down & ~bit;
}

// The wheel's position comes in screen coordinates.
void push_wheel(HWND window, WPARAM wp, LPARAM lp, bool horizontal, InputQueue& queue) {
    POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ScreenToClient(window, &at);
    push_pointer(queue, float(at.x), float(at.y));
    // WHEEL_DELTA is 120 per notch, so one notch gives 1.0, and a fine-grained wheel reporting 30
    // gives 0.25.
    const float steps = float(GET_WHEEL_DELTA_WPARAM(wp)) / WHEEL_DELTA;
    // Positive horizontal steps scroll left, as X11's sixth button does; Windows counts right.
    queue.push(horizontal ? InputEvent::wheel(-steps, 0.0f) : InputEvent::wheel(0.0f, steps));
}

// UTF-16 units to code points; control characters are keys, not text.
void push_char(wchar_t unit, Win32InputState& state, InputQueue& queue) {
    // A high surrogate waits in state for its low half in the next WM_CHAR; nothing is pushed yet.
    if (unit >= 0xD800 && unit < 0xDC00) {
        state.high_surrogate = unit;
        return;
    }
    uint32_t codepoint = unit;
    // A low surrogate with no high one before it is dropped. Example: U+1F600 arrives as 0xD83D
    // then 0xDE00, giving 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (state.high_surrogate == 0) return;
        codepoint = 0x10000 + ((uint32_t(state.high_surrogate) - 0xD800) << 10) + (unit - 0xDC00);
    }
    // Every unit that is not a high surrogate clears the pending one, so a high surrogate followed
    // by a plain character is lost.
    state.high_surrogate = 0;
    // Control characters such as Backspace (0x08), Enter (0x0D) and Escape (0x1B) are dropped as
    // text; they reach the editor as keys from WM_KEYDOWN.
    if (codepoint < 0x20 || codepoint == 0x7F) return;
    queue.push(InputEvent::text(codepoint));
}

} // namespace

// Maps only navigation and editing keys, Space, Enter, Escape and six letters; any other key gives
// Unknown, and translate_win32_message then pushes no key event for it. Letter virtual keys equal
// their uppercase ASCII codes.
Key key_from_virtual_key(WPARAM vk, bool extended) {
    switch (vk) {
    case VK_TAB:
        return Key::Tab;
    case VK_LEFT:
        return Key::Left;
    case VK_RIGHT:
        return Key::Right;
    case VK_UP:
        return Key::Up;
    case VK_DOWN:
        return Key::Down;
    case VK_PRIOR:
        return Key::PageUp;
    case VK_NEXT:
        return Key::PageDown;
    case VK_HOME:
        return Key::Home;
    case VK_END:
        return Key::End;
    case VK_INSERT:
        return Key::Insert;
    case VK_DELETE:
        return Key::Delete;
    case VK_BACK:
        return Key::Backspace;
    case VK_SPACE:
        return Key::Space;
    case VK_RETURN:
        // The extended-key flag separates the keypad's Enter from the main Enter, which share
        // VK_RETURN.
        return extended ? Key::KeypadEnter : Key::Enter;
    case VK_ESCAPE:
        return Key::Escape;
    case 'A':
        return Key::A;
    case 'C':
        return Key::C;
    case 'V':
        return Key::V;
    case 'X':
        return Key::X;
    case 'Y':
        return Key::Y;
    case 'Z':
        return Key::Z;
    default:
        return Key::Unknown;
    }
}

// Covers every keyboard and character message, including ones translate_win32_message turns into
// no event (WM_SYSCHAR and the dead-key messages).
bool is_key_message(UINT msg) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        return true;
    default:
        return false;
    }
}

bool translate_win32_message(HWND window, UINT msg, WPARAM wp, LPARAM lp, Win32InputState& state,
                             InputQueue& queue) {
    switch (msg) {
    case WM_MOUSEMOVE:
        state.pointer_inside = true;
        push_pointer(queue, float(GET_X_LPARAM(lp)), float(GET_Y_LPARAM(lp)));
        return true;
    case WM_MOUSELEAVE:
        state.pointer_inside = false;
        queue.push(InputEvent::mouse_leave());
        return true;
    case WM_LBUTTONDOWN:
    // A double click arrives as DBLCLK in place of a second DOWN, so it counts as a press, which
    // keeps presses and releases paired.
    case WM_LBUTTONDBLCLK:
        push_button(lp, MouseButton::Left, true, state, queue);
        return true;
    case WM_LBUTTONUP:
        push_button(lp, MouseButton::Left, false, state, queue);
        return true;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        push_button(lp, MouseButton::Right, true, state, queue);
        return true;
    case WM_RBUTTONUP:
        push_button(lp, MouseButton::Right, false, state, queue);
        return true;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        push_button(lp, MouseButton::Middle, true, state, queue);
        return true;
    case WM_MBUTTONUP:
        push_button(lp, MouseButton::Middle, false, state, queue);
        return true;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        push_wheel(window, wp, lp, msg == WM_MOUSEHWHEEL, queue);
        return true;
    case WM_CAPTURECHANGED:
        // Another window took the pointer in the middle of a drag: the buttons count as
        // released, or the drag would never end.
        if (reinterpret_cast<HWND>(lp) == window) return false;
        // When the capture goes to this window itself, nothing is released and the function
        // returns false. Otherwise each of bits 0 to 2 set in buttons_down is cast back to its
        // MouseButton and released.
        for (unsigned b = 0; b < 3; ++b)
            if (state.buttons_down & (1u << b))
                queue.push(InputEvent::mouse_button(MouseButton(b), false));
        state.buttons_down = 0;
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        queue.push(InputEvent::modifiers_event(current_modifiers()));
        // Modifiers are pushed even for keys that map to Unknown, so pressing Shift alone still
        // updates the editor's modifiers.
        const bool extended = (HIWORD(lp) & KF_EXTENDED) != 0;
        if (const Key key = key_from_virtual_key(wp, extended); key != Key::Unknown)
            queue.push(InputEvent::key_event(key, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN));
        return true;
    }
    case WM_CHAR:
        push_char(wchar_t(wp), state, queue);
        return true;
    case WM_SETFOCUS:
        queue.push(InputEvent::focus(true));
        return true;
    case WM_KILLFOCUS:
        queue.push(InputEvent::focus(false));
        return true;
    default:
        return false;
    }
}

} // namespace fw::gui
