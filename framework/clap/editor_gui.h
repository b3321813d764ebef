#pragma once

// The plug-in's editor behind the CLAP gui extension: embedded in the host's window only, at
// the editor's fixed size. The plug-in starts no thread, so the open window is driven by the
// host: under X11 its timer-support calls `on_timer` every frame interval and its
// posix-fd-support calls `on_fd` when the window system's connection has input; on Windows the
// window's own timer runs in the host's message loop. Why a window could not open goes to the
// host's log, when it keeps one. All calls come on the main thread.

#include "clap/abi.h"
#include "process/gesture_setter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace fw::gui {
class Editor;
class EditorView;
} // namespace fw::gui

namespace fw::clap {

class EditorGui {
public:
    using EditorFactory = std::function<std::unique_ptr<gui::Editor>()>;

    // `setter` must outlive this object; it receives every parameter write of the editor. The
    // frame timer ends its idle gestures; hiding or closing the window ends them all.
    EditorGui(const clap_host_t* host, GestureSetter& setter, EditorFactory make_editor);
    ~EditorGui();
    EditorGui(const EditorGui&) = delete;
    EditorGui& operator=(const EditorGui&) = delete;

    // The window API of this platform ("x11", "win32").
    static const char* window_api();
    static bool is_api_supported(const char* api, bool is_floating);

    // A new editor, without a window yet. Refused for a floating window, another API, a
    // second editor, or (under X11) a host that cannot drive frames without a thread of ours.
    bool create(const char* api, bool is_floating);
    // Closes the window (if open) and drops the editor, with everything registered for it.
    void destroy();

    bool get_size(uint32_t* width, uint32_t* height) const;
    // The size is fixed: only the editor's own size is accepted.
    bool set_size(uint32_t width, uint32_t height) const;
    // Opens the window inside the host's and registers the frame timer and the connection's fd.
    bool set_parent(const clap_window_t* window);
    bool show();
    bool hide();

    void on_timer(clap_id timer_id);
    void on_fd(int fd, clap_posix_fd_flags_t flags);

    bool is_created() const { return editor_ != nullptr; }
    bool is_open() const { return view_ != nullptr; }

private:
    void close_view();
    // Tells the host's log (when it keeps one) why the editor is not shown.
    void log_failure(std::string_view why) const;

    const clap_host_t* host_;
    GestureSetter& setter_;
    EditorFactory make_editor_;
    const clap_host_timer_support_t* host_timers_ = nullptr;
    const clap_host_posix_fd_support_t* host_fds_ = nullptr;
    const clap_host_log_t* host_log_ = nullptr;
    std::unique_ptr<gui::Editor> editor_;
    std::unique_ptr<gui::EditorView> view_;
    clap_id timer_id_ = CLAP_INVALID_ID;
    int fd_ = -1;
    bool visible_ = true;
};

} // namespace fw::clap
