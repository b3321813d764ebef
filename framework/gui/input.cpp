/*
 * Turns queued events into ImGui's polled input state once per frame. install_key_map points
 * ImGui's key slots at Key values, so KeysDown is indexed by Key. apply reads the queue oldest
 * first, stops before a second change to any one button or key, and erases only what it took.
 * shift_ and redo_held_ persist across frames, so Shift stays hidden until Z is released.
 */
#include "framework/gui/input.h"

#include <imgui.h>

#include <array>
#include <cfloat>

namespace fw::gui {

void InputQueue::install_key_map(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = int(Key::Tab);
    io.KeyMap[ImGuiKey_LeftArrow] = int(Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = int(Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = int(Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = int(Key::Down);
    io.KeyMap[ImGuiKey_PageUp] = int(Key::PageUp);
    io.KeyMap[ImGuiKey_PageDown] = int(Key::PageDown);
    io.KeyMap[ImGuiKey_Home] = int(Key::Home);
    io.KeyMap[ImGuiKey_End] = int(Key::End);
    io.KeyMap[ImGuiKey_Insert] = int(Key::Insert);
    io.KeyMap[ImGuiKey_Delete] = int(Key::Delete);
    io.KeyMap[ImGuiKey_Backspace] = int(Key::Backspace);
    io.KeyMap[ImGuiKey_Space] = int(Key::Space);
    io.KeyMap[ImGuiKey_Enter] = int(Key::Enter);
    io.KeyMap[ImGuiKey_Escape] = int(Key::Escape);
    io.KeyMap[ImGuiKey_KeyPadEnter] = int(Key::KeypadEnter);
    io.KeyMap[ImGuiKey_A] = int(Key::A);
    io.KeyMap[ImGuiKey_C] = int(Key::C);
    io.KeyMap[ImGuiKey_V] = int(Key::V);
    io.KeyMap[ImGuiKey_X] = int(Key::X);
    io.KeyMap[ImGuiKey_Y] = int(Key::Y);
    io.KeyMap[ImGuiKey_Z] = int(Key::Z);
}

// Dear ImGui's text fields take Ctrl+Shift+Z as redo only in their macOS mode, and Ctrl+Y
// elsewhere: while a field is edited, Ctrl+Shift+Z is handed over as Ctrl+Y, Shift hidden
// until Z is let go.
bool InputQueue::is_shift_redo(const InputEvent& e, const ImGuiIO& io) const {
    if (e.key != Key::Z) return false;
    // While redo is held, the Z release also becomes a Y release whatever the modifiers are by
    // then, so Y is not left down.
    if (redo_held_) return true;
    return e.down && io.WantTextInput && io.KeyCtrl && shift_ && !io.KeyAlt && !io.KeySuper;
}

void InputQueue::apply(ImGuiIO& io) {
    // Wheel motion is a per-frame delta; it starts from zero every frame.
    io.MouseWheel = 0.0f;
    io.MouseWheelH = 0.0f;

    std::array<bool, 3> button_changed{};
    std::array<bool, std::size_t(Key::Count)> key_changed{};
    std::size_t taken = 0;
    for (; taken < events_.size(); ++taken) {
        const InputEvent& e = events_[taken];
        switch (e.kind) {
        case InputEvent::Kind::MouseMove:
            io.MousePos = ImVec2(e.x, e.y);
            break;
        case InputEvent::Kind::MouseLeave:
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            break;
        case InputEvent::Kind::MouseButton: {
            const auto b = std::size_t(e.button);
            // A press on a button already down changes nothing and never ends this frame's share.
            if (io.MouseDown[b] == e.down) break;
            // For the queue press, release, press of Left, the first press is taken and the
            // release stops the loop. The release and the second press wait for the next frame, so
            // ImGui still sees the click.
            if (button_changed[b]) goto done;
            button_changed[b] = true;
            io.MouseDown[b] = e.down;
            break;
        }
        case InputEvent::Kind::Wheel:
            io.MouseWheelH += e.x;
            io.MouseWheel += e.y;
            break;
        case InputEvent::Kind::Key: {
            const bool redo = is_shift_redo(e, io);
            const auto k = std::size_t(redo ? Key::Y : e.key);
            // Unknown and out-of-range keys are dropped but still count as taken.
            if (k == 0 || k >= key_changed.size()) break;
            if (io.KeysDown[k] != e.down) {
                if (key_changed[k]) goto done;
                key_changed[k] = true;
                io.KeysDown[k] = e.down;
            }
            if (redo) {
                redo_held_ = e.down;
                // On release, Shift reappears if the platform still reports it held.
                io.KeyShift = shift_ && !redo_held_;
            }
            break;
        }
        case InputEvent::Kind::Text:
            io.AddInputCharacter(e.codepoint);
            break;
        case InputEvent::Kind::Modifiers:
            io.KeyCtrl = e.modifiers.ctrl;
            shift_ = e.modifiers.shift;
            io.KeyShift = shift_ && !redo_held_;
            io.KeyAlt = e.modifiers.alt;
            io.KeySuper = e.modifiers.super;
            break;
        case InputEvent::Kind::Focus:
            io.AddFocusEvent(e.down);
            // Keys held now are let go where we do not hear them.
            if (!e.down) redo_held_ = false;
            break;
        }
    }
done:
    // After a goto, taken is the index of the event that stopped the loop, so that event and all
    // later ones stay queued.
    events_.erase(events_.begin(), events_.begin() + std::ptrdiff_t(taken));
}

} // namespace fw::gui
