/*
 * Draws the modulation page: a row of LFO controls, a scope of the chosen shape with a playhead at
 * the published phase, a heading naming the target, and a text meter with one column per node.
 * Parameter values are read and cleaned (shape range, finite and clamped depth, node count 2..8)
 * before drawing, and every change goes through the ParamSetter. The shape functions here turn a
 * phase into values: lfo_amount gives a unipolar amount for the meter, and preview_shape gives a
 * bipolar curve for the scope. The meter's rows, colours and status line all come from that single
 * amount, and the texts are built in TextLine buffers each frame.
 */
#include "editor/modulation_page.h"

#include "editor/cell.h"
#include "editor/choice_menu.h"
#include "editor/colors.h"
#include "editor/knob.h"
#include "editor/network_view.h"
#include "editor/paint.h"
#include "editor/sections.h"
#include "framework/gui/param_write.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace quorvin::editor {

namespace {

constexpr Color32 lfo_accent = Color32::hex(0xFACC15);
constexpr float knob_label_size = 11.0f;
constexpr float controls_width = 340.0f;
constexpr float controls_height = 75.0f;
constexpr float cell_height = 70.0f;
constexpr FontId caption_font = FontId::proportional(9.0f);
constexpr FontId small_font = FontId::proportional(8.0f);
constexpr FontId meter_font = FontId::monospace(11.0f);
constexpr FontId value_font = FontId::monospace(9.0f);
constexpr float two_pi = 6.2831853f;
constexpr std::string_view cross = "\u00D7";
constexpr std::string_view meter_glyphs[] = {"\u2591", "\u2592", "\u2593", "\u2588"};
constexpr std::array<std::string_view, 5> shape_choices = {"Sin", "Tri", "Saw", "Sqr", "S&H"};
constexpr std::array<std::string_view, 4> target_choices = {"Delay", "Filter", "FB", "Decay"};

// Built at compile time from the offered divisions, so menu entry i always names
// lfo_rate_divisions[i].
constexpr std::array<std::string_view, 9> division_choices() {
    std::array<std::string_view, 9> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = lfo_rate_divisions[i].name;
    return names;
}
constexpr std::array<std::string_view, 9> division_names = division_choices();

// Any out-of-range shape falls back to 0, the sine.
int checked_shape(int shape) {
    return shape >= 0 && shape < 5 ? shape : 0;
}

float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// NaN becomes 0. The upper bound is the largest float below 2^31, so the cast cannot overflow.
// Example: 0.456 gives 45.6, which rounds to 46.
long long round_percent(float v) {
    const float r = std::round(v * 100.0f);
    if (std::isnan(r)) return 0;
    return static_cast<long long>(std::clamp(r, -2147483648.0f, 2147483520.0f));
}

// A label centred in the available width whose "×" marks are red.
void marked_label(const Ui& ui, std::string_view text, Color32 color) {
    // The whole width is measured first so the text can be centred, then it is painted run by run.
    const float width = fw::gui::text_width(ui, text, meter_font);
    fw::gui::center_next(width);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList& draw = painter();
    float x = at.x;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t mark = rest.find(cross);
        const std::string_view plain = rest.substr(0, mark);
        if (!plain.empty()) {
            paint_text(ui, draw, {x, at.y}, plain, meter_font, color);
            x += fw::gui::text_width(ui, plain, meter_font);
        }
        if (mark == std::string_view::npos) break;
        // Each cross is painted on its own in phosphor_muted; the runs between crosses take the
        // given colour.
        paint_text(ui, draw, {x, at.y}, cross, meter_font, phosphor_muted);
        x += fw::gui::text_width(ui, cross, meter_font);
        rest = rest.substr(mark + cross.size());
    }
    // Reserves the row's layout space, since the painting itself does not advance the cursor.
    ImGui::Dummy(ImVec2(width, ui.font(meter_font)->FontSize));
}

void centred_caption(const Ui& ui, const Cell& cell, std::string_view text, FontId font,
                     Color32 color) {
    cell.center(fw::gui::text_width(ui, text, font));
    fw::gui::label(ui, text, font, color);
}

void rate_cell(Ui& ui, bool sync, const params::ModulationParams& modulation,
               fw::ParamSetter& setter, std::optional<float> tempo, const Theme& theme) {
    const Cell cell(60.0f, cell_height);
    // Free-running rate is a knob; a synced rate is a menu of note divisions.
    if (!sync) {
        cell.to_left();
        knob_with_label_size(ui, setter, modulation.mod_rate, "Rate", theme, lfo_accent,
                             knob_label_size);
        return;
    }
    centred_caption(ui, cell, "Rate", caption_font, lfo_accent);
    const int division = modulation.mod_division.checked_index();
    // This is -1 when the current division is not one of the offered entries.
    const int entry = offered_division_entry(division);
    ChoiceMenu menu;
    menu.id = "mod_division";
    menu.width = 50.0f;
    menu.choices = division_names;
    menu.current = entry;
    // A division the menu does not offer (a preset's or the host's) shows its own name.
    menu.shown = params::display_name(params::from_index<params::NoteDivision>(division));
    cell.center(menu.width);
    if (const auto chosen = choice_menu(ui, menu))
        fw::gui::set_enum(setter, modulation.mod_division,
                          lfo_rate_divisions[static_cast<std::size_t>(*chosen)].index);
    // The frequency line appears only when the host reports a tempo.
    if (tempo) {
        TextLine text;
        synced_rate_text(text, division, *tempo);
        centred_caption(ui, cell, text.view(), small_font, to_color(theme.text_muted));
    }
}

void sync_cell(Ui& ui, const params::ModulationParams& modulation, fw::ParamSetter& setter) {
    const Cell cell(40.0f, cell_height);
    fw::gui::add_space(12.0f);
    centred_caption(ui, cell, "Sync", small_font, lfo_accent);
    bool on = modulation.mod_sync.value();
    // Centred on the interaction height, which is the width used for the checkbox.
    cell.center(ui.style().spacing.interact_size.y);
    if (fw::gui::checkbox(ui, "mod_sync", on)) fw::gui::set_bool(setter, modulation.mod_sync, on);
}

void menu_cell(Ui& ui, float width, std::string_view caption, std::string_view id, float menu_width,
               std::span<const std::string_view> choices, const fw::EnumParam& param,
               fw::ParamSetter& setter) {
    const Cell cell(width, cell_height);
    centred_caption(ui, cell, caption, caption_font, lfo_accent);
    // Clamps the parameter's index into the choices, so an out-of-range index shows and marks the
    // nearest entry.
    const int current = std::clamp(param.index(), 0, static_cast<int>(choices.size()) - 1);
    ChoiceMenu menu;
    menu.id = id;
    menu.width = menu_width;
    menu.choices = choices;
    menu.current = current;
    menu.shown = choices[static_cast<std::size_t>(current)];
    cell.center(menu_width);
    if (const auto chosen = choice_menu(ui, menu)) fw::gui::set_enum(setter, param, *chosen);
}

void draw_scope(const Ui& ui, int shape, float depth, float p) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // Reserving the area before the visibility test keeps the layout the same whether or not the
    // scope is painted.
    ImGui::Dummy(ImVec2(scope_width, scope_height)); // shows only; takes no clicks
    const float left = min.x;
    const float top = min.y;
    const float right = left + scope_width;
    const float bottom = top + scope_height;
    if (!fw::gui::is_visible({{left, top}, {right, bottom}})) return;
    const float cy = (top + bottom) * 0.5f;
    ImDrawList& draw = painter();

    draw.AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), Color32::hex(0x141E19).packed(),
                       4.0f);
    draw.AddRect(ImVec2(left + 0.5f, top + 0.5f), ImVec2(right - 0.5f, bottom - 0.5f),
                 Color32::hex(0x32503C).packed(), 4.0f, 0, 1.0f);
    const Color32 axis = Color32::hex(0x2D4637);
    const Color32 grid = Color32::hex(0x233228);
    draw.AddLine(ImVec2(left + 4.0f, cy), ImVec2(right - 4.0f, cy), axis.packed(), 1.0f);
    for (float x : {80.0f, 160.0f, 240.0f})
        draw.AddLine(ImVec2(left + x, top + 4.0f), ImVec2(left + x, bottom - 4.0f), grid.packed(),
                     1.0f);
    for (float y : {cy - 18.0f, cy + 18.0f})
        draw.AddLine(ImVec2(left + 4.0f, y), ImVec2(right - 4.0f, y), grid.packed(), 1.0f);

    std::array<Vec2, scope_steps + 1> points{};
    // The points are passed to the draw list as ImVec2, which needs both types to have the same
    // layout.
    static_assert(sizeof(Vec2) == sizeof(ImVec2));
    const auto* path = reinterpret_cast<const ImVec2*>(points.data());
    constexpr int count = scope_steps + 1;
    lfo_shape_preview(points, scope_steps, left, scope_width, shape, cy, 34.0f);
    // Full-amplitude outline at a low alpha, so the shape stays visible even at zero depth.
    draw.AddPolyline(path, count, Color32::hex(0xFACC15, 50).packed(), 0, 1.5f);

    lfo_shape_preview(points, scope_steps, left, scope_width, shape, cy, 34.0f * depth);
    // Brightness grows with depth: 80 at depth 0 and 255 at depth 1. The two glow passes use 0.15
    // and 0.3 of it.
    const float r = 175.0f * depth + 80.0f;
    if (depth > 0.01f) {
        draw.AddPolyline(path, count, Color32::hex(0xFACC15, alpha_of(0.15f * r)).packed(), 0,
                         6.0f);
        draw.AddPolyline(path, count, Color32::hex(0xFACC15, alpha_of(0.3f * r)).packed(), 0, 4.0f);
    }
    draw.AddPolyline(path, count, Color32::hex(0xFACC15, alpha_of(r)).packed(), 0, 2.0f);

    const float v = preview_shape(shape, p);
    const float x = p * 308.0f + (left + 6.0f);
    segment(draw, {x, top + 4.0f}, {x, bottom - 4.0f}, 1.5f, Color32::hex(0xFFFFFF, 100));
    // The head sits on the depth-scaled curve, at the shape's value for the clamped phase.
    const Vec2 head{x, cy - 34.0f * depth * v};
    dot(draw, head, 5.0f, Color32::hex(0xFFFFC8, 180));
    dot(draw, head, 3.0f, lfo_accent);

    // A product that rounds to zero reads "+0.00", never "-0.00".
    const float shown = depth * v;
    TextLine digits;
    digits.append_fixed(std::abs(shown), 2);
    TextLine value;
    // Example: a product of -0.001 formats to digits "0.00", so it gets "+" rather than "-".
    value.append(shown < 0.0f && digits.view() != "0.00" ? "-" : "+").append(digits.view());
    const std::string_view text = value.view();
    const float w = fw::gui::text_width(ui, text, value_font);
    paint_text(ui, draw, {right - 8.0f - w, top + 8.0f}, text, value_font,
               Color32::hex(0xFACC15, 150));
}

} // namespace

// Gives a unipolar amount from 0 to depth. Example: saw at phase 0.3 with depth 0.5 gives 0.15.
// Sample-and-hold steps through 0, 0.25, 0.5 and 0.75, so phase 0.6 gives 0.5 times depth.
float lfo_amount(int shape, float depth, float phase) {
    float u = 0.0f;
    switch (checked_shape(shape)) {
    case 0:
        u = 0.5f + 0.5f * std::sin(two_pi * phase);
        break;
    case 1:
        u = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
        break;
    case 2:
        u = phase;
        break;
    case 3:
        u = phase < 0.5f ? 0.0f : 1.0f;
        break;
    default:
        u = std::floor(4.0f * phase) * 0.25f;
        break;
    }
    return depth * u;
}

float preview_shape(int shape, float f) {
    switch (checked_shape(shape)) {
    case 0:
        return std::sin(two_pi * f);
    case 1:
        if (f < 0.25f) return 4.0f * f;
        if (f < 0.75f) return 1.0f - 4.0f * (f - 0.25f);
        return 4.0f * (f - 0.75f) - 1.0f;
    case 2:
        return 2.0f * f - 1.0f;
    case 3:
        return f < 0.5f ? 1.0f : -1.0f;
    default:
        // Eight fixed steps within plus or minus 0.8, the same on every frame.
        return 0.8f * std::sin(std::floor(8.0f * f) * 0.125f * 17.0f);
    }
}

// Same order as target_choices; any unknown index reads as DELAY.
std::string_view lfo_target_label(int target) {
    switch (target) {
    case 1:
        return "FILTER";
    case 2:
        return "FEEDBACK";
    case 3:
        return "DECAY";
    default:
        return "DELAY";
    }
}

int offered_division_entry(int division_index) {
    for (std::size_t i = 0; i < lfo_rate_divisions.size(); ++i)
        if (lfo_rate_divisions[i].index == division_index) return static_cast<int>(i);
    return -1;
}

// Writes steps + 1 points, never past the span's end, spread from left + 6 to left + width - 6.
// Taking the fractional part wraps t = 1 back to phase 0, so for a saw the last point is -1 again.
void lfo_shape_preview(std::span<fw::gui::Vec2> points, int steps, float left, float width,
                       int shape, float cy, float amplitude) {
    for (int i = 0; i <= steps && i < static_cast<int>(points.size()); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float f = t - std::floor(t);
        points[static_cast<std::size_t>(i)] = {t * (width - 12.0f) + (left + 6.0f),
                                               cy - preview_shape(shape, f) * amplitude};
    }
}

void glyph_row_text(TextLine& out, int row, int n, std::span<const bool> muted, float amount) {
    // Row r is lit once the amount reaches (r + 1) / 4. Example: 0.6 lights rows 0 and 1 but not
    // row 2. Unlit rows show a middle dot.
    const bool lit = amount >= static_cast<float>(row + 1) * 0.25f;
    const std::string_view glyph = lit ? meter_glyphs[row] : "\u00B7";
    for (int k = 0; k < n; ++k) {
        if (k > 0) out.append(row == 2 ? "\u2500" : " ");
        const bool mute = muted[static_cast<std::size_t>(k)];
        // A muted node's column shows a cross only on row 2 and is blank on the other rows. Each
        // column is three glyphs wide.
        out.append(" ").append(mute ? (row == 2 ? cross : " ") : glyph).append(" ");
    }
}

Color32 glyph_row_color(int row, float amount) {
    // o is the centre of the row's quarter band, from 0.125 for row 0 to 0.875 for row 3. A row is
    // bright while that centre lies within 0.1 above the amount; for example, 0.6 brightens rows 0
    // to 2.
    const float o = (static_cast<float>(row) + 0.5f) * 0.25f;
    if (amount > 0.01f && o <= amount + 0.1f) {
        if (o > 0.75f) return Color32::hex(0xB4FF8C);
        if (o > 0.5f) return Color32::hex(0x78DC64);
        if (o > 0.25f) return phosphor_text;
        return phosphor_dim;
    }
    // For rows that are not bright, the dim colour appears only when the amount, floored at 0.1,
    // times the band centre exceeds 0.3.
    return std::max(amount, 0.1f) * o > 0.3f ? phosphor_dim : phosphor_rule;
}

Color32 mod_status_text(TextLine& out, float amount, float depth) {
    // The negated test also sends a NaN depth to OFF.
    if (!(depth > 0.01f)) {
        out.append("MOD: OFF");
        return phosphor_rule;
    }
    out.append("MOD: ")
        .append_int(round_percent(amount), 3)
        .append("% / ")
        .append_int(round_percent(depth))
        .append("%");
    if (amount > 0.7f) return Color32::hex(0xB4FF8C);
    if (amount > 0.4f) return Color32::hex(0x78DC64);
    if (amount > 0.1f) return phosphor_text;
    return phosphor_dim;
}

void synced_rate_text(TextLine& out, int division_index, float tempo) {
    const double length =
        params::length_ms(params::from_index<params::NoteDivision>(division_index), tempo);
    // Turns the note length into a frequency; for example, a length of 500 ms reads "2.0Hz".
    out.append_fixed(1000.0 / length, 1).append("Hz");
}

void draw_modulation_controls(Ui& ui, bool sync, const params::ModulationParams& modulation,
                              fw::ParamSetter& setter, std::optional<float> tempo,
                              const Theme& theme) {
    rate_cell(ui, sync, modulation, setter, tempo, theme);
    ImGui::SameLine();
    sync_cell(ui, modulation, setter);
    fw::gui::add_space_x(4.0f);
    {
        // The block limits this Cell to the depth knob.
        const Cell knob(knob_cell_width, cell_height);
        knob_with_label_size(ui, setter, modulation.mod_depth, "Depth", theme, lfo_accent,
                             knob_label_size);
    }
    fw::gui::add_space_x(4.0f);
    menu_cell(ui, 58.0f, "Shape", "mod_shape", 50.0f, shape_choices, modulation.mod_shape, setter);
    fw::gui::add_space_x(4.0f);
    menu_cell(ui, 62.0f, "Target", "mod_target", 55.0f, target_choices, modulation.mod_target,
              setter);
}

void draw_glyph_meter(Ui& ui, int n, const params::QuorvinParams& params, float amount,
                      float depth) {
    // Holds eight entries; the caller clamps n to 2..8, so every index used fits.
    std::array<bool, 8> muted{};
    for (int k = 0; k < n; ++k)
        muted[static_cast<std::size_t>(k)] = params.nodes[static_cast<std::size_t>(k)].mute.value();

    ImGui::BeginGroup();
    TextLine text;
    text.repeat("\u2500", 36);
    marked_label(ui, text.view(), phosphor_rule);
    // Rows are drawn from the top quarter down, so row 3 appears first.
    for (int row = 3; row >= 0; --row) {
        text.clear();
        glyph_row_text(text, row, n, std::span(muted.data(), static_cast<std::size_t>(n)), amount);
        marked_label(ui, text.view(), glyph_row_color(row, amount));
    }
    text.clear();
    // The bottom row numbers the nodes from 1, and a muted node shows a cross instead of its
    // number.
    for (int k = 0; k < n; ++k) {
        if (k > 0) text.append(" ");
        text.append(" ");
        if (muted[static_cast<std::size_t>(k)])
            text.append(cross);
        else
            text.append_int(k + 1);
        text.append(" ");
    }
    marked_label(ui, text.view(), phosphor_text);
    text.clear();
    const Color32 status = mod_status_text(text, amount, depth);
    marked_label(ui, text.view(), status);
    ImGui::EndGroup();
}

void draw_modulation_page(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                          viz::VisualizationData& viz, const Theme& theme) {
    const params::ModulationParams& modulation = params.modulation;
    // The node count is clamped to match the meter's eight-slot mute array and a minimum of two
    // columns.
    const int n = std::clamp(params.node_count.value(), 2, 8);
    const int shape = checked_shape(modulation.mod_shape.index());
    const float depth = std::clamp(finite_or_zero(modulation.mod_depth.value()), 0.0f, 1.0f);
    const float phase = viz.get_lfo_phase();
    // Only the scope uses the clamped phase; lfo_amount below receives the phase as published.
    const float p = std::clamp(finite_or_zero(phase), 0.0f, 1.0f);
    const std::optional<float> tempo = viz.get_tempo();

    {
        const Cell controls(controls_width, controls_height);
        draw_modulation_controls(ui, modulation.mod_sync.value(), modulation, setter, tempo, theme);
    }
    fw::gui::add_space(8.0f);
    draw_scope(ui, shape, depth, p);
    // The scope moves with the published phase: every frame is drawn anew.
    fw::gui::add_space(8.0f);

    const float amount = lfo_amount(shape, depth, phase);
    TextLine header;
    header.append("\u00AB LFO \u2192 ")
        .append(lfo_target_label(modulation.mod_target.index()))
        .append(" \u00BB");
    draw_phosphor_heading(ui, header.view(), phosphor_title, phosphor_title, phosphor_title_halo);
    fw::gui::add_space(2.0f);
    draw_glyph_meter(ui, n, params, amount, depth);
}

} // namespace quorvin::editor
