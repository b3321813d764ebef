/*
 * Wraps a gui::Editor as the host's IPlugView. The object starts with three table pointers, one
 * per face (view, timer handler, event handler). Each thunk subtracts its face index to reach the
 * object, so all faces share one reference count. attached opens an EditorView inside the host's
 * parent window and, through the run loop queried from the frame given by set_frame, registers the
 * timer and the connection's file descriptor. detach undoes all of this and runs from removed,
 * from failed attaches and from the destructor. Key events feed the editor's input queue only
 * while a text field wants the keyboard.
 */
#include "plug_view.h"

#include "framework/gui/view.h"

#include <cstring>
#include <new>

namespace fw::vst3 {

// The host's virtual key codes for the keys a text field uses.
namespace {

// Codes without a case give Unknown, so for those keys only their character, if any, reaches the
// editor.
gui::Key key_of(int16_t key_code) {
    switch (key_code) {
    case 1:
        return gui::Key::Backspace;
    case 2:
        return gui::Key::Tab;
    case 4:
        return gui::Key::Enter;
    case 6:
        return gui::Key::Escape;
    case 7:
        return gui::Key::Space;
    case 9:
        return gui::Key::End;
    case 10:
        return gui::Key::Home;
    case 11:
        return gui::Key::Left;
    case 12:
        return gui::Key::Up;
    case 13:
        return gui::Key::Right;
    case 14:
        return gui::Key::Down;
    case 15:
        return gui::Key::PageUp;
    case 16:
        return gui::Key::PageDown;
    case 19:
        return gui::Key::KeypadEnter;
    case 21:
        return gui::Key::Insert;
    case 22:
        return gui::Key::Delete;
    default:
        return gui::Key::Unknown;
    }
}

constexpr int16_t modifier_shift = 1 << 0;
constexpr int16_t modifier_alt = 1 << 1;
constexpr int16_t modifier_command = 1 << 2; // the platform's Ctrl
constexpr int16_t modifier_control = 1 << 3; // the platform's Super

template <int face_index>
PlugView* self(void* face) {
    // face points at faces_[face_index]; stepping back that many pointers reaches faces_[0], which
    // the destructor's assertion pins to the object's start.
    return reinterpret_cast<PlugView*>(static_cast<void**>(face) - face_index);
}

template <int f>
constexpr FUnknownVtbl unknown() {
    // The three FUnknown entries for face f, so querying, adding or releasing through any face
    // acts on the same object.
    return {
        [](void* s, const TUID iid, void** obj) -> tresult {
            return self<f>(s)->query_interface(iid, obj);
        },
        [](void* s) -> uint32_t { return self<f>(s)->add_ref(); },
        [](void* s) -> uint32_t { return self<f>(s)->release(); },
    };
}

} // namespace

struct PlugViewTables {
    static constexpr int V = PlugView::ViewFace;
    static constexpr int T = PlugView::TimerFace;
    static constexpr int E = PlugView::EventFace;

    static constexpr IPlugViewVtbl view{
        unknown<V>(),
        [](void* s, FIDString type) -> tresult {
            return self<V>(s)->is_platform_type_supported(type);
        },
        [](void* s, void* parent, FIDString type) -> tresult {
            return self<V>(s)->attached(parent, type);
        },
        [](void* s) -> tresult { return self<V>(s)->removed(); },
        [](void* s, float distance) -> tresult { return self<V>(s)->on_wheel(distance); },
        [](void* s, char16 key, int16_t code, int16_t modifiers) -> tresult {
            // One handler serves key down and key up, told apart by the last argument.
            return self<V>(s)->on_key(key, code, modifiers, true);
        },
        [](void* s, char16 key, int16_t code, int16_t modifiers) -> tresult {
            return self<V>(s)->on_key(key, code, modifiers, false);
        },
        [](void* s, ViewRect* size) -> tresult { return self<V>(s)->get_size(size); },
        [](void* s, ViewRect* size) -> tresult { return self<V>(s)->on_size(size); },
        [](void* s, TBool state) -> tresult { return self<V>(s)->on_focus(state); },
        [](void* s, IPlugFrame* frame) -> tresult { return self<V>(s)->set_frame(frame); },
        [](void* s) -> tresult { return self<V>(s)->can_resize(); },
        [](void* s, ViewRect* rect) -> tresult { return self<V>(s)->check_size_constraint(rect); },
    };
    static constexpr ITimerHandlerVtbl timer{
        unknown<T>(),
        [](void* s) { self<T>(s)->on_timer(); },
    };
    static constexpr IEventHandlerVtbl event{
        unknown<E>(),
        [](void* s, FileDescriptor fd) { self<E>(s)->on_fd_is_set(fd); },
    };
};

IPlugView* PlugView::create(std::unique_ptr<gui::Editor> editor, GestureSetter& setter,
                            FUnknown* owner) {
    // No editor, or a failed allocation, yields null instead of a view.
    if (!editor) return nullptr;
    auto* view = new (std::nothrow) PlugView(std::move(editor), setter, owner);
    return view != nullptr ? static_cast<IPlugView*>(view->face(ViewFace)) : nullptr;
}

const char* PlugView::platform_type() {
    return gui::native_window_api == gui::WindowApi::X11 ? kPlatformTypeX11EmbedWindowID
                                                         : kPlatformTypeHWND;
}

PlugView::PlugView(std::unique_ptr<gui::Editor> editor, GestureSetter& setter, FUnknown* owner)
    : faces_{&PlugViewTables::view, &PlugViewTables::timer, &PlugViewTables::event}, owner_(owner),
      setter_(setter), editor_(std::move(editor)) {
    // The owner stays referenced for the view's lifetime and is released in the destructor.
    if (owner_ != nullptr) vst3::add_ref(owner_);
}

PlugView::~PlugView() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(PlugView, faces_) == 0, "a face's address must lead to the object");
#pragma GCC diagnostic pop
    // detach runs while the editor still exists, so handlers are unregistered and gestures ended
    // before the editor is destroyed.
    detach();
    editor_.reset();
    if (owner_ != nullptr) vst3::release(owner_);
}

tresult PlugView::query_interface(const char* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // Every failure leaves *obj null; FUnknown maps to the view face.
    if (iid::FUnknown.matches(iid) || iid::IPlugView.matches(iid))
        *obj = face(ViewFace);
    else if (iid::ITimerHandler.matches(iid))
        *obj = face(TimerFace);
    else if (iid::IEventHandler.matches(iid))
        *obj = face(EventFace);
    if (*obj == nullptr) return kNoInterface;
    // Each face handed out carries one reference, which can be released through any face.
    add_ref();
    return kResultOk;
}

uint32_t PlugView::add_ref() {
    return ref_count_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t PlugView::release() {
    // acq_rel makes the deleting thread see every other holder's writes before the delete.
    const uint32_t left = ref_count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult PlugView::is_platform_type_supported(FIDString type) const {
    return type != nullptr && std::strcmp(type, platform_type()) == 0 ? kResultTrue : kResultFalse;
}

tresult PlugView::attached(void* parent, FIDString type) {
    if (parent == nullptr || is_platform_type_supported(type) != kResultTrue)
        return kInvalidArgument;
    // An open view refuses a second attach rather than replacing the first.
    if (view_) return kResultFalse;
    // Frames come from the host's run loop, reached through the frame set before attaching.
    IRunLoop* run_loop = frame_ != nullptr ? query<IRunLoop>(frame_, iid::IRunLoop) : nullptr;
    // Any exception from opening is caught and treated as a failed open, so none crosses into the
    // host.
    try {
        view_ = gui::EditorView::open(
            *editor_, {gui::native_window_api, reinterpret_cast<uintptr_t>(parent)}, setter_, {},
            [&setter = setter_] { setter.end_idle_gestures(); });
    } catch (...) {
        view_.reset();
    }
    // Stored before the failure check, so detach also releases the run loop on the failure path.
    run_loop_ = run_loop;
    if (!view_) {
        detach();
        return kResultFalse;
    }
    // A view that needs the host's timer cannot run without it: a missing run loop or a refused
    // registration undoes the attach.
    if (view_->wants_host_timer()) {
        timer_registered_ =
            run_loop_ != nullptr &&
            run_loop_->vtbl->register_timer(run_loop_, static_cast<ITimerHandler*>(face(TimerFace)),
                                            gui::EditorView::frame_interval_ms) == kResultOk;
        if (!timer_registered_) {
            detach();
            return kResultFalse;
        }
    }
    // Without the host watching the connection, each frame still drains it first.
    const int fd = view_->event_fd();
    if (fd >= 0 && run_loop_ != nullptr)
        fd_registered_ =
            run_loop_->vtbl->register_event_handler(
                run_loop_, static_cast<IEventHandler*>(face(EventFace)), fd) == kResultOk;
    return kResultOk;
}

tresult PlugView::removed() {
    if (!view_) return kResultFalse;
    detach();
    return kResultOk;
}

void PlugView::detach() {
    if (run_loop_ != nullptr) {
        // Only what attached registered is unregistered, and the flags reset, so a repeated detach
        // does nothing more.
        if (timer_registered_)
            run_loop_->vtbl->unregister_timer(run_loop_,
                                              static_cast<ITimerHandler*>(face(TimerFace)));
        if (fd_registered_)
            run_loop_->vtbl->unregister_event_handler(run_loop_,
                                                      static_cast<IEventHandler*>(face(EventFace)));
        vst3::release(run_loop_);
        run_loop_ = nullptr;
    }
    timer_registered_ = fd_registered_ = false;
    // A closed window holds no knob: the host hears every open gesture end.
    if (view_) setter_.end_all_gestures();
    // The view is destroyed last, after its handlers are gone from the run loop.
    view_.reset();
}

// The wheel reaches the window directly through the window system.
tresult PlugView::on_wheel(float) {
    return kResultFalse;
}

// Keys belong to the host unless a text field of the editor is being edited.
tresult PlugView::on_key(char16 key, int16_t key_code, int16_t modifiers, bool down) {
    if (!view_) return kResultFalse;
    gui::Context& context = view_->session().context();
    // kResultFalse hands the key back to the host.
    if (!context.wants_keyboard()) return kResultFalse;
    gui::InputQueue& input = context.input();
    gui::Modifiers mods;
    mods.shift = (modifiers & modifier_shift) != 0;
    mods.alt = (modifiers & modifier_alt) != 0;
    mods.ctrl = (modifiers & modifier_command) != 0;
    mods.super = (modifiers & modifier_control) != 0;
    // The modifier state is pushed before every key, so the editor reads each key with the current
    // modifiers.
    input.push(gui::InputEvent::modifiers_event(mods));
    const gui::Key named = key_of(key_code);
    if (named != gui::Key::Unknown) input.push(gui::InputEvent::key_event(named, down));
    // Text goes in on key down only, for printable characters (no control codes, no DEL), and
    // never with Ctrl held, so Ctrl+A types no 'a'.
    if (down && key >= 0x20 && key != 0x7F && !mods.ctrl) input.push(gui::InputEvent::text(key));
    // kResultTrue tells the host that the editor took the key.
    return kResultTrue;
}

tresult PlugView::get_size(ViewRect* size) const {
    if (size == nullptr) return kInvalidArgument;
    // The editor's fixed size, placed at the origin.
    const gui::Size s = editor_->size();
    *size = {0, 0, static_cast<int32_t>(s.width), static_cast<int32_t>(s.height)};
    return kResultOk;
}

tresult PlugView::on_size(ViewRect* new_size) const {
    if (new_size == nullptr) return kInvalidArgument;
    const gui::Size s = editor_->size();
    const bool ours = new_size->right - new_size->left == static_cast<int32_t>(s.width) &&
                      new_size->bottom - new_size->top == static_cast<int32_t>(s.height);
    // Only a rectangle of exactly the editor's size is accepted; any other gets kResultFalse.
    return ours ? kResultOk : kResultFalse;
}

tresult PlugView::on_focus(TBool) {
    return kResultOk;
}

// The frame is the host's; it stays valid until the host sets another or none.
tresult PlugView::set_frame(IPlugFrame* frame) {
    frame_ = frame;
    return kResultOk;
}

tresult PlugView::can_resize() const {
    return kResultFalse;
}

tresult PlugView::check_size_constraint(ViewRect* rect) const {
    if (rect == nullptr) return kInvalidArgument;
    const gui::Size s = editor_->size();
    // The top-left corner is kept and the size forced to the editor's: left 10, top 20 with a 400
    // by 300 editor gives right 410, bottom 320.
    rect->right = rect->left + static_cast<int32_t>(s.width);
    rect->bottom = rect->top + static_cast<int32_t>(s.height);
    return kResultTrue;
}

void PlugView::on_timer() {
    // Timer and descriptor callbacks that arrive after detach find no view and do nothing.
    if (view_) view_->on_timer();
}

void PlugView::on_fd_is_set(FileDescriptor) {
    if (view_) view_->on_fd_ready();
}

} // namespace fw::vst3
