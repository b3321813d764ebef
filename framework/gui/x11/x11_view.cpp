// The X11 side of the editor window: a child window of the host's window with
// a GLX OpenGL 3 context, driven by the host's timer and fd services.
#include "framework/gui/view.h"

#include "framework/gui/opengl_renderer.h"
#include "framework/gui/presented_frame.h"
#include "framework/gui/x11/x11_clipboard.h"
#include "framework/gui/x11/x11_error_trap.h"
#include "framework/gui/x11/x11_input.h"
#include "framework/gui/x11/x11_visibility.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <imgui.h>

#include <array>
#include <chrono>
#include <string>
#include <utility>

namespace fw::gui {

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

constexpr int glx_context_major = 0x2091;        // GLX_CONTEXT_MAJOR_VERSION_ARB
constexpr int glx_context_minor = 0x2092;        // GLX_CONTEXT_MINOR_VERSION_ARB
constexpr int glx_context_profile = 0x9126;      // GLX_CONTEXT_PROFILE_MASK_ARB
constexpr int glx_core_profile_bit = 0x00000001; // GLX_CONTEXT_CORE_PROFILE_BIT_ARB

// Gives the GUI thread back the GL context the host had current (or none),
// so our context is current only while we paint.
class GlxCurrentGuard {
public:
    explicit GlxCurrentGuard(Display* ours)
        : ours_(ours), display_(glXGetCurrentDisplay()), drawable_(glXGetCurrentDrawable()),
          context_(glXGetCurrentContext()) {}
    ~GlxCurrentGuard() {
        if (display_)
            glXMakeCurrent(display_, drawable_, context_);
        else
            glXMakeCurrent(ours_, None, nullptr);
    }

private:
    Display* ours_;
    Display* display_;
    GLXDrawable drawable_;
    GLXContext context_;
};

unsigned int x_cursor_shape(int imgui_cursor) {
    switch (imgui_cursor) {
    case ImGuiMouseCursor_TextInput:
        return XC_xterm;
    case ImGuiMouseCursor_ResizeAll:
        return XC_fleur;
    case ImGuiMouseCursor_ResizeNS:
        return XC_sb_v_double_arrow;
    case ImGuiMouseCursor_ResizeEW:
        return XC_sb_h_double_arrow;
    case ImGuiMouseCursor_ResizeNESW:
        return XC_bottom_left_corner;
    case ImGuiMouseCursor_ResizeNWSE:
        return XC_bottom_right_corner;
    case ImGuiMouseCursor_Hand:
        return XC_hand2;
    case ImGuiMouseCursor_NotAllowed:
        return XC_X_cursor;
    default:
        return XC_left_ptr;
    }
}

constexpr long base_event_mask = ExposureMask | PointerMotionMask | ButtonPressMask |
                                 ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                                 FocusChangeMask | X11Visibility::window_event_mask;
constexpr long key_event_mask = KeyPressMask | KeyReleaseMask;

// Hosts that embed through XEmbed read the protocol version we speak and whether we want to be
// mapped from this property of our window (version 0; flag bit 0 is XEMBED_MAPPED).
void set_xembed_info(Display* display, ::Window window, bool mapped) {
    const Atom info_atom = XInternAtom(display, "_XEMBED_INFO", False);
    const long info[2] = {0, mapped ? 1 : 0}; // format 32 properties are passed as longs
    XChangeProperty(display, window, info_atom, info_atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
}

} // namespace

struct EditorView::Impl {
    std::unique_ptr<Session> session;
    ParamSetter* setter = nullptr;
    EditorView::TickHook after_tick;
    std::shared_ptr<EditorState> state;
    Display* display = nullptr;
    ::Window parent = 0;
    ::Window window = 0;
    Colormap colormap = 0;
    GLXContext gl = nullptr;
    OpenGlRenderer renderer;
    PresentedFrame presented;
    uint64_t presented_count = 0;
    X11Visibility visibility;
    X11Keyboard keyboard;
    X11Clipboard clipboard;
    std::array<Cursor, ImGuiMouseCursor_COUNT> cursors{};
    int shown_cursor = -1;
    bool keys_selected = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    ~Impl() {
        if (display) {
            // The host may already have destroyed its window, and ours with it:
            // errors while tearing down are expected and must not end the host.
            X11ErrorTrap trap(display);
            keyboard.close();
            if (gl && session) {
                GlxCurrentGuard keep(display);
                glXMakeCurrent(display, window, gl);
                Context::Current current(session->context());
                renderer.shutdown();
                glXMakeCurrent(display, None, nullptr);
                glXDestroyContext(display, gl);
            }
            for (Cursor c : cursors)
                if (c) XFreeCursor(display, c);
            if (window) XDestroyWindow(display, window);
            if (colormap) XFreeColormap(display, colormap);
        }
        if (display) XCloseDisplay(display);
        if (state) state->set_open(false);
    }

    // An empty text, or why there is no window.
    std::string create_window_and_context(Size size) {
        display = XOpenDisplay(nullptr);
        if (!display) return "no X display";
        const int screen = DefaultScreen(display);
        // clang-format off
        static constexpr int fb_attribs[] = {
            GLX_X_RENDERABLE, True,
            GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
            GLX_RENDER_TYPE, GLX_RGBA_BIT,
            GLX_DOUBLEBUFFER, True,
            GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, // no alpha: a plain 24-bit visual
            None};
        // clang-format on
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, screen, fb_attribs, &count);
        if (!configs || count == 0)
            return "no double-buffered 24-bit GLX framebuffer configuration";
        const GLXFBConfig config = configs[0];
        XFree(configs);
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
        if (!visual) return "the GLX configuration has no X visual";

        {
            X11ErrorTrap trap(display);
            colormap = XCreateColormap(display, parent, visual->visual, AllocNone);
            if (trap.failed()) colormap = 0; // the parent is not a window of this display
        }
        if (colormap) {
            X11ErrorTrap trap(display);
            XSetWindowAttributes attrs{};
            attrs.colormap = colormap;
            attrs.event_mask = base_event_mask;
            attrs.border_pixel = 0;
            attrs.background_pixmap = None;
            window = XCreateWindow(display, parent, 0, 0, size.width, size.height, 0, visual->depth,
                                   InputOutput, visual->visual,
                                   CWColormap | CWEventMask | CWBorderPixel | CWBackPixmap, &attrs);
            if (trap.failed()) window = 0;
        }
        XFree(visual);
        if (!window) return "cannot create the editor's child window in the host's window";

        {
            X11ErrorTrap trap(display);
            const auto create = reinterpret_cast<CreateContextAttribs>(glXGetProcAddressARB(
                reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
            if (create) {
                static constexpr int ctx_attribs[] = {
                    glx_context_major,    3,   glx_context_minor, 2, glx_context_profile,
                    glx_core_profile_bit, None};
                gl = create(display, config, nullptr, True, ctx_attribs);
            }
            if (trap.failed()) gl = nullptr;
        }
        if (!gl) return "no OpenGL 3.2 core context";

        set_xembed_info(display, window, true);
        XMapWindow(display, window);
        // The host looks at our window through a connection of its own: wait until the
        // server has carried out what we asked, so the window, its XEmbed information and
        // its mapping are there when the host is told we are open.
        XSync(display, False);
        return {};
    }

    // A swap that waits for the display's refresh would stall the host's GUI
    // thread on every frame; our own timer paces the frames.
    void disable_vsync() {
        using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
        using SwapIntervalMesa = int (*)(unsigned);
        const auto proc = [](const char* name) {
            return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
        };
        X11ErrorTrap trap(display);
        if (auto ext = reinterpret_cast<SwapIntervalExt>(proc("glXSwapIntervalEXT")))
            ext(display, window, 0);
        else if (auto mesa = reinterpret_cast<SwapIntervalMesa>(proc("glXSwapIntervalMESA")))
            mesa(0);
    }

    void drain_events() {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            visibility.observe(event); // the host's windows' events too
            if (keyboard.consume(event)) continue;
            if (clipboard.consume(event)) continue;
            if (event.xany.window != window) continue;
            // Input, an expose, a resize or a mapping: the next frame goes on screen.
            presented.invalidate();
            translate_x11_event(event, session->context().input(), keyboard);
        }
    }

    // The host may have destroyed its window, and ours with it, after this frame read its
    // events: a request on our window then fails, and must not end the host.
    void update_platform_requests() {
        Context& ctx = session->context();
        const int cursor = ctx.mouse_cursor();
        if (cursor != shown_cursor && cursor >= 0 && cursor < ImGuiMouseCursor_COUNT) {
            X11ErrorTrap trap(display);
            if (!cursors[cursor])
                cursors[cursor] = XCreateFontCursor(display, x_cursor_shape(cursor));
            XDefineCursor(display, window, cursors[cursor]);
            shown_cursor = cursor;
        }
        // Keys reach the host unless a text field of ours is being edited: a
        // window that does not select key events lets them travel up to the
        // host's window.
        const bool want_keys = ctx.wants_keyboard();
        if (want_keys != keys_selected) {
            X11ErrorTrap trap(display);
            const long keys_mask = key_event_mask | keyboard.event_mask();
            XSelectInput(display, window, base_event_mask | (want_keys ? keys_mask : 0));
            if (want_keys) {
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
            } else {
                // A key held now is let go in the host's window, unheard here: forget every
                // held key, or one (the Escape that ended the edit) repeats into the next edit.
                ctx.input().push(InputEvent::focus(false));
            }
            XSync(display, False); // keys typed next go where the host now expects them
            keys_selected = want_keys;
        }
    }

    void frame() {
        drain_events();
        // Nobody sees a frame of a hidden window: none is built or drawn, and the first one
        // after goes on screen whatever it holds.
        if (!visibility.can_be_seen()) {
            presented.invalidate();
            return;
        }
        Context::Current current(session->context());
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const ImDrawData& draw_data = session->run_frame(*setter, now);
        // A frame that shows nothing new is neither painted nor swapped, and GL is left alone.
        if (presented.changed(draw_data)) present(draw_data);
        update_platform_requests();
        XFlush(display);
    }

    void present(const ImDrawData& draw_data) {
        GlxCurrentGuard keep(display);
        if (!glXMakeCurrent(display, window, gl)) {
            presented.invalidate(); // not on screen: the next frame tries again
            return;
        }
        if (!renderer.ready()) {
            disable_vsync();
            renderer.init();
        }
        renderer.render(draw_data, session->size());
        glXSwapBuffers(display, window);
        ++presented_count;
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
    if (parent.api != WindowApi::X11) return refuse("the host's window is not an X11 window");
    if (parent.handle == 0) return refuse("the host gave no window");
    auto impl = std::make_unique<Impl>();
    impl->setter = &setter;
    impl->after_tick = std::move(after_tick);
    impl->parent = static_cast<::Window>(parent.handle);
    if (std::string why = impl->create_window_and_context(editor.size()); !why.empty())
        return refuse(why);
    impl->visibility.watch(impl->display, impl->window);
    impl->keyboard.open(impl->display, impl->window);
    impl->session = editor.start_session();
    impl->clipboard.open(impl->display, impl->window, impl->session->context());
    impl->state = editor.state();
    impl->state->set_open(true);
    return std::unique_ptr<EditorView>(new EditorView(std::move(impl)));
}

bool EditorView::wants_host_timer() const {
    return true;
}
int EditorView::event_fd() const {
    return ConnectionNumber(impl_->display);
}
void EditorView::on_timer() {
    impl_->frame();
    if (impl_->after_tick) impl_->after_tick();
}
void EditorView::on_fd_ready() {
    impl_->drain_events();
}

void EditorView::set_visible(bool visible) {
    set_xembed_info(impl_->display, impl_->window, visible);
    if (visible)
        XMapWindow(impl_->display, impl_->window);
    else
        XUnmapWindow(impl_->display, impl_->window);
    XSync(impl_->display, False); // done, as seen from the host's connection too
}

Size EditorView::size() const {
    return impl_->session->size();
}
uintptr_t EditorView::native_handle() const {
    return impl_->window;
}
Session& EditorView::session() {
    return *impl_->session;
}
uint64_t EditorView::presented_frames() const {
    return impl_->presented_count;
}

} // namespace fw::gui
