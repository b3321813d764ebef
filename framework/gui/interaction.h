#pragma once

#include "framework/gui/context.h"

#include <optional>
#include <string_view>

namespace fw::gui {

/// How far (px) a held pointer may move from where it was pressed and still
/// make a click; moving further turns the press into a drag.
inline constexpr float drag_threshold = 6.0f;

/// What an item listens for: clicks only, or clicks and drags.
enum class Sense : uint8_t { Click, ClickAndDrag };

/// What the pointer did to one item in this frame. Every widget reads its
/// input through this, so all agree on what a click, a drag and a
/// double-click are:
///   - a click is a primary press on the item and its release without the
///     pointer having moved more than `drag_threshold` from the press point
///     (reported on the release frame);
///   - a double-click is a click whose press came within the platform's
///     double-click time and distance of the press before it;
///   - a drag starts on the frame the held pointer first passes the threshold,
///     runs every frame the button stays down (a still frame too, with a zero
///     delta) and ends on the release frame; these are separate events, and a
///     drag is never also a click. The start frame's delta is the whole motion
///     since the press, so no movement is lost below the threshold.
/// A secondary click is the same with the right button, reported on its
/// release over the item; it does not take the pointer from other items.
/// An item holds the pointer from its press to the release: other items do not
/// see it as hovering meanwhile, wherever it goes.
struct Interaction {
    Rect rect;
    bool hovered = false;
    bool held = false; // pressed on this item, not yet released
    bool clicked = false;
    bool double_clicked = false;
    bool secondary_clicked = false; // a right press and release on the item, not moved
    bool drag_started = false;
    bool dragging = false; // including the start frame
    bool drag_ended = false;
    Vec2 drag_delta;             // pointer motion of this frame while dragging; y grows downwards
    Vec2 press_point;            // where the pointer went down, while held and on the release frame
    bool fine = false;           // Shift is held: controls take their fine steps
    std::optional<Vec2> pointer; // the latest pointer position, when known
};

/// Allocates an item of `size` at the layout cursor under `id` (unique within
/// the current ImGui ID scope) and reports the pointer's dealings with it.
Interaction interact(Context& ctx, std::string_view id, Vec2 size,
                     Sense sense = Sense::ClickAndDrag);

/// Whether any pointer button finished a click in this frame, on any item or
/// none: released without having moved past `drag_threshold` since its press.
/// Popups close on such a click outside them.
bool any_click();

/// Whether any part of `rect` is inside the current clip rectangle.
bool is_visible(Rect rect);

/// Shows the pointing-hand cursor for this frame.
void set_hand_cursor();

} // namespace fw::gui
