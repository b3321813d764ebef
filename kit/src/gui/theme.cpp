/*
 * Builds the kit's palette as a `Theme` value from opaque 0xRRGGBB constants.
 */
#include "gui/theme.h"

namespace pellmor::gui {

namespace {

// The shifts move each channel into the low byte, and the conversion to `uint8_t` keeps only that
// byte. For example, 0x94A3B8 gives r 0x94, g 0xA3, b 0xB8. Alpha is always 255.
constexpr Rgba rgb(uint32_t rrggbb) {
    return {uint8_t(rrggbb >> 16), uint8_t(rrggbb >> 8), uint8_t(rrggbb), 255};
}

} // namespace

// Designated initializers must follow the member order declared in `Theme`. Several slots share a
// colour, for example `surface`, `control_bg`, `knob_bg` and `inset_bg`.
Theme Theme::current() {
    return Theme{
        .background = rgb(0x09090B),
        .surface = rgb(0x18181B),
        .surface_raised = rgb(0x1F1F23),
        .surface_elevated = rgb(0x27272A),
        .text = rgb(0xFAFAFA),
        .text_secondary = rgb(0xA1A1AA),
        .text_muted = rgb(0x71717A),
        .border = rgb(0x27272A),
        .control_bg = rgb(0x18181B),
        .control_bg_hover = rgb(0x27272A),
        .control_bg_active = rgb(0x343438),
        .control_text = rgb(0xA1A1AA),
        .accent = rgb(0x94A3B8),
        .accent_bright = rgb(0xCBD5E1),
        .knob_bg = rgb(0x18181B),
        .knob_track = rgb(0x343438),
        .knob_value = rgb(0x94A3B8),
        .inset_bg = rgb(0x18181B),
        .success = rgb(0x4ADE80),
        .warning = rgb(0xFACC15),
        .error = rgb(0xF87171),
    };
}

} // namespace pellmor::gui
