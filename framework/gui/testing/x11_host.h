#pragma once

// The host's side of an editor embedded in an X11 window, for tests, benchmarks and the host
// harness: the display, the host's window, input sent through the X server as a user's arrives,
// and the window's picture. Include it last: Xlib's macros (None, Bool, Status) would break
// headers that come after it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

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

// Another program holding the CLIPBOARD selection: a client with a connection and a window of
// its own, which answers requests on a thread of its own, so an editor that waits for the text on
// the test's thread gets its answer. Xlib (1.8 on) makes itself safe for threads on its own.
class ClipboardOwner {
public:
    // What a request for the text gets: a property of `type` and `format` holding `bytes`, or,
    // when `type` is empty, no property (a refusal). `on_request` runs on the owner's thread
    // before the answer; `answer` false leaves the request unanswered.
    struct Answer {
        std::string type = "UTF8_STRING";
        int format = 8;
        std::string bytes{};
        bool answer = true;
        std::function<void(Display*)> on_request{};
    };

    explicit ClipboardOwner(Answer answer) : answer_(std::move(answer)) {
        display_ = open_display();
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        type_ = answer_.type.empty() ? 0 : XInternAtom(display_, answer_.type.c_str(), False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~ClipboardOwner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool owns() const { return display_ && !lost_; }
    int requests() const { return requests_; }

private:
    void serve() {
        while (!stop_) {
            while (XPending(display_) > 0) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == SelectionClear) lost_ = true;
                if (e.type == SelectionRequest) answer(e.xselectionrequest);
            }
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 10);
        }
    }
    void answer(const XSelectionRequestEvent& request) {
        ++requests_;
        if (answer_.on_request) answer_.on_request(display_);
        if (!answer_.answer) return;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == targets_ && type_) {
            const Atom offered[] = {targets_, type_};
            XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(offered), 2);
            reply.xselection.property = request.property;
        } else if (type_) {
            // Xlib takes 32-bit values as longs.
            const int unit = answer_.format == 32 ? int(sizeof(long)) : answer_.format / 8;
            XChangeProperty(display_, request.requestor, request.property, type_, answer_.format,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(answer_.bytes.data()),
                            int(answer_.bytes.size()) / unit);
            reply.xselection.property = request.property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    Answer answer_;
    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom clipboard_ = 0;
    Atom targets_ = 0;
    Atom type_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> lost_{false};
    std::atomic<int> requests_{0};
};

// A property's type name and bytes (8-bit) or values (32-bit, one long each).
struct SelectionText {
    std::string type;
    std::string bytes;
    std::vector<unsigned long> values;
};

// Asks the CLIPBOARD's owner for it as `target`, into a property of `window`, as another program
// pastes. `pump` runs between looks for the answer (the owner's event loop, when it runs on this
// thread). Empty when the owner refuses or does not answer within `tries` looks.
inline std::optional<SelectionText> request_clipboard(Display* display, ::Window window,
                                                      const char* target,
                                                      const std::function<void()>& pump,
                                                      int tries = 50) {
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom property = XInternAtom(display, "X11_HOST_PASTE", False);
    XConvertSelection(display, clipboard, XInternAtom(display, target, False), property, window,
                      CurrentTime);
    XSync(display, False);
    for (int i = 0; i < tries; ++i) {
        XEvent e;
        if (!XCheckTypedWindowEvent(display, window, SelectionNotify, &e)) {
            pump();
            XSync(display, False);
            continue;
        }
        if (e.xselection.property == None) return std::nullopt;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            return std::nullopt;
        SelectionText text;
        if (char* name = type ? XGetAtomName(display, type) : nullptr) {
            text.type = name;
            XFree(name);
        }
        if (format == 8) text.bytes.assign(reinterpret_cast<const char*>(data), count);
        if (format == 32)
            text.values.assign(reinterpret_cast<const unsigned long*>(data),
                               reinterpret_cast<const unsigned long*>(data) + count);
        if (data) XFree(data);
        return text;
    }
    return std::nullopt;
}

} // namespace fw::gui::x11_host
