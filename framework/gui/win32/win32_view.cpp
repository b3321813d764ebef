// The Windows side of the editor window: a Win32 child window of the host's HWND with a WGL
// OpenGL 3.2 core context, the same GL path as the X11 view. Frames come from SetTimer messages
// of our own window, which the host's message loop dispatches: Windows hosts offer no timer
// service, and we start no thread.
#ifndef UNICODE
#define UNICODE // wide-character Win32 names throughout (IDC_*, *W functions)
#endif
#include "framework/gui/view.h"

#include "framework/gui/opengl_renderer.h"
#include "framework/gui/presented_frame.h"
#include "framework/gui/win32/win32_input.h"

#include <windows.h>

#include <GL/gl.h>
#include <imgui.h>

#include <array>
#include <chrono>
#include <string>
#include <utility>

namespace fw::gui {

namespace {

constexpr wchar_t window_class_name[] = L"fw_gui_editor_view";
constexpr UINT_PTR frame_timer_id = 1;

// WGL_ARB_create_context and WGL_EXT_swap_control, fetched at run time.
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using SwapInterval = BOOL(WINAPI*)(int);
constexpr int wgl_context_major = 0x2091;        // WGL_CONTEXT_MAJOR_VERSION_ARB
constexpr int wgl_context_minor = 0x2092;        // WGL_CONTEXT_MINOR_VERSION_ARB
constexpr int wgl_context_profile = 0x9126;      // WGL_CONTEXT_PROFILE_MASK_ARB
constexpr int wgl_core_profile_bit = 0x00000001; // WGL_CONTEXT_CORE_PROFILE_BIT_ARB

// Gives the GUI thread back the GL context the host had current (or none), so ours is current
// only while we paint.
class WglCurrentGuard {
public:
    WglCurrentGuard() : dc_(wglGetCurrentDC()), gl_(wglGetCurrentContext()) {}
    ~WglCurrentGuard() { wglMakeCurrent(dc_, gl_); }
    WglCurrentGuard(const WglCurrentGuard&) = delete;
    WglCurrentGuard& operator=(const WglCurrentGuard&) = delete;

private:
    HDC dc_;
    HGLRC gl_;
};

template <class Proc>
Proc wgl_proc(const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

LPCWSTR cursor_resource(int imgui_cursor) {
    switch (imgui_cursor) {
    case ImGuiMouseCursor_TextInput:
        return IDC_IBEAM;
    case ImGuiMouseCursor_ResizeAll:
        return IDC_SIZEALL;
    case ImGuiMouseCursor_ResizeNS:
        return IDC_SIZENS;
    case ImGuiMouseCursor_ResizeEW:
        return IDC_SIZEWE;
    case ImGuiMouseCursor_ResizeNESW:
        return IDC_SIZENESW;
    case ImGuiMouseCursor_ResizeNWSE:
        return IDC_SIZENWSE;
    case ImGuiMouseCursor_Hand:
        return IDC_HAND;
    case ImGuiMouseCursor_NotAllowed:
        return IDC_NO;
    default:
        return IDC_ARROW;
    }
}

HINSTANCE this_module() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&this_module), &module);
    return module;
}

std::string with_error_code(const char* what) {
    return std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")";
}

} // namespace

struct EditorView::Impl {
    std::unique_ptr<Session> session;
    ParamSetter* setter = nullptr;
    EditorView::TickHook after_tick;
    std::shared_ptr<EditorState> state;
    FailureReport report;
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC gl = nullptr;
    SwapInterval swap_interval = nullptr;
    OpenGlRenderer renderer;
    PresentedFrame presented;
    uint64_t presented_count = 0;
    Win32InputState input;
    std::array<HCURSOR, ImGuiMouseCursor_COUNT> cursors{};
    int shown_cursor = ImGuiMouseCursor_Arrow;
    bool keys_wanted = false;
    bool failed = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    ~Impl() {
        if (window) {
            KillTimer(window, frame_timer_id);
            release_gl();
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
        // A DLL's window classes outlive it unless it unregisters them; this fails harmlessly
        // while another editor of the module still has a window open.
        if (instance) UnregisterClassW(window_class_name, instance);
        if (state) state->set_open(false);
    }

    // The GL objects go while the window still exists: when the host destroys its window
    // first, this runs from our WM_DESTROY.
    void release_gl() {
        if (gl) {
            WglCurrentGuard keep;
            if (session && wglMakeCurrent(dc, gl)) {
                Context::Current current(session->context());
                renderer.shutdown();
                wglMakeCurrent(nullptr, nullptr);
            }
            wglDeleteContext(gl);
            gl = nullptr;
        }
        if (dc) ReleaseDC(window, dc);
        dc = nullptr;
    }

    // A failure after opening: the window stops drawing and disappears, the host goes on.
    void fail(const std::string& why) {
        if (failed) return;
        failed = true;
        KillTimer(window, frame_timer_id);
        ShowWindow(window, SW_HIDE);
        if (report) report(why + "; the editor window is closed");
    }

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
        // Nothing may unwind through the host's message loop.
        try {
            return self->handle(hwnd, msg, wp, lp);
        } catch (...) {
            self->fail("the editor failed while handling a window message");
            return DefWindowProcW(hwnd, msg, wp, lp);
        }
    }

    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
        case WM_TIMER:
            if (wp != frame_timer_id) break;
            frame();
            if (after_tick) after_tick();
            return 0;
        case WM_MOUSEMOVE: {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
            if (!input.pointer_inside) TrackMouseEvent(&track);
            break;
        }
        case WM_SETCURSOR:
            if (LOWORD(lp) != HTCLIENT) break;
            SetCursor(cursor(shown_cursor));
            return TRUE;
        case WM_GETDLGCODE: // hosts with dialog managers: keys reach us while a field is edited
            return keys_wanted ? DLGC_WANTALLKEYS | DLGC_WANTCHARS : 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: { // the next frame goes on screen, changed or not
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            presented.invalidate();
            return 0;
        }
        case WM_SIZE:
        case WM_SHOWWINDOW:
            presented.invalidate();
            break;
        case WM_DESTROY: // the host's window went first
            KillTimer(hwnd, frame_timer_id);
            release_gl();
            if (state) state->set_open(false);
            break;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            window = nullptr;
            return DefWindowProcW(hwnd, msg, wp, lp);
        default:
            break;
        }
        if (is_key_message(msg) && !keys_wanted) {
            // Keys the editor does not want belong to the host.
            if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, msg, wp, lp);
            return DefWindowProcW(hwnd, msg, wp, lp);
        }
        if (translate_win32_message(hwnd, msg, wp, lp, input, session->context().input())) {
            presented.invalidate();
            if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
                msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK)
                SetCapture(hwnd); // a drag goes on outside the window, as under X11
            else if (input.buttons_down == 0 && GetCapture() == hwnd)
                ReleaseCapture();
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    HCURSOR cursor(int imgui_cursor) {
        if (imgui_cursor < 0 || imgui_cursor >= ImGuiMouseCursor_COUNT)
            imgui_cursor = ImGuiMouseCursor_Arrow;
        HCURSOR& c = cursors[std::size_t(imgui_cursor)];
        if (!c) c = LoadCursorW(nullptr, cursor_resource(imgui_cursor)); // shared: never freed
        return c;
    }

    std::string create(HWND parent, Size size) {
        if (!IsWindow(parent)) return "the host's window handle is not a window";
        instance = this_module();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_OWNDC | CS_DBLCLKS;
        wc.lpfnWndProc = &Impl::window_proc;
        wc.hInstance = instance;
        wc.lpszClassName = window_class_name;
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return with_error_code("cannot register the editor's window class");
        window = CreateWindowExW(
            0, window_class_name, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
            0, int(size.width), int(size.height), parent, nullptr, instance, nullptr);
        if (!window) return with_error_code("cannot create the editor's child window");
        dc = GetDC(window);
        if (!dc) return with_error_code("the editor's window has no device context");

        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof(pfd);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 24; // no alpha: a plain 24-bit format, as under X11
        pfd.iLayerType = PFD_MAIN_PLANE;
        const int format = ChoosePixelFormat(dc, &pfd);
        if (format == 0) return with_error_code("no OpenGL pixel format for the editor's window");
        if (!SetPixelFormat(dc, format, &pfd))
            return with_error_code("cannot set the OpenGL pixel format");

        // WGL hands out the function that makes a core context only while a context is current.
        WglCurrentGuard keep;
        HGLRC legacy = wglCreateContext(dc);
        if (!legacy) return with_error_code("no OpenGL context for the editor's window");
        CreateContextAttribs create_context = nullptr;
        if (wglMakeCurrent(dc, legacy)) {
            create_context = wgl_proc<CreateContextAttribs>("wglCreateContextAttribsARB");
            swap_interval = wgl_proc<SwapInterval>("wglSwapIntervalEXT");
        }
        if (create_context) {
            static constexpr int attribs[] = {
                wgl_context_major,    3, wgl_context_minor, 2, wgl_context_profile,
                wgl_core_profile_bit, 0};
            gl = create_context(dc, nullptr, attribs);
        }
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(legacy);
        if (!gl) return with_error_code("no OpenGL 3.2 core context for the editor's window");
        return {};
    }

    // Hidden itself or through an ancestor, or in a minimised top-level window.
    bool can_be_seen() const {
        return IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT));
    }

    void frame() {
        if (!gl || failed) return;
        // Nobody sees a frame of a hidden window: none is built or drawn, and the first one
        // after goes on screen whatever it holds.
        if (!can_be_seen()) {
            presented.invalidate();
            return;
        }
        Context::Current current(session->context());
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const ImDrawData& draw_data = session->run_frame(*setter, now);
        // A frame that shows nothing new is neither painted nor swapped, and GL is left alone.
        if (presented.changed(draw_data)) present(draw_data);
        if (!failed) update_platform_requests();
    }

    void present(const ImDrawData& draw_data) {
        WglCurrentGuard keep;
        if (!wglMakeCurrent(dc, gl)) {
            fail(with_error_code("the editor's OpenGL context was lost"));
            return;
        }
        if (!renderer.ready()) {
            // A swap that waits for the display's refresh would stall the host's GUI thread on
            // every frame; our own timer paces the frames.
            if (swap_interval) swap_interval(0);
            if (!renderer.init()) {
                fail("the OpenGL context lacks the functions of OpenGL 3.2");
                return;
            }
        }
        renderer.render(draw_data, session->size());
        SwapBuffers(dc);
        ++presented_count;
    }

    void update_platform_requests() {
        Context& ctx = session->context();
        const int wanted_cursor = ctx.mouse_cursor();
        if (wanted_cursor != shown_cursor) {
            shown_cursor = wanted_cursor;
            if (input.pointer_inside) SetCursor(cursor(shown_cursor));
        }
        // Keys reach the host unless a text field of ours is being edited: we take the keyboard
        // focus for the edit and hand it back to the host's window after.
        const bool want_keys = ctx.wants_keyboard();
        if (want_keys != keys_wanted) {
            keys_wanted = want_keys;
            if (want_keys)
                SetFocus(window);
            else if (GetFocus() == window)
                SetFocus(GetParent(window));
        }
    }
};

EditorView::EditorView(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EditorView::~EditorView() = default;

std::unique_ptr<EditorView> EditorView::open(const Editor& editor, ParentWindow parent,
                                             ParamSetter& setter, FailureReport report,
                                             TickHook after_tick) {
    const auto refuse = [&](const std::string& why) -> std::unique_ptr<EditorView> {
        if (report) report(why + "; no editor is shown");
        return nullptr;
    };
    if (parent.api != WindowApi::Win32) return refuse("the host's window is not a Win32 window");
    if (parent.handle == 0) return refuse("the host gave no window");
    auto impl = std::make_unique<Impl>();
    impl->setter = &setter;
    impl->after_tick = std::move(after_tick);
    impl->report = report;
    if (std::string why = impl->create(reinterpret_cast<HWND>(parent.handle), editor.size());
        !why.empty())
        return refuse(why);
    impl->session = editor.start_session();
    impl->state = editor.state();
    impl->state->set_open(true);
    SetWindowLongPtrW(impl->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl.get()));
    if (!SetTimer(impl->window, frame_timer_id, frame_interval_ms, nullptr))
        return refuse(with_error_code("cannot start the editor's frame timer"));
    return std::unique_ptr<EditorView>(new EditorView(std::move(impl)));
}

bool EditorView::wants_host_timer() const {
    return false;
}
int EditorView::event_fd() const {
    return -1;
}
void EditorView::on_timer() {
    impl_->frame();
    if (impl_->after_tick) impl_->after_tick();
}
void EditorView::on_fd_ready() {}
void EditorView::set_visible(bool visible) {
    if (impl_->window && !impl_->failed) ShowWindow(impl_->window, visible ? SW_SHOW : SW_HIDE);
}
Size EditorView::size() const {
    return impl_->session->size();
}
uintptr_t EditorView::native_handle() const {
    return reinterpret_cast<uintptr_t>(impl_->window);
}
Session& EditorView::session() {
    return *impl_->session;
}
uint64_t EditorView::presented_frames() const {
    return impl_->presented_count;
}

} // namespace fw::gui
