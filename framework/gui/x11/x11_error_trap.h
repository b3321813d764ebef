#pragma once

#include <X11/Xlib.h>

namespace fw::gui {

// Xlib reports errors through one process-wide handler whose default ends the
// process; a failed call on a window of the host (gone, or not of this display)
// must not. Errors are trapped only around the calls that may fail, and the
// host's handler is restored after.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* d) : display_(d) {
        XSync(display_, False);
        failed_ = false;
        previous_ = XSetErrorHandler(&X11ErrorTrap::handle);
    }
    ~X11ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    bool failed() {
        XSync(display_, False);
        return failed_;
    }

private:
    static int handle(Display*, XErrorEvent*) {
        failed_ = true;
        return 0;
    }
    static inline thread_local bool failed_ = false;
    Display* display_;
    XErrorHandler previous_;
};

} // namespace fw::gui
