// The plug-in's editor as a VST3 IPlugView: embedded in the host's window only, at the editor's
// fixed size. The plug-in starts no thread: on Linux the view registers itself with the run loop
// of the host's plug frame, as a timer for the frames and as a handler of the window system's
// connection; on Windows the window's own timer runs in the host's message loop. A window that
// cannot open fails the attach (VST3 offers plug-ins no log). All calls come on the host's main
// (UI) thread.
#pragma once

#include "abi.h"

#include "process/gesture_setter.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace fw::gui {
class Editor;
class EditorView;
} // namespace fw::gui

namespace fw::vst3 {

class PlugView {
public:
    // A new view with one reference, the caller's. It holds a reference to `owner` (the object
    // whose setter it writes through) until its last reference goes; null without an editor.
    // The frame timer ends the setter's idle gestures, and removal ends them all.
    static IPlugView* create(std::unique_ptr<gui::Editor> editor, GestureSetter& setter,
                             FUnknown* owner);

    // The platform type views embed into here ("X11EmbedWindowID", "HWND").
    static const char* platform_type();

    PlugView(const PlugView&) = delete;
    PlugView& operator=(const PlugView&) = delete;

    // ---- FUnknown (shared by the three faces) ----
    tresult query_interface(const char* iid, void** obj);
    uint32_t add_ref();
    uint32_t release();

    // ---- IPlugView ----
    tresult is_platform_type_supported(FIDString type) const;
    tresult attached(void* parent, FIDString type);
    tresult removed();
    tresult on_wheel(float distance);
    tresult on_key(char16 key, int16_t key_code, int16_t modifiers, bool down);
    tresult get_size(ViewRect* size) const;
    tresult on_size(ViewRect* new_size) const;
    tresult on_focus(TBool state);
    tresult set_frame(IPlugFrame* frame);
    tresult can_resize() const;
    tresult check_size_constraint(ViewRect* rect) const;

    // ---- ITimerHandler, IEventHandler ----
    void on_timer();
    void on_fd_is_set(FileDescriptor fd);

    bool is_attached() const { return view_ != nullptr; }

private:
    enum Face : int { ViewFace, TimerFace, EventFace, FaceCount };

    PlugView(std::unique_ptr<gui::Editor> editor, GestureSetter& setter, FUnknown* owner);
    ~PlugView();

    void* face(Face which) { return &faces_[which]; }
    void detach();

    // The table pointers come first: a face is the address of its pointer.
    const void* faces_[FaceCount];
    std::atomic<uint32_t> ref_count_{1};
    FUnknown* owner_;
    GestureSetter& setter_;
    std::unique_ptr<gui::Editor> editor_;
    std::unique_ptr<gui::EditorView> view_;
    IPlugFrame* frame_ = nullptr;
    IRunLoop* run_loop_ = nullptr;
    bool timer_registered_ = false;
    bool fd_registered_ = false;

    friend struct PlugViewTables;
};

} // namespace fw::vst3
