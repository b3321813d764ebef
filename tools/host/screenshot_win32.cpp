// The Windows side of the editor screenshot: a top-level host window, the editor embedded in it,
// the host's message loop running (the editor's frame timer lives there), then the pixels.
//
// The picture is taken from the screen when the screen shows it. Under wine on a virtual X
// display nothing OpenGL draws into a child window reaches the screen, so then the editor's own
// frame is read back instead: a GL context of this host, made current on the editor's window,
// reads the buffer that the editor's last frame was swapped to. The plug-in does nothing of this.
#ifndef UNICODE
#define UNICODE
#endif
#include "screenshot.h"

#include "run_loop.h"
#include "screenshot_steps.h"

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace quorvin::host {
namespace {

using Clock = std::chrono::steady_clock;
using Rgb = std::vector<unsigned char>;

constexpr wchar_t host_window_class[] = L"quorvin_host_window";

LRESULT CALLBACK host_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND make_host_window(uint32_t width, uint32_t height) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = host_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = host_window_class;
    RegisterClassExW(&wc); // already registered by an earlier screenshot: fine
    HWND window = CreateWindowExW(0, host_window_class, L"quorvin_host", WS_POPUP | WS_VISIBLE, 0,
                                  0, int(width), int(height), nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window) UpdateWindow(window);
    return window;
}

// Runs the host's message loop for `duration`, counting the timer messages that reach `editor`.
uint32_t pump_messages(HWND editor_parent, std::chrono::milliseconds duration) {
    uint32_t timer_messages = 0;
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER && GetParent(msg.hwnd) == editor_parent) ++timer_messages;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return timer_messages;
}

Rgb capture_screen(HWND window, uint32_t width, uint32_t height) {
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, int(width), int(height));
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, int(width), int(height), screen, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> bgra(std::size_t(width) * height * 4);
    const int rows = GetDIBits(memory, bitmap, 0, height, bgra.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    if (rows != int(height)) return {};
    Rgb rgb(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        rgb[i * 3 + 0] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4 + 0];
    }
    return rgb;
}

bool single_colour(const Rgb& rgb) {
    for (std::size_t i = 3; i < rgb.size(); i += 3)
        if (!std::equal(&rgb[i], &rgb[i] + 3, rgb.begin())) return false;
    return true;
}

// One buffer of the window whose GL context is current, top row first.
Rgb read_buffer(GLenum buffer, uint32_t width, uint32_t height) {
    Rgb bottom_up(std::size_t(width) * height * 3);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    if (glGetError() != GL_NO_ERROR) return {};
    Rgb rgb(bottom_up.size());
    const std::size_t row = std::size_t(width) * 3;
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(&bottom_up[(height - 1 - y) * row], row, &rgb[y * row]);
    return rgb;
}

// The editor's last frame, read through a GL context of ours on the editor's window: the
// window's buffers belong to the window, not to the context that drew them.
Rgb read_gl_frame(HWND editor, uint32_t width, uint32_t height, std::string& error) {
    HDC dc = GetDC(editor);
    HGLRC ours = dc ? wglCreateContext(dc) : nullptr;
    Rgb rgb;
    if (ours && wglMakeCurrent(dc, ours)) {
        // The front buffer holds the last frame swapped in; wine keeps a child window's frames
        // in an offscreen buffer whose back buffer keeps the frame after the swap instead.
        for (GLenum buffer : {GL_FRONT, GL_BACK}) {
            rgb = read_buffer(buffer, width, height);
            if (rgb.empty()) error = "glReadPixels failed on the editor's window";
            if (!rgb.empty() && !single_colour(rgb)) break;
        }
        wglMakeCurrent(nullptr, nullptr);
    } else {
        error = "no GL context of the host on the editor's window";
    }
    if (ours) wglDeleteContext(ours);
    if (dc) ReleaseDC(editor, dc);
    return rgb;
}

// The picture of the host's window: from the screen, or the editor's last frame read back where
// the screen shows nothing of it.
Rgb capture(HWND parent, HWND child, ScreenshotReport& report, std::string& error) {
    Rgb rgb = capture_screen(parent, report.width, report.height);
    if (child && (rgb.empty() || single_colour(rgb))) {
        report.screen_note =
            rgb.empty() ? "the screen could not be captured" : "the screen showed one plain colour";
        rgb = read_gl_frame(child, report.width, report.height, error);
        report.from_gl_frame = !rgb.empty();
    }
    return rgb;
}

// Window messages as Windows delivers a user's input: the pointer's to the editor's window, the
// keys' to whichever window holds the keyboard focus (the editor's only while it asked for it).
void click(HWND parent, HWND child, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(child, WM_MOUSEMOVE, 0, at);
    pump_messages(parent, std::chrono::milliseconds(40));
    PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at);
    pump_messages(parent, std::chrono::milliseconds(40));
    PostMessageW(child, WM_LBUTTONUP, 0, at);
    pump_messages(parent, std::chrono::milliseconds(40));
}

void type(HWND parent, const std::string& text) {
    for (const char c : text) {
        HWND focus = GetFocus();
        if (focus == nullptr) focus = parent;
        PostMessageW(focus, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
        pump_messages(parent, std::chrono::milliseconds(30));
    }
}

} // namespace

bool write_editor_screenshot(PluginInstance& instance, const std::string& png_path,
                             ScreenshotReport& report, std::string& error,
                             std::chrono::milliseconds run_time,
                             const std::vector<ScreenshotStep>& steps) {
    HWND parent = nullptr;
    const auto make_parent = [&](uint32_t width, uint32_t height) -> uintptr_t {
        parent = make_host_window(width, height);
        return reinterpret_cast<uintptr_t>(parent);
    };

    RunLoop loop;
    bool ok = false;
    if (auto editor = open_editor_timed(instance, loop, make_parent, report, error)) {
        report.timer_messages = pump_messages(parent, run_time);
        HWND child = GetWindow(parent, GW_CHILD);
        RECT client{};
        if (child) GetClientRect(child, &client);
        report.embedded = child && GetParent(child) == parent && IsWindowVisible(child) &&
                          (GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD) != 0 &&
                          uint32_t(client.right) == report.width &&
                          uint32_t(client.bottom) == report.height;

        ok = true;
        for (const ScreenshotStep& step : steps) {
            switch (step.kind) {
            case ScreenshotStep::Kind::Click:
                if (child) click(parent, child, step.x, step.y);
                break;
            case ScreenshotStep::Kind::Type:
                type(parent, step.text);
                break;
            case ScreenshotStep::Kind::Wait:
                report.timer_messages += pump_messages(parent, step.time);
                break;
            case ScreenshotStep::Kind::Shot:
                pump_messages(parent, std::chrono::milliseconds(100));
                ok = ok && write_rgb_png(step.text, report.width, report.height,
                                         capture(parent, child, report, error), error);
                break;
            }
            pump_messages(parent, std::chrono::milliseconds(60));
        }
        ok = ok && write_rgb_png(png_path, report.width, report.height,
                                 capture(parent, child, report, error), error);
        close_editor_timed(editor, report);
        if (ok && GetWindow(parent, GW_CHILD) != nullptr) {
            error = "the closed editor left its window in the host's";
            ok = false;
        }
    }
    if (parent) DestroyWindow(parent);
    pump_messages(nullptr, std::chrono::milliseconds(0));
    return ok;
}

} // namespace quorvin::host
