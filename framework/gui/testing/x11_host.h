#pragma once

// The host's side of an editor embedded in an X11 window, for tests, benchmarks and the host
// harness: the display, the host's window, input sent through the X server as a user's arrives,
// and the window's picture. Include it last: Xlib's macros (None, Bool, Status) would break
// headers that come after it.

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace fw::gui::x11_host {

// The X server (xvfb-run's, say) may still be starting: retry for five seconds.
inline Display* open_display() {
    Display* display = nullptr;
    for (int i = 0; i < 50 && !display; ++i) {
        display = XOpenDisplay(nullptr);
        if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return display;
}

// A mapped top-level window for an editor to embed into.
inline ::Window map_parent_window(Display* display, unsigned width, unsigned height,
                                  unsigned long background = 0) {
    const ::Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width,
                                                height, 0, 0, background);
    XMapWindow(display, parent);
    XSync(display, False);
    return parent;
}

// The first child window of `parent` (the embedded editor's), or 0.
inline ::Window first_child(Display* display, ::Window parent) {
    ::Window root = 0, found_parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &found_parent, &children, &count)) return 0;
    const ::Window child = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return child;
}

// A pointer event for `window`: a motion, or a press or release of `button`, with the buttons of
// `state` held (a release's state still holds the button it releases).
inline XEvent pointer_event(Display* display, ::Window window, int type, int x, int y,
                            unsigned button, unsigned state) {
    XEvent e{};
    e.type = type;
    e.xany.display = display;
    e.xany.window = window;
    if (type == MotionNotify) {
        e.xmotion.root = DefaultRootWindow(display);
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.state = state;
        e.xmotion.same_screen = True;
    } else {
        e.xbutton.root = DefaultRootWindow(display);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        e.xbutton.state = state;
        e.xbutton.same_screen = True;
    }
    return e;
}

// A press or release (`type`) of the key that types `c`, a capital with Shift held.
inline XEvent key_event(Display* display, ::Window window, int type, char c) {
    XEvent e{};
    e.type = type;
    e.xany.display = display;
    e.xany.window = window;
    e.xkey.root = DefaultRootWindow(display);
    e.xkey.keycode = XKeysymToKeycode(display, c == ' ' ? XK_space : KeySym(c));
    e.xkey.state = (c >= 'A' && c <= 'Z') ? ShiftMask : 0;
    e.xkey.same_screen = True;
    return e;
}

// A keycode of the server's keyboard that has no keysym, for a test to give one to; 0 when
// every keycode has one.
inline KeyCode spare_keycode(Display* display) {
    int first = 0, last = 0, per_keycode = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &per_keycode);
    if (map == nullptr) return 0;
    KeyCode spare = 0;
    for (int code = last; code >= first && spare == 0; --code) {
        const KeySym* syms = map + std::ptrdiff_t(code - first) * per_keycode;
        bool empty = true;
        for (int i = 0; i < per_keycode; ++i)
            empty = empty && syms[i] == NoSymbol;
        if (empty) spare = KeyCode(code);
    }
    XFree(map);
    return spare;
}

// Gives `keycode` the one keysym `keysym` (NoSymbol takes it away), as a change of keyboard
// layout does: every client of the server is sent a MappingNotify.
inline void map_keycode(Display* display, KeyCode keycode, KeySym keysym) {
    XChangeKeyboardMapping(display, keycode, 1, &keysym, 1);
    XSync(display, False);
}

// A press or release (`type`) of the key `keycode` with the modifiers of `state` held.
inline XEvent keycode_event(Display* display, ::Window window, int type, KeyCode keycode,
                            unsigned state = 0) {
    XEvent e = key_event(display, window, type, ' ');
    e.xkey.keycode = keycode;
    e.xkey.state = state;
    return e;
}

// Sends `e` through the server to its window, so the window's own connection reads it as it
// reads a user's input: only while it selects that kind of event, as with keys it takes only
// while it wants them. The caller flushes.
inline void send_event(Display* display, XEvent& e) {
    const long mask = e.type == ButtonPress     ? ButtonPressMask
                      : e.type == ButtonRelease ? ButtonReleaseMask
                      : e.type == KeyPress      ? KeyPressMask
                      : e.type == KeyRelease    ? KeyReleaseMask
                                                : PointerMotionMask;
    XSendEvent(display, e.xany.window, False, mask, &e);
}

// The window's picture as the X server shows it, in rows of 8-bit RGB; empty when it cannot be
// read.
inline std::vector<unsigned char> capture_rgb(Display* display, ::Window window, unsigned width,
                                              unsigned height) {
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    const auto shift_of = [](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const int rs = shift_of(image->red_mask);
    const int gs = shift_of(image->green_mask);
    const int bs = shift_of(image->blue_mask);
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, int(x), int(y));
            unsigned char* out = &rgb[(std::size_t(y) * width + x) * 3];
            out[0] = static_cast<unsigned char>((p & image->red_mask) >> rs);
            out[1] = static_cast<unsigned char>((p & image->green_mask) >> gs);
            out[2] = static_cast<unsigned char>((p & image->blue_mask) >> bs);
        }
    XDestroyImage(image);
    return rgb;
}

} // namespace fw::gui::x11_host
