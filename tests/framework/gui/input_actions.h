/*
 * Each Action pairs one native event with the exact InputEvent sequence expected from it, compared
 * in order with same() and printed with describe() when they differ. The table holds one order: a
 * modifiers event first, then the pointer position, then the button, wheel, key or text event;
 * leaving the window and focus changes carry only their own event. A printable character adds a
 * text event after its key, while control characters such as the 0x03 of Ctrl+C or the Escape,
 * Enter and Backspace codes add none. A key with no Key of its own, like F5, still yields the
 * modifiers event and nothing more.
 */
#pragma once

// What the user does, as one native event of the window system reports it, and the input events
// the editor must get from it. The X11 window and the Win32 window are both checked against
// this one table, so the two translate alike.
//
// Keys carry their X11 keysym and their Win32 virtual-key code (with the extended-key flag and
// the character WM_CHAR then brings, 0 for none): the numbers are the window systems' own.

#include "framework/gui/input.h"

#include <span>
#include <string>
#include <vector>

namespace input_actions {

using fw::gui::InputEvent;
using fw::gui::Key;
using fw::gui::Modifiers;
using fw::gui::MouseButton;

struct Action {
    // Kind picks which fields a translation reads: pointer kinds use x, y and button, Wheel uses
    // the wheel steps, and key kinds use the key codes.
    enum class Kind { Move, Press, Release, Wheel, Leave, KeyDown, KeyUp, FocusGained, FocusLost };
    // The label named in failure messages.
    const char* what = "";
    Kind kind = Kind::Move;
    // Modifiers held when the event happens; each pointer or key action expects them reported
    // before anything else.
    Modifiers modifiers = {};
    // Pointer position carried by the native event; the rows leave it at 0 for Leave, key and
    // focus actions.
    int x = 0, y = 0;
    // Read only by Press and Release rows.
    MouseButton button = MouseButton::Left;
    // Tilting the wheel left gives +1 on x, so the expected wheel event keeps the native sign.
    int wheel_x = 0, wheel_y = 0; // steps: +y away from the user, +x to the left
    unsigned long keysym = 0;     // X11
    unsigned virtual_key = 0;     // Win32
    // Keypad Enter shares Enter's virtual key; only this flag tells the two apart, giving
    // Key::KeypadEnter instead of Key::Enter.
    bool extended = false;        // Win32
    // Left 0 for keys that bring no WM_CHAR, such as the arrows and F5.
    char32_t character = 0;       // what the key types, as WM_CHAR brings it
    // The full ordered sequence; a translation that adds or drops an event fails.
    std::vector<InputEvent> expected;
};

// Short form for the modifiers event every pointer and key row starts with.
inline InputEvent mods(Modifiers m) {
    return InputEvent::modifiers_event(m);
}

// Builds a fresh table on each call; fields a row does not set keep their defaults.
inline std::vector<Action> actions() {
    using K = Action::Kind;
    const Modifiers none{};
    // Designated initialisers leave the other modifiers false, so each set names exactly the keys
    // held.
    const Modifiers ctrl{.ctrl = true};
    const Modifiers shift{.shift = true};
    const Modifiers alt_super{.alt = true, .super = true};
    // The table gives whole-pixel positions; the expected events carry them as floats.
    const auto at = [](int x, int y) { return InputEvent::mouse_move(float(x), float(y)); };
    const auto button = [](MouseButton b, bool down) { return InputEvent::mouse_button(b, down); };
    const auto key = [](Key k, bool down) { return InputEvent::key_event(k, down); };
    return {
        {.what = "pointer moves",
         .kind = K::Move,
         .modifiers = none,
         .x = 30,
         .y = 40,
         .expected = {mods(none), at(30, 40)}},
        {.what = "pointer moves with Shift",
         .kind = K::Move,
         .modifiers = shift,
         .x = 899,
         .y = 0,
         .expected = {mods(shift), at(899, 0)}},
        {.what = "left press with Ctrl",
         .kind = K::Press,
         .modifiers = ctrl,
         .x = 12,
         .y = 34,
         .button = MouseButton::Left,
         .expected = {mods(ctrl), at(12, 34), button(MouseButton::Left, true)}},
        {.what = "left release",
         .kind = K::Release,
         .modifiers = none,
         .x = 50,
         .y = 60,
         .button = MouseButton::Left,
         .expected = {mods(none), at(50, 60), button(MouseButton::Left, false)}},
        {.what = "right press",
         .kind = K::Press,
         .modifiers = none,
         .x = 5,
         .y = 6,
         .button = MouseButton::Right,
         .expected = {mods(none), at(5, 6), button(MouseButton::Right, true)}},
        {.what = "middle release with Alt and Super",
         .kind = K::Release,
         .modifiers = alt_super,
         .x = 7,
         .y = 8,
         .button = MouseButton::Middle,
         .expected = {mods(alt_super), at(7, 8), button(MouseButton::Middle, false)}},
        {.what = "wheel away from the user",
         .kind = K::Wheel,
         .modifiers = none,
         .x = 100,
         .y = 200,
         .wheel_y = 1,
         .expected = {mods(none), at(100, 200), InputEvent::wheel(0.0f, 1.0f)}},
        {.what = "wheel towards the user with Ctrl",
         .kind = K::Wheel,
         .modifiers = ctrl,
         .x = 100,
         .y = 200,
         .wheel_y = -1,
         .expected = {mods(ctrl), at(100, 200), InputEvent::wheel(0.0f, -1.0f)}},
        {.what = "wheel tilted left",
         .kind = K::Wheel,
         .modifiers = none,
         .x = 1,
         .y = 2,
         .wheel_x = 1,
         .expected = {mods(none), at(1, 2), InputEvent::wheel(1.0f, 0.0f)}},
        {.what = "wheel tilted right",
         .kind = K::Wheel,
         .modifiers = none,
         .x = 1,
         .y = 2,
         .wheel_x = -1,
         .expected = {mods(none), at(1, 2), InputEvent::wheel(-1.0f, 0.0f)}},
        {.what = "pointer leaves", .kind = K::Leave, .expected = {InputEvent::mouse_leave()}},
        {.what = "a typed",
         .kind = K::KeyDown,
         .modifiers = none,
         .keysym = 0x61,
         .virtual_key = 'A',
         .character = U'a',
         .expected = {mods(none), key(Key::A, true), InputEvent::text(U'a')}},
        {.what = "a released",
         .kind = K::KeyUp,
         .modifiers = none,
         .keysym = 0x61,
         .virtual_key = 'A',
         .expected = {mods(none), key(Key::A, false)}},
        {.what = "Ctrl+C: a key, no text",
         .kind = K::KeyDown,
         .modifiers = ctrl,
         .keysym = 0x63,
         .virtual_key = 'C',
         .character = 0x03,
         .expected = {mods(ctrl), key(Key::C, true)}},
        {.what = "Escape with Shift",
         .kind = K::KeyDown,
         .modifiers = shift,
         .keysym = 0xff1b,
         .virtual_key = 0x1B,
         .character = 0x1B,
         .expected = {mods(shift), key(Key::Escape, true)}},
        {.what = "Enter",
         .kind = K::KeyDown,
         .modifiers = none,
         .keysym = 0xff0d,
         .virtual_key = 0x0D,
         .character = 0x0D,
         .expected = {mods(none), key(Key::Enter, true)}},
        {.what = "keypad Enter",
         .kind = K::KeyDown,
         .modifiers = none,
         .keysym = 0xff8d,
         .virtual_key = 0x0D,
         .extended = true,
         .character = 0x0D,
         .expected = {mods(none), key(Key::KeypadEnter, true)}},
        {.what = "Backspace",
         .kind = K::KeyDown,
         .modifiers = none,
         .keysym = 0xff08,
         .virtual_key = 0x08,
         .character = 0x08,
         .expected = {mods(none), key(Key::Backspace, true)}},
        {.what = "left arrow",
         .kind = K::KeyDown,
         .modifiers = none,
         .keysym = 0xff51,
         .virtual_key = 0x25,
         .extended = true,
         .expected = {mods(none), key(Key::Left, true)}},
        {.what = "space",
         .kind = K::KeyDown,
         .modifiers = none,
         .keysym = 0x20,
         .virtual_key = 0x20,
         .character = U' ',
         .expected = {mods(none), key(Key::Space, true), InputEvent::text(U' ')}},
        {.what = "a key the editor does not use (F5)",
         .kind = K::KeyDown,
         .modifiers = none,
         .keysym = 0xffc2,
         .virtual_key = 0x74,
         .expected = {mods(none)}},
        {.what = "focus comes", .kind = K::FocusGained, .expected = {InputEvent::focus(true)}},
        {.what = "focus goes", .kind = K::FocusLost, .expected = {InputEvent::focus(false)}},
    };
}

// Field-by-field equality; positions compare as exact floats, which holds here because every
// expected position is a whole number.
inline bool same(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.button == b.button && a.key == b.key &&
           a.down == b.down && a.codepoint == b.codepoint && a.modifiers == b.modifiers;
}

// Sequences must match in length and in order; the same events in another order are not the same.
inline bool same(std::span<const InputEvent> got, const std::vector<InputEvent>& expected) {
    if (got.size() != expected.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!same(got[i], expected[i])) return false;
    return true;
}

// Turns events into text for failure messages, with every field as numbers and the four modifiers
// as 0/1 digits in the order ctrl, shift, alt, super.
inline std::string describe(std::span<const InputEvent> events) {
    std::string text;
    for (const InputEvent& e : events) {
        // down prints as up even for events where it means nothing, so equal sequences print
        // alike.
        text += "[kind " + std::to_string(int(e.kind)) + " at " + std::to_string(e.x) + "," +
                std::to_string(e.y) + " button " + std::to_string(int(e.button)) + " key " +
                std::to_string(int(e.key)) + (e.down ? " down" : " up") + " text " +
                std::to_string(e.codepoint) + " mods " + std::to_string(e.modifiers.ctrl) +
                std::to_string(e.modifiers.shift) + std::to_string(e.modifiers.alt) +
                std::to_string(e.modifiers.super) + "] ";
    }
    return text;
}

} // namespace input_actions
