// The Windows side of the editor window: a Win32 child window of the host's
// HWND with a WGL OpenGL context. Frames come from SetTimer messages, which the
// host's own message loop dispatches, so the wrappers need no timer service.
#ifndef UNICODE
#define UNICODE // wide-character Win32 names throughout (IDC_*, *W functions)
#endif
#include "framework/gui/view.h"

#include "framework/gui/opengl_renderer.h"

#include <windows.h>
#include <windowsx.h>

#include <GL/gl.h>
#include <imgui.h>

#include <chrono>

namespace fw::gui {

namespace {

constexpr wchar_t window_class_name[] = L"fw_gui_editor_view";
constexpr UINT_PTR frame_timer_id = 1;

Key key_from_virtual_key(WPARAM vk) {
    switch (vk) {
    case VK_TAB:
        return Key::Tab;
    case VK_LEFT:
        return Key::Left;
    case VK_RIGHT:
        return Key::Right;
    case VK_UP:
        return Key::Up;
    case VK_DOWN:
        return Key::Down;
    case VK_PRIOR:
        return Key::PageUp;
    case VK_NEXT:
        return Key::PageDown;
    case VK_HOME:
        return Key::Home;
    case VK_END:
        return Key::End;
    case VK_INSERT:
        return Key::Insert;
    case VK_DELETE:
        return Key::Delete;
    case VK_BACK:
        return Key::Backspace;
    case VK_SPACE:
        return Key::Space;
    case VK_RETURN:
        return Key::Enter;
    case VK_ESCAPE:
        return Key::Escape;
    case 'A':
        return Key::A;
    case 'C':
        return Key::C;
    case 'V':
        return Key::V;
    case 'X':
        return Key::X;
    case 'Y':
        return Key::Y;
    case 'Z':
        return Key::Z;
    default:
        return Key::Unknown;
    }
}

Modifiers current_modifiers() {
    return {(GetKeyState(VK_CONTROL) & 0x8000) != 0, (GetKeyState(VK_SHIFT) & 0x8000) != 0,
            (GetKeyState(VK_MENU) & 0x8000) != 0,
            ((GetKeyState(VK_LWIN) | GetKeyState(VK_RWIN)) & 0x8000) != 0};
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

} // namespace

struct EditorView::Impl {
    std::unique_ptr<Session> session;
    ParamSetter* setter = nullptr;
    std::shared_ptr<EditorState> state;
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC gl = nullptr;
    OpenGlRenderer renderer;
    bool tracking_mouse = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    ~Impl() {
        if (window) KillTimer(window, frame_timer_id);
        if (gl && session) {
            HDC previous_dc = wglGetCurrentDC();
            HGLRC previous_gl = wglGetCurrentContext();
            wglMakeCurrent(dc, gl);
            Context::Current current(session->context());
            renderer.shutdown();
            wglMakeCurrent(previous_dc, previous_gl);
            wglDeleteContext(gl);
        }
        if (dc) ReleaseDC(window, dc);
        if (window) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
        if (state) state->set_open(false);
    }

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
        InputQueue& q = self->session->context().input();
        const auto mouse_button = [&](MouseButton b, bool down) {
            q.push(InputEvent::modifiers_event(current_modifiers()));
            q.push(InputEvent::mouse_button(b, down));
            if (down)
                SetCapture(hwnd);
            else
                ReleaseCapture();
            return 0;
        };
        switch (msg) {
        case WM_TIMER:
            if (wp == frame_timer_id) self->frame();
            return 0;
        case WM_MOUSEMOVE:
            if (!self->tracking_mouse) {
                TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
                TrackMouseEvent(&tme);
                self->tracking_mouse = true;
            }
            q.push(InputEvent::modifiers_event(current_modifiers()));
            q.push(InputEvent::mouse_move(float(GET_X_LPARAM(lp)), float(GET_Y_LPARAM(lp))));
            return 0;
        case WM_MOUSELEAVE:
            self->tracking_mouse = false;
            q.push(InputEvent::mouse_leave());
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return mouse_button(MouseButton::Left, true);
        case WM_LBUTTONUP:
            return mouse_button(MouseButton::Left, false);
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            return mouse_button(MouseButton::Right, true);
        case WM_RBUTTONUP:
            return mouse_button(MouseButton::Right, false);
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            return mouse_button(MouseButton::Middle, true);
        case WM_MBUTTONUP:
            return mouse_button(MouseButton::Middle, false);
        case WM_MOUSEWHEEL:
            q.push(InputEvent::wheel(0.0f, float(GET_WHEEL_DELTA_WPARAM(wp)) / WHEEL_DELTA));
            return 0;
        case WM_MOUSEHWHEEL:
            q.push(InputEvent::wheel(float(GET_WHEEL_DELTA_WPARAM(wp)) / WHEEL_DELTA, 0.0f));
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_CHAR: {
            // Keys go on to the host unless one of our text fields is being edited.
            if (!self->session->context().wants_keyboard()) {
                if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, msg, wp, lp);
                return DefWindowProcW(hwnd, msg, wp, lp);
            }
            q.push(InputEvent::modifiers_event(current_modifiers()));
            if (msg == WM_CHAR) {
                q.push(InputEvent::text(uint32_t(wp)));
            } else if (const Key k = key_from_virtual_key(wp); k != Key::Unknown) {
                q.push(InputEvent::key_event(k, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN));
            }
            return 0;
        }
        case WM_SETFOCUS:
            q.push(InputEvent::focus(true));
            return 0;
        case WM_KILLFOCUS:
            q.push(InputEvent::focus(false));
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT) {
                SetCursor(
                    LoadCursorW(nullptr, cursor_resource(self->session->context().mouse_cursor())));
                return TRUE;
            }
            break;
        case WM_ERASEBKGND:
            return 1;
        default:
            break;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    bool create(HWND parent, Size size) {
        HINSTANCE instance = this_module();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_OWNDC | CS_DBLCLKS;
        wc.lpfnWndProc = &Impl::window_proc;
        wc.hInstance = instance;
        wc.lpszClassName = window_class_name;
        RegisterClassExW(&wc); // fails harmlessly when already registered
        window = CreateWindowExW(0, window_class_name, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                 0, 0, int(size.width), int(size.height), parent, nullptr, instance,
                                 nullptr);
        if (!window) return false;
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof(pfd);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cAlphaBits = 8;
        const int format = ChoosePixelFormat(dc, &pfd);
        if (format == 0 || !SetPixelFormat(dc, format, &pfd)) return false;
        gl = wglCreateContext(dc);
        return gl != nullptr;
    }

    void frame() {
        HDC previous_dc = wglGetCurrentDC();
        HGLRC previous_gl = wglGetCurrentContext();
        if (!wglMakeCurrent(dc, gl)) return;
        {
            Context::Current current(session->context());
            if (!renderer.ready()) renderer.init();
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const ImDrawData& draw_data = session->run_frame(*setter, now);
            renderer.render(draw_data, session->size());
            SwapBuffers(dc);
        }
        wglMakeCurrent(previous_dc, previous_gl);
    }
};

EditorView::EditorView(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EditorView::~EditorView() = default;

std::unique_ptr<EditorView> EditorView::open(const Editor& editor, ParentWindow parent,
                                             ParamSetter& setter) {
    if (parent.api != WindowApi::Win32 || parent.handle == 0) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->setter = &setter;
    impl->session = editor.start_session();
    if (!impl->create(reinterpret_cast<HWND>(parent.handle), editor.size())) return nullptr;
    SetWindowLongPtrW(impl->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl.get()));
    SetTimer(impl->window, frame_timer_id, frame_interval_ms, nullptr);
    impl->state = editor.state();
    impl->state->set_open(true);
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
}
void EditorView::on_fd_ready() {}
void EditorView::set_visible(bool visible) {
    ShowWindow(impl_->window, visible ? SW_SHOW : SW_HIDE);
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

} // namespace fw::gui
