#pragma once

#include "framework/gui/input.h"

#include <windows.h>

namespace fw::gui {

/// What the translation remembers between messages of one window.
struct Win32InputState {
    bool pointer_inside = false; // a WM_MOUSELEAVE is asked for
    unsigned buttons_down = 0;   // bit per MouseButton
    wchar_t high_surrogate = 0;  // the first half of a character outside the BMP
};

/// Translates one message of the editor's window into input events, the same events the X11
/// window makes of the same action; false for messages that are not input.
bool translate_win32_message(HWND window, UINT msg, WPARAM wp, LPARAM lp, Win32InputState& state,
                             InputQueue& queue);

/// Keyboard messages: the host gets them unless the editor wants the keyboard.
bool is_key_message(UINT msg);

/// Our Key for a virtual-key code (Key::Unknown for keys the editor does not use); `extended`
/// tells the keypad's Enter from the main one.
Key key_from_virtual_key(WPARAM vk, bool extended);

} // namespace fw::gui
