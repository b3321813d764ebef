#pragma once

#include "framework/gui/color.h"
#include "gui/theme.h"

namespace quorvin::editor {

/// A palette colour in the painter's form.
constexpr fw::gui::Color32 to_color(pellmor::gui::Rgba c) {
    return {c.r, c.g, c.b, c.a};
}

} // namespace quorvin::editor
