#pragma once

#include <cstdint>

namespace fw::gui {

/// An 8-bit RGBA colour with straight (unmultiplied) alpha, the form in which
/// the editor's colours are written down. Dear ImGui blends straight alpha, so
/// the value goes to the painter unchanged.
struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    static constexpr Color32 rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255}; }
    static constexpr Color32 rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return {r, g, b, a};
    }
    /// 0xRRGGBB, opaque.
    static constexpr Color32 hex(uint32_t rrggbb, uint8_t alpha = 255) {
        return {uint8_t(rrggbb >> 16), uint8_t(rrggbb >> 8), uint8_t(rrggbb), alpha};
    }
    static constexpr Color32 transparent() { return {0, 0, 0, 0}; }

    /// Packed the way ImGui's ImU32 colours are (A in the top byte, R in the lowest).
    constexpr uint32_t packed() const {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    static constexpr Color32 from_packed(uint32_t c) {
        return {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    }

    friend constexpr bool operator==(Color32, Color32) = default;
};

} // namespace fw::gui
