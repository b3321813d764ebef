#pragma once

#include "framework/gui/input.h"

#include <X11/Xlib.h>

namespace fw::gui {

/// The editor window's keyboard: the text its keys type, through an input method when one opens
/// (composed and non-Latin text), and the keyboard map kept current.
class X11Keyboard {
public:
    X11Keyboard() = default;
    ~X11Keyboard() { close(); }
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    /// Opens an input method and its input context on `window`. The host's locale and locale
    /// modifiers (XMODIFIERS, once the host has read it) choose the method; without one, each key
    /// types the character of its keysym.
    void open(Display* display, ::Window window);
    /// Frees the input context and method; before the window and the display go.
    void close();
    bool has_input_method() const { return context_ != nullptr; }
    /// Events the input method needs the window to select while it takes keys.
    long event_mask() const { return context_ ? filter_events_ : 0; }

    /// Whether `event` was the keyboard's alone: a change of the keyboard map, or an event the
    /// input method took (a key of a sequence it composes, a message of its own). Every event
    /// of the connection goes through here first, whatever its window.
    bool consume(XEvent& event);
    /// A key's press or release as input events: the modifiers, the key, the text it types.
    void translate_key(XKeyEvent& key, InputQueue& queue);
    void focus(bool focused);

private:
    static void on_method_destroyed(XIM method, XPointer self, XPointer unused);

    XIM method_ = nullptr;
    XIC context_ = nullptr;
    long filter_events_ = 0;
    XIMCallback destroyed_{};
};

/// Translates one X11 event of the editor's window into input events.
void translate_x11_event(XEvent& event, InputQueue& queue, X11Keyboard& keyboard);

/// Our Key for an X11 keysym (Key::Unknown for keys the editor does not use).
Key key_from_keysym(unsigned long keysym);

} // namespace fw::gui
