#pragma once

// The host's side of an embedded editor under Xvfb: a display and a mapped top-level window
// for the editor to attach into. Include it last: Xlib's macros (None, Bool, Status) would
// break headers that come after it.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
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

// The first child window of `parent` (the embedded editor's), or 0.
inline ::Window first_child(Display* display, ::Window parent) {
    ::Window root = 0, found_parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &found_parent, &children, &count)) return 0;
    const ::Window child = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return child;
}

// The XEmbed client information of `window` as {version, flags}, read the way an embedding host
// reads it: two 32-bit values of type _XEMBED_INFO. Empty when the window has no such property.
inline std::optional<std::array<unsigned long, 2>> xembed_info(Display* display, ::Window window) {
    const Atom name = XInternAtom(display, "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 2, False, name, &type, &format, &count, &after,
                           &data) != Success)
        return std::nullopt;
    std::optional<std::array<unsigned long, 2>> info;
    if (type == name && format == 32 && count == 2) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        info = std::array<unsigned long, 2>{values[0], values[1]};
    }
    if (data) XFree(data);
    return info;
}

// A pointer event as the X server delivers it to `window`: a press or release of button 1, or a
// motion with button 1 held when `held`. Sent through the server, so the window's own connection
// reads it as it reads a user's.
inline void send_pointer(Display* display, ::Window window, int type, int x, int y,
                         bool held = false) {
    XEvent e{};
    e.type = type;
    e.xany.display = display;
    e.xany.window = window;
    if (type == MotionNotify) {
        e.xmotion.root = DefaultRootWindow(display);
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.state = held ? Button1Mask : 0;
        e.xmotion.same_screen = True;
    } else {
        e.xbutton.root = DefaultRootWindow(display);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
    }
    const long mask = type == ButtonPress     ? ButtonPressMask
                      : type == ButtonRelease ? ButtonReleaseMask
                                              : PointerMotionMask;
    XSendEvent(display, window, False, mask, &e);
    XSync(display, False);
}

// The process's open file descriptors: every X connection is one, so a window whose connection
// stays open after it closed shows here.
inline std::size_t open_fds() {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

// XEmbed's published values: protocol version 0, flag bit 0 = XEMBED_MAPPED.
inline constexpr std::array<unsigned long, 2> xembed_mapped{0, 1};
inline constexpr std::array<unsigned long, 2> xembed_unmapped{0, 0};

} // namespace test_support
