#pragma once

// The host's side of an embedded editor under Xvfb: a display and a mapped top-level window
// for the editor to attach into. Include it last: Xlib's macros (None, Bool, Status) would
// break headers that come after it.

#include <chrono>
#include <thread>

#include <X11/Xlib.h>

namespace test_support {

// xvfb-run may start a test before its server accepts connections: retry for five seconds.
inline Display* open_test_display() {
    Display* display = nullptr;
    for (int i = 0; i < 50 && !display; ++i) {
        display = XOpenDisplay(nullptr);
        if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return display;
}

inline ::Window map_parent_window(Display* display, unsigned width, unsigned height) {
    const ::Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    return parent;
}

inline void close_parent_window(Display* display, ::Window parent) {
    if (!display) return;
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

} // namespace test_support
