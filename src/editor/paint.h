#pragma once

// Drawing with the exact geometry the controls are specified in. ImGui's own
// AddLine moves both ends half a pixel towards the pixel centres (right for
// crisp one-pixel rules); arcs and pointers are drawn through these instead,
// so every point lands where the control's geometry puts it.

#include "framework/gui/context.h"

#include <string_view>

struct ImDrawList;
struct ImVec2;

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;
using fw::gui::Vec2;

/// A point in ImGui's own form.
ImVec2 im(Vec2 v);

/// The size of `text` set in `font` on one line.
Vec2 text_size(const fw::gui::Context& ctx, std::string_view text, FontId font);

/// The painter of the current window.
ImDrawList& painter();

/// A straight segment from `a` to `b`, `width` px wide.
void segment(ImDrawList& draw, Vec2 a, Vec2 b, float width, Color32 color);

/// A circle's outline of `radius` (to the middle of its `width`).
void ring(ImDrawList& draw, Vec2 center, float radius, float width, Color32 color);

/// A filled circle.
void dot(ImDrawList& draw, Vec2 center, float radius, Color32 color);

/// `text` in `font` with its top-left corner at `top_left`.
void paint_text(const fw::gui::Context& ctx, ImDrawList& draw, Vec2 top_left,
                std::string_view text, FontId font, Color32 color);

/// `text` in `font`, centred both ways on `center`.
void centered_text(const fw::gui::Context& ctx, ImDrawList& draw, Vec2 center,
                   std::string_view text, FontId font, Color32 color);

/// The point at `radius` from `center` in direction `angle` (radians, y down).
Vec2 polar(Vec2 center, float radius, float angle);

} // namespace quorvin::editor
