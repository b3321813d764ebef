#pragma once

// The host's side of an embedded editor under Xvfb, as tests see it: the framework's display and
// top-level window for the editor to attach into, and what tests read and send beyond them.
// Include it last: Xlib's macros (None, Bool, Status) would break headers that come after it.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>

#include "gui/testing/x11_host.h"

namespace test_support {

using fw::gui::x11_host::first_child;
using fw::gui::x11_host::map_parent_window;
using fw::gui::x11_host::open_display;

inline void close_parent_window(Display* display, ::Window parent) {
    if (!display) return;
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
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
    const unsigned state =
        type == ButtonRelease || (type == MotionNotify && held) ? Button1Mask : 0;
    XEvent e = fw::gui::x11_host::pointer_event(display, window, type, x, y, Button1, state);
    fw::gui::x11_host::send_event(display, e);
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
