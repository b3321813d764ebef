#pragma once

#include "framework/gui/editor.h"
#include "framework/gui/testing/draw_inspect.h"
#include "framework/params/param.h"
#include "framework/process/param_setter.h"

#include <memory>
#include <string_view>
#include <vector>

struct ImDrawData;

namespace fw::gui {

/// A host context that records every set. By default it also applies the
/// value to the parameter at once, as our wrappers do.
class RecordingSetter final : public ParamSetter {
public:
    struct Call {
        const Param* param;
        double normalized;
    };

    void set_normalized(const Param& param, double normalized) override {
        calls.push_back({&param, normalized});
        if (apply) const_cast<Param&>(param).set_normalized(normalized);
    }

    std::vector<Call> calls;
    bool apply = true;
};

/// Runs editor frames headless: a fresh GUI context (fonts built, build
/// callback run, as on a window opening), synthetic input, a frame clock that
/// advances by a fixed step, and the frame's draw lists for inspection.
class Harness {
public:
    explicit Harness(const Editor& editor, double frame_step = 0.015);

    Context& context() { return session_->context(); }
    RecordingSetter& setter() { return setter_; }

    void move_mouse(float x, float y) { push(InputEvent::mouse_move(x, y)); }
    void mouse_leave() { push(InputEvent::mouse_leave()); }
    void press(MouseButton b = MouseButton::Left) { push(InputEvent::mouse_button(b, true)); }
    void release(MouseButton b = MouseButton::Left) { push(InputEvent::mouse_button(b, false)); }
    void scroll(float dy) { push(InputEvent::wheel(0.0f, dy)); }
    void key(Key k, bool down) { push(InputEvent::key_event(k, down)); }
    void set_modifiers(Modifiers m) { push(InputEvent::modifiers_event(m)); }
    /// Queues text input, UTF-8.
    void type(std::string_view text);
    /// Moves there, presses and releases over the next two frames.
    void click(float x, float y);
    /// Drags from one point to another over `steps` frames, button held.
    void drag(Vec2 from, Vec2 to, int steps);

    const ImDrawData& run_frame();
    void run_frames(int count);
    /// Lets the clock jump (animations, blinking, double-click timing).
    void advance_clock(double seconds) { now_ += seconds; }
    double now() const { return now_; }

    const ImDrawData& draw_data() const { return *draw_data_; }
    std::vector<TextRun> texts() const;
    /// The first painted run whose text equals `text`, if any.
    std::optional<TextRun> find_text(std::string_view text) const;
    std::optional<Rect> bounds_of(Color32 color) const { return color_bounds(*draw_data_, color); }
    std::optional<Rect> bounds_of(Color32 color, Rect within) const {
        return color_bounds(*draw_data_, color, within);
    }

private:
    void push(const InputEvent& e) { session_->context().input().push(e); }

    std::unique_ptr<Session> session_;
    RecordingSetter setter_;
    double frame_step_;
    double now_ = 0.0;
    const ImDrawData* draw_data_ = nullptr;
};

} // namespace fw::gui
