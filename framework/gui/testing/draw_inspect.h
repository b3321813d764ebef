#pragma once

#include "framework/gui/fonts.h"
#include "framework/gui/style.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

struct ImDrawData;

namespace fw::gui {

/// One line of text as it was painted: consecutive glyphs of one font and
/// colour on one baseline. Gaps are read back as spaces; a gap wider than a
/// few spaces starts a new run.
struct TextRun {
    std::string text; // UTF-8
    FontId font;
    Color32 color;
    Rect bounds; // of the glyph quads
};

/// Reads the text back out of ImGui's draw lists by matching glyph quads
/// against the atlas of `fonts`; needs no GL.
std::vector<TextRun> read_texts(const ImDrawData& draw_data, std::span<const BakedFont> fonts);

/// The box around every vertex painted in exactly `color`; none if unused.
std::optional<Rect> color_bounds(const ImDrawData& draw_data, Color32 color);
/// The same, counting only the vertices inside `within`.
std::optional<Rect> color_bounds(const ImDrawData& draw_data, Color32 color, Rect within);

} // namespace fw::gui
