#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct ImGuiIO;

namespace fw::gui {

enum class MouseButton : uint8_t { Left, Right, Middle };

/// Keys the editor's widgets react to (text fields, popups). Everything else
/// arrives as text or goes on to the host.
enum class Key : uint8_t {
    Unknown,
    Tab,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Delete,
    Backspace,
    Space,
    Enter,
    Escape,
    KeypadEnter,
    A,
    C,
    V,
    X,
    Y,
    Z,
    Count
};

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    friend constexpr bool operator==(Modifiers, Modifiers) = default;
};

/// One input event in platform-neutral form: the platform layer translates
/// native events into these, the test harness makes them up.
struct InputEvent {
    enum class Kind : uint8_t {
        MouseMove,
        MouseLeave,
        MouseButton,
        Wheel,
        Key,
        Text,
        Modifiers,
        Focus
    };
    Kind kind = Kind::MouseMove;
    float x = 0.0f; // position, or wheel steps
    float y = 0.0f;
    MouseButton button = MouseButton::Left;
    Key key = Key::Unknown;
    bool down = false; // button/key pressed, or window focused
    uint32_t codepoint = 0;
    Modifiers modifiers;

    static InputEvent mouse_move(float x, float y) {
        InputEvent e = of(Kind::MouseMove);
        e.x = x;
        e.y = y;
        return e;
    }
    static InputEvent mouse_leave() { return of(Kind::MouseLeave); }
    static InputEvent mouse_button(MouseButton b, bool down) {
        InputEvent e = of(Kind::MouseButton);
        e.button = b;
        e.down = down;
        return e;
    }
    static InputEvent wheel(float dx, float dy) {
        InputEvent e = of(Kind::Wheel);
        e.x = dx;
        e.y = dy;
        return e;
    }
    static InputEvent key_event(Key k, bool down) {
        InputEvent e = of(Kind::Key);
        e.key = k;
        e.down = down;
        return e;
    }
    static InputEvent text(uint32_t codepoint) {
        InputEvent e = of(Kind::Text);
        e.codepoint = codepoint;
        return e;
    }
    static InputEvent modifiers_event(Modifiers m) {
        InputEvent e = of(Kind::Modifiers);
        e.modifiers = m;
        return e;
    }
    static InputEvent focus(bool focused) {
        InputEvent e = of(Kind::Focus);
        e.down = focused;
        return e;
    }

private:
    static InputEvent of(Kind k) {
        InputEvent e;
        e.kind = k;
        return e;
    }
};

/// Events gathered between frames. A frame polls state, so a press and a
/// release that arrive before the same frame would cancel out: each frame takes
/// events only up to the second change of any one button or key, and the rest
/// wait for the next frame. That way a quick click is still seen as a click.
class InputQueue {
public:
    InputQueue() { events_.reserve(64); }

    void push(const InputEvent& e) { events_.push_back(e); }
    bool empty() const { return events_.empty(); }
    std::size_t size() const { return events_.size(); }
    /// The events no frame has taken yet, oldest first.
    std::span<const InputEvent> pending() const { return events_; }

    /// Applies this frame's share of the queued events to ImGui's input state.
    void apply(ImGuiIO& io);

    /// Points ImGui's key map at our Key values; once per context.
    static void install_key_map(ImGuiIO& io);

private:
    bool is_shift_redo(const InputEvent& e, const ImGuiIO& io) const;

    std::vector<InputEvent> events_;
    bool shift_ = false;     // as the platform reports it
    bool redo_held_ = false; // Ctrl+Shift+Z, handed to ImGui as Ctrl+Y
};

} // namespace fw::gui
