#pragma once

#include "framework/gui/color.h"
#include "gui/theme.h"

#include <algorithm>
#include <cstdint>

namespace quorvin::editor {

/// A palette colour in the painter's form.
constexpr fw::gui::Color32 to_color(pellmor::gui::Rgba c) {
    return {c.r, c.g, c.b, c.a};
}

/// `c` with its alpha replaced.
constexpr fw::gui::Color32 with_alpha(fw::gui::Color32 c, uint8_t alpha) {
    c.a = alpha;
    return c;
}

/// An alpha byte from a value on its 0..255 scale, held to that scale.
constexpr uint8_t alpha_of(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

} // namespace quorvin::editor
