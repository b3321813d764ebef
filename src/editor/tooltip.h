#pragma once

// The one way the editor shows a tooltip. ImGui moves a tooltip in from the
// window's edges only when it fits, so every tooltip wraps its text well
// inside the window's width.

#include "editor/frame.h"

#include <optional>
#include <string_view>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;

/// The widest a tooltip's text runs before it wraps.
inline constexpr float tooltip_wrap_width = 320.0f;

/// Shows `text` by the pointer in this frame, in `font` (default: the body
/// text style) and `color` (default: the style's text colour).
void show_tooltip(const Ui& ui, std::string_view text, std::optional<FontId> font = {},
                  std::optional<Color32> color = {});

/// A tooltip whose labels the caller draws while this lives.
class Tooltip {
public:
    Tooltip();
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;
};

} // namespace quorvin::editor
