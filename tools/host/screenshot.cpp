#include "screenshot.h"

#include "run_loop.h"
#include "screenshot_steps.h"

#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "gui/testing/x11_host.h"

namespace quorvin::host {
namespace {

namespace x11_host = fw::gui::x11_host;

// The editor runs `time` and at least a few frames before a picture is taken: on a busy machine
// one frame can take longer than that, and a window shows its content from its second frame.
void settle(RunLoop& loop, std::chrono::milliseconds time) {
    loop.run_for_at_least(time, 4, std::chrono::seconds(10));
}

// Events as the X server delivers them to the editor's window. Keys reach it only while it
// selects them, as a real keyboard's do while it holds the focus.
struct EventSender {
    Display* display;
    Window window;
    RunLoop& loop;

    void send(XEvent e) {
        x11_host::send_event(display, e);
        XFlush(display);
        loop.run_for(std::chrono::milliseconds(40));
    }
    void click(int x, int y) {
        send(x11_host::pointer_event(display, window, MotionNotify, x, y, Button1, 0));
        send(x11_host::pointer_event(display, window, ButtonPress, x, y, Button1, 0));
        send(x11_host::pointer_event(display, window, ButtonRelease, x, y, Button1, Button1Mask));
    }
    void type(const std::string& text) {
        for (const char c : text) {
            send(x11_host::key_event(display, window, KeyPress, c));
            send(x11_host::key_event(display, window, KeyRelease, c));
        }
    }
};

} // namespace

bool write_editor_screenshot(PluginInstance& instance, const std::string& png_path,
                             ScreenshotReport& report, std::string& error,
                             std::chrono::milliseconds run_time,
                             const std::vector<ScreenshotStep>& steps) {
    Display* display = x11_host::open_display();
    if (display == nullptr) {
        error = "no X display";
        return false;
    }
    Window parent = 0;
    const auto make_parent = [&](uint32_t width, uint32_t height) -> uintptr_t {
        parent = x11_host::map_parent_window(display, width, height, 0x808080);
        return parent;
    };

    RunLoop loop;
    bool ok = false;
    if (auto editor = open_editor_timed(instance, loop, make_parent, report, error)) {
        settle(loop, run_time);
        ok = true;
        EventSender events{display, x11_host::first_child(display, parent), loop};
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
                settle(loop, std::chrono::milliseconds(100));
                XSync(display, False);
                ok = ok && write_rgb_png(
                               step.text, report.width, report.height,
                               x11_host::capture_rgb(display, parent, report.width, report.height),
                               error);
                break;
            }
            settle(loop, std::chrono::milliseconds(60));
        }
        XSync(display, False);
        ok = ok && write_rgb_png(
                       png_path, report.width, report.height,
                       x11_host::capture_rgb(display, parent, report.width, report.height), error);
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
