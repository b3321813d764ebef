#pragma once

#include "framework/gui/color.h"
#include "gui/theme.h"

#include <cstdint>

namespace pellmor::gui {

// A palette colour as the painter takes it (straight alpha, ImGui's packing).
inline uint32_t packed(Rgba c) {
    return fw::gui::Color32{c.r, c.g, c.b, c.a}.packed();
}

} // namespace pellmor::gui
