#pragma once

// Areas that float above the window's panels: the delay-pattern menu and the
// preset browser. They are placed by the caller, kept inside the window, drawn
// in front of everything the panels draw, and close on a click outside them.

#include "editor/frame.h"
#include "framework/gui/style.h"

#include <string_view>

namespace quorvin::editor {

/// Where an area of `size` goes so that it stays inside a window of `window`
/// size: `wanted` moved left and up (never past the window's left or top edge)
/// as far as needed.
fw::gui::Vec2 keep_inside(fw::gui::Vec2 wanted, fw::gui::Vec2 size, fw::gui::Vec2 window);

/// The window's size in logical pixels.
fw::gui::Vec2 window_size();

/// A fixed area in front of the panels, its top-left corner at `top_left`.
/// Draw its contents between the constructor and `end()`; `end()` returns the
/// rectangle the contents took.
class Overlay {
public:
    Overlay(std::string_view id, fw::gui::Vec2 top_left);
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    /// Paints `fill` (and `stroke`, when it has a width) under everything the
    /// contents drew, over the contents' rectangle, and returns that rectangle.
    fw::gui::Rect end(fw::gui::Color32 fill, fw::gui::Stroke stroke, float corner_radius);

private:
    bool ended_ = false;
};

/// Whether a click of any pointer button landed in this frame outside every
/// one of `rects` (edges count as inside). A click with no known pointer
/// position counts as inside.
bool clicked_outside(std::initializer_list<fw::gui::Rect> rects);

/// `rect` grown by `amount` px on every side.
fw::gui::Rect grown(fw::gui::Rect rect, float amount);

} // namespace quorvin::editor
