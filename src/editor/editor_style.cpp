/*
 * Sets up the editor's look on a GUI context. editor_build applies the kit's theme first, then
 * copies the resulting style, layers the editor's green-tinted overrides onto the copy and writes
 * it back. editor_fonts gives the text sizes for each font family.
 */
#include "editor/editor_style.h"

#include "gui/theme.h"

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::Shadow;
using fw::gui::Stroke;

void editor_build(fw::gui::Context& ctx) {
    // The theme goes in first so that the overrides below are laid over it rather than replaced by
    // it.
    pellmor::gui::Theme::apply(ctx);
    // The style is edited as a copy and stored back whole with set_style.
    fw::gui::Style style = ctx.style();
    apply_editor_overrides(style);
    ctx.set_style(style);
}

void apply_editor_overrides(fw::gui::Style& style) {
    auto& v = style.visuals;
    auto& w = v.widgets;
    w.inactive.bg_fill = Color32::hex(0x282D28, 180);
    w.inactive.weak_bg_fill = Color32::hex(0x232823, 160);
    w.hovered.bg_fill = Color32::hex(0x323C32, 200);
    w.hovered.weak_bg_fill = Color32::hex(0x2D372D, 180);
    w.active.bg_fill = Color32::hex(0x3C4B3C, 220);
    w.active.weak_bg_fill = Color32::hex(0x374637, 200);
    w.open.bg_fill = Color32::hex(0x324132, 210);
    w.open.weak_bg_fill = Color32::hex(0x2D3C2D, 190);
    v.window_fill = Color32::hex(0x191E19, 245);
    v.popup_shadow = Shadow::none();
    v.selection.bg_fill = Color32::hex(0x3C503C, 180);
    v.selection.stroke = Stroke{1.0f, Color32::hex(0x506450)};
}

fw::gui::FontConfig editor_fonts() {
    // The text styles (10, 12, 16 proportional; 11 monospace), the sizes the
    // pages use (8 to 13 pt) and the 26 pt title.
    return {{8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 16.0f}, {9.0f, 10.0f, 11.0f, 12.0f, 26.0f}};
}

} // namespace quorvin::editor
