/*
 * Draws a labelled rotary knob with ImGui's draw list and turns drags and double-clicks into
 * writes through the parameter setter. `knob` passes the theme's muted text colour to
 * `knob_colored`, which builds a fixed-width group: `draw_knob` centred at the top, then the label
 * centred below it. `draw_knob` handles input first and paints afterwards, using `arc_points` and
 * `draw_arc` for both the full track and the value arc.
 */
#include "gui/knob.h"

#include "framework/gui/widgets.h"
#include "gui/paint.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace pellmor::gui {

namespace {

// The label column may be 48 to 56 wide and takes the widest.
constexpr float column_width = 56.0f;
// One size serves both the value text inside the knob and the label under it.
constexpr fw::gui::FontId small_font = fw::gui::FontId::proportional(9.0f);

// Measures the text unwrapped (unlimited width, no wrap width) and shifts it by half its size, so
// the middle of the text box lands on `centre`.
void centred_text(fw::gui::Context& ctx, ImDrawList& draw, fw::gui::Vec2 centre,
                  std::string_view text, Rgba color) {
    ImFont* font = ctx.font(small_font);
    const ImVec2 size =
        font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    draw.AddText(font, font->FontSize, ImVec2(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f),
                 packed(color), text.data(), text.data() + text.size());
}

} // namespace

// 0.03125 is 1/32, so `step` splits the sweep into 32 equal parts and the 33 points include both
// ends. For `end = knob_end_angle`, step = (3π/2)/32 ≈ 0.147 rad. When `end` equals the start
// angle, every point coincides.
std::array<fw::gui::Vec2, 33> arc_points(float cx, float cy, float end) {
    std::array<fw::gui::Vec2, 33> points;
    const float step = (end - knob_start_angle) * 0.03125f;
    for (int i = 0; i <= 32; ++i) {
        const float angle = knob_start_angle + static_cast<float>(i) * step;
        points[i] = {cx + knob_arc_radius * std::cos(angle),
                     cy + knob_arc_radius * std::sin(angle)};
    }
    return points;
}

// Joins consecutive points, with one separate line per segment.
void draw_arc(ImDrawList& painter, float cx, float cy, float end, Rgba color) {
    const auto points = arc_points(cx, cy, end);
    for (int i = 0; i < 32; ++i)
        painter.AddLine(ImVec2(points[i].x, points[i].y), ImVec2(points[i + 1].x, points[i + 1].y),
                        packed(color), 2.0f);
}

fw::gui::Interaction draw_knob(fw::gui::Context& ctx, fw::ParamSetter& setter,
                               const fw::FloatParam& param, const Theme& theme) {
    // The parameter name serves as the interaction id.
    const fw::gui::Interaction item =
        fw::gui::interact(ctx, param.name(), {knob_size, knob_size}, fw::gui::Sense::ClickAndDrag);

    // Every dragging frame sets the value, a still one too. Upwards raises it:
    // 200 points of travel cover the range, 1,000 with Shift.
    if (item.dragging) {
        // Screen y grows downwards, so the delta is subtracted to make upward travel raise the
        // value. Example: at 0.5, an upward drag of 10 points (delta.y = -10) gives 0.55, or 0.51
        // with fine. The clamp holds the value in [0, 1].
        const double step = item.fine ? 0.001 : 0.005;
        const double value = param.unmodulated_normalized() - item.drag_delta.y * step;
        setter.set_normalized(param, std::clamp(value, 0.0, 1.0));
    }
    // Only a frame that reports both a click and a double-click resets the value.
    if (item.clicked && item.double_clicked)
        setter.set_normalized(param, param.default_normalized());

    // A knob off screen still takes input; only the painting is skipped.
    if (!fw::gui::is_visible(item.rect)) return item;
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const fw::gui::Vec2 c = item.rect.center();
    const double v = param.unmodulated_normalized();
    // At v = 0.5 the angle is 3π/4 + 3π/4 = 3π/2, where the sine is -1, so the pointer sits
    // straight up.
    const float angle = knob_start_angle + static_cast<float>(v) * knob_sweep;
    draw_arc(draw, c.x, c.y, knob_end_angle, theme.knob_track);
    // At v = 0 the value arc would have zero length, so only the track is drawn.
    if (v > 0.0) draw_arc(draw, c.x, c.y, angle, theme.knob_value);
    const float dx = std::cos(angle);
    const float dy = std::sin(angle);
    // The tick runs from radius 10 to 16, inside the arcs at radius 18.
    draw.AddLine(ImVec2(c.x + 10.0f * dx, c.y + 10.0f * dy),
                 ImVec2(c.x + 16.0f * dx, c.y + 16.0f * dy), packed(theme.text), 2.0f);
    centred_text(ctx, draw, c, param.to_text(v, true), theme.text_secondary);
    return item;
}

fw::gui::Interaction knob_colored(fw::gui::Context& ctx, fw::ParamSetter& setter,
                                  const fw::FloatParam& param, std::string_view label,
                                  const Theme& theme, Rgba label_color) {
    const float width = column_width;
    // Scopes the ImGui ids created inside the group to this parameter's name.
    ImGui::PushID(param.name().data(), param.name().data() + param.name().size());
    ImGui::BeginGroup();
    const float left = ImGui::GetCursorPosX();
    // Centres the knob in the column: (56 - 40) / 2 = 8 points in from the left.
    ImGui::SetCursorPosX(left + (width - knob_size) * 0.5f);
    const fw::gui::Interaction item = draw_knob(ctx, setter, param, theme);
    fw::gui::add_space(2.0f);

    ImFont* font = ctx.font(small_font);
    const ImVec2 text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, label.data(),
                                            label.data() + label.size());
    // A label wider than the column gets a negative offset. For example, a 70-wide label starts 7
    // points left of the column.
    ImGui::SetCursorPosX(left + (width - text.x) * 0.5f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves the label's box so the cursor advances past it; the text itself goes onto the draw
    // list at `at`.
    ImGui::Dummy(text);
    ImGui::GetWindowDrawList()->AddText(font, font->FontSize, at, packed(label_color), label.data(),
                                        label.data() + label.size());
    // The group spans the column even when the label is narrower.
    ImGui::SetCursorPosX(left);
    ImGui::Dummy(ImVec2(width, 0.0f));
    ImGui::EndGroup();
    ImGui::PopID();
    return item;
}

fw::gui::Interaction knob(fw::gui::Context& ctx, fw::ParamSetter& setter,
                          const fw::FloatParam& param, std::string_view label, const Theme& theme) {
    // Same as `knob_colored`, with the colour taken from `theme.text_muted`.
    return knob_colored(ctx, setter, param, label, theme, theme.text_muted);
}

} // namespace pellmor::gui
