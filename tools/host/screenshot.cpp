#include "screenshot.h"

#include "run_loop.h"
#include "screenshot_steps.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <thread>
#include <vector>

namespace quorvin::host {
namespace {

int channel_shift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

std::vector<unsigned char> capture_rgb(Display* display, Window window, uint32_t width,
                                       uint32_t height) {
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    const int rs = channel_shift(image->red_mask);
    const int gs = channel_shift(image->green_mask);
    const int bs = channel_shift(image->blue_mask);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, int(x), int(y));
            unsigned char* out = &rgb[(std::size_t(y) * width + x) * 3];
            out[0] = static_cast<unsigned char>((p & image->red_mask) >> rs);
            out[1] = static_cast<unsigned char>((p & image->green_mask) >> gs);
            out[2] = static_cast<unsigned char>((p & image->blue_mask) >> bs);
        }
    XDestroyImage(image);
    return rgb;
}

// The X server (xvfb-run's, say) may still be starting.
Display* open_display() {
    Display* display = nullptr;
    for (int i = 0; i < 50 && display == nullptr; ++i) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return display;
}

// The editor's window inside the host's: the first child of `parent`.
Window editor_window(Display* display, Window parent) {
    Window root = 0, found_parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &found_parent, &children, &count)) return 0;
    const Window child = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return child;
}

// Events as the X server delivers them to the editor's window. Keys reach it only while it
// selects them, as a real keyboard's do while it holds the focus.
struct EventSender {
    Display* display;
    Window window;
    RunLoop& loop;

    void send(XEvent& e, long mask) {
        e.xany.display = display;
        e.xany.window = window;
        XSendEvent(display, window, False, mask, &e);
        XFlush(display);
        loop.run_for(std::chrono::milliseconds(40));
    }
    void pointer(int type, int x, int y, unsigned held) {
        XEvent e{};
        e.type = type;
        if (type == MotionNotify) {
            e.xmotion.root = DefaultRootWindow(display);
            e.xmotion.x = x;
            e.xmotion.y = y;
            e.xmotion.state = held;
            e.xmotion.same_screen = True;
        } else {
            e.xbutton.root = DefaultRootWindow(display);
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.button = Button1;
            e.xbutton.state = held;
            e.xbutton.same_screen = True;
        }
        send(e, type == ButtonPress     ? ButtonPressMask
                : type == ButtonRelease ? ButtonReleaseMask
                                        : PointerMotionMask);
    }
    void click(int x, int y) {
        pointer(MotionNotify, x, y, 0);
        pointer(ButtonPress, x, y, 0);
        pointer(ButtonRelease, x, y, Button1Mask);
    }
    void type(const std::string& text) {
        for (const char c : text) {
            XEvent e{};
            e.xkey.root = DefaultRootWindow(display);
            e.xkey.keycode = XKeysymToKeycode(display, c == ' ' ? XK_space : KeySym(c));
            e.xkey.state = (c >= 'A' && c <= 'Z') ? ShiftMask : 0;
            e.xkey.same_screen = True;
            e.type = KeyPress;
            send(e, KeyPressMask);
            e.type = KeyRelease;
            send(e, KeyReleaseMask);
        }
    }
};

} // namespace

bool write_editor_screenshot(PluginInstance& instance, const std::string& png_path,
                             ScreenshotReport& report, std::string& error,
                             std::chrono::milliseconds run_time,
                             const std::vector<ScreenshotStep>& steps) {
    Display* display = open_display();
    if (display == nullptr) {
        error = "no X display";
        return false;
    }
    Window parent = 0;
    const auto make_parent = [&](uint32_t width, uint32_t height) -> uintptr_t {
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                     0x808080);
        XMapWindow(display, parent);
        XSync(display, False);
        return parent;
    };

    RunLoop loop;
    bool ok = false;
    if (auto editor = open_editor_timed(instance, loop, make_parent, report, error)) {
        loop.run_for(run_time);
        ok = true;
        EventSender events{display, editor_window(display, parent), loop};
        for (const ScreenshotStep& step : steps) {
            switch (step.kind) {
            case ScreenshotStep::Kind::Click:
                events.click(step.x, step.y);
                break;
            case ScreenshotStep::Kind::Type:
                events.type(step.text);
                break;
            case ScreenshotStep::Kind::Wait:
                loop.run_for(step.time);
                break;
            case ScreenshotStep::Kind::Shot:
                loop.run_for(std::chrono::milliseconds(100));
                XSync(display, False);
                ok = ok && write_rgb_png(step.text, report.width, report.height,
                                         capture_rgb(display, parent, report.width, report.height),
                                         error);
                break;
            }
            loop.run_for(std::chrono::milliseconds(60));
        }
        XSync(display, False);
        ok = ok && write_rgb_png(png_path, report.width, report.height,
                                 capture_rgb(display, parent, report.width, report.height), error);
        close_editor_timed(editor, report);
        if (ok && (loop.timer_count() != 0 || loop.fd_count() != 0)) {
            error = "the closed editor left timers or fds registered with the host";
            ok = false;
        }
    }
    if (parent != 0) XDestroyWindow(display, parent);
    XCloseDisplay(display);
    return ok;
}

} // namespace quorvin::host
