#pragma once

#include "framework/gui/editor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace fw::gui {

/// The native window systems an editor can embed into.
enum class WindowApi : uint8_t { X11, Win32 };

#if defined(_WIN32)
inline constexpr WindowApi native_window_api = WindowApi::Win32;
#else
inline constexpr WindowApi native_window_api = WindowApi::X11;
#endif

/// The CLAP gui extension's name for the API ("x11", "win32").
constexpr std::string_view clap_window_api(WindowApi api) {
    return api == WindowApi::X11 ? "x11" : "win32";
}
/// The VST3 IPlugView platform type ("X11EmbedWindowID", "HWND").
constexpr std::string_view vst3_platform_type(WindowApi api) {
    return api == WindowApi::X11 ? "X11EmbedWindowID" : "HWND";
}

/// The host's window the editor embeds into: an X11 Window id or an HWND.
struct ParentWindow {
    WindowApi api = native_window_api;
    uintptr_t handle = 0;
};

/// One open editor window: a native child window of the host's window with an
/// OpenGL context, running a Session. The plug-in starts no thread, so the
/// wrapper drives it from the host's services:
///   - every `frame_interval_ms` call `on_timer()` (CLAP timer-support,
///     VST3 IRunLoop timer), when `wants_host_timer()`; on Windows the view
///     sets its own SetTimer in the host's message loop instead;
///   - when `event_fd()` >= 0, watch it for reading (CLAP posix-fd-support,
///     VST3 IRunLoop event handler) and call `on_fd_ready()`.
/// Destroying the view closes the window and drops its GUI context.
class EditorView {
public:
    static constexpr uint32_t frame_interval_ms = 15;

    /// Says why the window could not open, or why an open one stopped drawing
    /// and hid itself (a lost GL context), for the host's log.
    using FailureReport = std::function<void(std::string_view why)>;

    /// Runs after every tick of the frame timer, whether a frame was drawn or
    /// not: the wrappers end their idle host gestures there.
    using TickHook = std::function<void()>;

    /// Opens the child window inside `parent`; null when the window system,
    /// the parent or OpenGL 3.2 is not available, with the reason given to
    /// `report`. `setter` must outlive the view.
    static std::unique_ptr<EditorView> open(const Editor& editor, ParentWindow parent,
                                            ParamSetter& setter, FailureReport report = {},
                                            TickHook after_tick = {});
    ~EditorView();
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    bool wants_host_timer() const;
    int event_fd() const;
    /// Runs one frame, unless nothing of the window can be seen (it or an ancestor hidden, its
    /// top-level minimised, or under X11 covered entirely): then nothing is built or drawn, and
    /// the first tick it can be seen again draws.
    void on_timer();
    void on_fd_ready();
    void set_visible(bool visible);
    Size size() const;

    /// The native child window (X11 Window or HWND), for tools and tests.
    uintptr_t native_handle() const;
    Session& session();
    /// Frames put on screen since the window opened: a frame that shows nothing
    /// new is not, unless the window was exposed, resized or shown, or input came.
    uint64_t presented_frames() const;

    struct Impl;

private:
    explicit EditorView(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace fw::gui
