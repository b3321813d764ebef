/*
 * Drives the plug-in's editor through the CLAP gui calls. `create` builds the editor and looks up
 * the host's timer, fd and log extensions, and `set_parent` opens a view in the host's window and
 * registers a frame timer and the window connection's fd. The host's callbacks reach the view only
 * for the ids registered here. `close_view` undoes those registrations and ends held gestures
 * before the view goes, and `destroy` runs it before dropping the editor.
 */
#include "clap/editor_gui.h"

#include "framework/gui/view.h"

#include <cstring>
#include <string>

namespace fw::clap {

namespace {

template <class Extension>
const Extension* host_extension(const clap_host_t* host, const char* id) {
    // A missing host or lookup function reads as the extension being absent.
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

} // namespace

EditorGui::EditorGui(const clap_host_t* host, GestureSetter& setter, EditorFactory make_editor)
    : host_(host), setter_(setter), make_editor_(std::move(make_editor)) {}

EditorGui::~EditorGui() {
    destroy();
}

const char* EditorGui::window_api() {
    return gui::native_window_api == gui::WindowApi::X11 ? CLAP_WINDOW_API_X11
                                                         : CLAP_WINDOW_API_WIN32;
}

bool EditorGui::is_api_supported(const char* api, bool is_floating) {
    return !is_floating && api != nullptr && std::strcmp(api, window_api()) == 0;
}

bool EditorGui::create(const char* api, bool is_floating) {
    // A second create while an editor exists is refused rather than replacing it.
    if (!is_api_supported(api, is_floating) || editor_) return false;
    host_timers_ = host_extension<clap_host_timer_support_t>(host_, CLAP_EXT_TIMER_SUPPORT);
    host_fds_ = host_extension<clap_host_posix_fd_support_t>(host_, CLAP_EXT_POSIX_FD_SUPPORT);
    host_log_ = host_extension<clap_host_log_t>(host_, CLAP_EXT_LOG);
    const bool frames_need_host_timer = gui::native_window_api == gui::WindowApi::X11;
    // This is checked before the editor is built, so a host without usable timer support gets a
    // plain refusal and no editor is left behind.
    if (frames_need_host_timer &&
        (host_timers_ == nullptr || host_timers_->register_timer == nullptr ||
         host_timers_->unregister_timer == nullptr))
        return false;
    // A throwing factory leaves `editor_` empty, so create reports failure instead of letting the
    // exception reach the host's C calls.
    try {
        editor_ = make_editor_();
    } catch (...) {
        editor_.reset();
    }
    // Each new editor starts visible, whatever an earlier hide recorded.
    visible_ = true;
    return editor_ != nullptr;
}

void EditorGui::destroy() {
    close_view();
    editor_.reset();
}

void EditorGui::close_view() {
    if (timer_id_ != CLAP_INVALID_ID && host_timers_ != nullptr)
        host_timers_->unregister_timer(host_, timer_id_);
    // Both ids go back to their empty values, so `on_timer` and `on_fd` ignore stale ids and a
    // later `set_parent` starts clean.
    timer_id_ = CLAP_INVALID_ID;
    if (fd_ >= 0 && host_fds_ != nullptr && host_fds_->unregister_fd != nullptr)
        host_fds_->unregister_fd(host_, fd_);
    fd_ = -1;
    // A closed window holds no knob: the host hears every open gesture end.
    if (view_) setter_.end_all_gestures();
    view_.reset();
}

bool EditorGui::get_size(uint32_t* width, uint32_t* height) const {
    if (!editor_ || width == nullptr || height == nullptr) return false;
    const gui::Size size = editor_->size();
    *width = size.width;
    *height = size.height;
    return true;
}

bool EditorGui::set_size(uint32_t width, uint32_t height) const {
    // No resizing is done: for an editor of 600×400, only `set_size(600, 400)` returns true.
    return editor_ && editor_->size() == gui::Size{width, height};
}

bool EditorGui::set_parent(const clap_window_t* window) {
    if (!editor_ || view_ || window == nullptr || !is_api_supported(window->api, false))
        return false;
    // An X11 window comes as an integer id and a Win32 window as a pointer; either is carried in
    // one `uintptr_t` handle.
    const uintptr_t handle = gui::native_window_api == gui::WindowApi::X11
                                 ? static_cast<uintptr_t>(window->x11)
                                 : reinterpret_cast<uintptr_t>(window->win32);
    try {
        view_ = gui::EditorView::open(
            *editor_, {gui::native_window_api, handle}, setter_,
            [this](std::string_view why) { log_failure(why); },
            [&setter = setter_] { setter.end_idle_gestures(); });
    } catch (...) {
        view_.reset();
        log_failure("the editor ran out of memory while opening; no editor is shown");
    }
    if (!view_) return false;
    if (view_->wants_host_timer()) {
        clap_id id = CLAP_INVALID_ID;
        // If the host refuses the timer, the view is closed again, because it asked for
        // host-driven frames.
        if (!host_timers_->register_timer(host_, gui::EditorView::frame_interval_ms, &id)) {
            log_failure("the host refused a frame timer; no editor is shown");
            close_view();
            return false;
        }
        timer_id_ = id;
    }
    // Without the host watching the connection, each frame still drains it first.
    const int fd = view_->event_fd();
    // Registration is optional: if it is refused, `fd_` stays -1 and `on_fd` forwards nothing.
    if (fd >= 0 && host_fds_ != nullptr && host_fds_->register_fd != nullptr &&
        host_fds_->register_fd(host_, fd, CLAP_POSIX_FD_READ))
        fd_ = fd;
    // A hide that came before the window opened is applied now.
    if (!visible_) view_->set_visible(false);
    return true;
}

void EditorGui::log_failure(std::string_view why) const {
    if (host_log_ == nullptr || host_log_->log == nullptr) return;
    const std::string message = "editor: " + std::string(why);
    host_log_->log(host_, CLAP_LOG_ERROR, message.c_str());
}

bool EditorGui::show() {
    if (!editor_) return false;
    visible_ = true;
    if (view_) view_->set_visible(true);
    return true;
}

bool EditorGui::hide() {
    if (!editor_) return false;
    visible_ = false;
    if (view_) view_->set_visible(false);
    setter_.end_all_gestures(); // a hidden window holds no knob
    return true;
}

void EditorGui::on_timer(clap_id timer_id) {
    // A hidden window draws nothing, but its ticks still read the connection and end idle
    // gestures.
    if (view_ && timer_id == timer_id_) view_->on_timer();
}

void EditorGui::on_fd(int fd, clap_posix_fd_flags_t) {
    // Only the fd this object registered is forwarded to the view.
    if (view_ && fd == fd_) view_->on_fd_ready();
}

} // namespace fw::clap
