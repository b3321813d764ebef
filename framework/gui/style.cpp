/*
 * Builds the stock dark Visuals field by field, mostly from neutral greys whose three channels
 * share one level.
 */
#include "framework/gui/style.h"

namespace fw::gui {

Visuals Visuals::dark() {
    Visuals v;
    const auto grey = [](uint8_t l) { return Color32::rgb(l, l, l); };

    // Field order is bg_fill, weak_bg_fill, bg_stroke, fg_stroke, corner_radius, expansion; only
    // the hovered and active states expand, by 1.
    v.widgets.noninteractive = {grey(27),          grey(27), {1.0f, grey(60)},
                                {1.0f, grey(140)}, 2.0f,     0.0f};
    v.widgets.inactive = {grey(60), grey(60), Stroke::none(), {1.0f, grey(180)}, 2.0f, 0.0f};
    v.widgets.hovered = {grey(70), grey(70), {1.0f, grey(150)}, {1.5f, grey(240)}, 3.0f, 1.0f};
    v.widgets.active = {grey(55), grey(55), {1.0f, grey(255)}, {2.0f, grey(255)}, 2.0f, 1.0f};
    v.widgets.open = {grey(27), grey(45), {1.0f, grey(60)}, {1.0f, grey(210)}, 2.0f, 0.0f};

    v.selection = {Color32::rgb(0, 92, 128), {1.0f, Color32::rgb(192, 222, 255)}};
    v.window_fill = grey(27);
    v.window_stroke = {1.0f, grey(60)};
    v.window_corner_radius = 6.0f;
    // Shadow order is offset, blur, spread, colour.
    v.window_shadow = {{10.0f, 20.0f}, 15.0f, 0.0f, Color32::rgba(0, 0, 0, 96)};
    v.panel_fill = grey(27);
    v.popup_shadow = {{6.0f, 10.0f}, 8.0f, 0.0f, Color32::rgba(0, 0, 0, 96)};
    v.menu_corner_radius = 6.0f;
    v.extreme_bg = grey(10);
    v.hyperlink = Color32::rgb(90, 170, 255);
    v.warn = Color32::rgb(255, 143, 0);
    v.error = Color32::rgb(255, 0, 0);
    // TextCursor order is stroke, blink, on duration, off duration.
    v.text_cursor = {{2.0f, Color32::rgb(192, 222, 255)}, true, 0.5f, 0.5f};
    return v;
}

} // namespace fw::gui
