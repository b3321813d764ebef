/*
 * Draws the Exciter page inside a 340-wide cell: a top row with the input lamp and four menu
 * groups, a row of the four common knobs, and then the controls of the chosen source. The source
 * index is read once and passed to every piece, where it picks captions, menus, which controls are
 * enabled and which knob row is shown. CentredRow records the cursor when it is built and centres
 * each cell vertically on the row's height. When it is destroyed it moves the layout below the
 * row. Edits leave through the ParamSetter only when a menu or button reports a choice or a click.
 */
#include "editor/exciter_page.h"
#include "editor/cell.h"
#include "editor/choice_menu.h"
#include "editor/colors.h"
#include "editor/knob.h"
#include "editor/paint.h"
#include "editor/pitch_rings.h"
#include "editor/sections.h"
#include "editor/tooltip.h"
#include "framework/gui/param_write.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace quorvin::editor {

namespace {

// The width of the Cell that holds the whole page.
constexpr float page_width = 340.0f;
constexpr Color32 exciter_accent = Color32::hex(0xFB923C);
constexpr float knob_label_size = 11.0f;
constexpr Color32 lamp_color = Color32::hex(0x64C878);
constexpr Color32 menu_text = Color32::hex(0xFFFFFF);
constexpr FontId caption_font = FontId::proportional(9.0f);
constexpr FontId lamp_caption_font = FontId::proportional(8.0f);
constexpr FontId hint_font = FontId::proportional(10.0f);
constexpr float lamp_size = 20.0f;
constexpr float group_gap = 4.0f; // beside the item spacing, between the top row's groups
// The hint is slanted like an oblique face: each glyph leans right by this
// much of its height above the baseline.
constexpr float hint_slant = 0.2f;

// The menu highlights entry s and writes back the chosen position as the enum index, so entry i
// stands for parameter index i.
constexpr std::array<std::string_view, 4> source_choices = {"Off", "Impulse", "Noise", "Osc"};
constexpr std::array<std::string_view, 3> mode_choices = {"Trig", "Gate", "Retrig"};
constexpr std::array<std::string_view, 3> filter_choices = {"LP", "BP", "HP"};
constexpr std::array<std::string_view, 3> color_choices = {"Wht", "Pnk", "Brn"};
constexpr std::array<std::string_view, 4> wave_choices = {"Sin", "Tri", "Saw", "Sqr"};
// Indexed by the source, in step with the switch in draw_exciter_type_selector: Off shows "Type",
// 1 "Filter", 2 "Color", 3 "Wave".
constexpr std::array<std::string_view, 4> type_captions = {"Type", "Filter", "Color", "Wave"};

// A font's size serves as its line height in the cell-height sums below.
float line_height(const Ui& ui, FontId font) {
    return ui.font(font)->FontSize;
}
float spacing_y() {
    return ImGui::GetStyle().ItemSpacing.y;
}

// Cells of a left-to-right row whose heights are known before they are drawn,
// each centred on the row's height.
class CentredRow {
public:
    // Captures the row's top-left, so it must be built before the first cell is drawn.
    CentredRow(float height, float gap) : height_(height), gap_(gap) {
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        left_ = cursor.x;
        top_ = cursor.y;
    }
    // Sends the cursor back to the row's start and places a zero-width item of the full row
    // height, so layout resumes exactly one row height down, wherever the cells left the cursor.
    ~CentredRow() {
        ImGui::SetCursorScreenPos(ImVec2(left_, top_));
        ImGui::Dummy(ImVec2(0.0f, height_));
    }
    CentredRow(const CentredRow&) = delete;
    CentredRow& operator=(const CentredRow&) = delete;

    // Puts the cursor where the next cell of `height` goes.
    void next(float height) {
        // The first cell starts at the row's left edge; each later cell sits on the same line
        // after the item spacing plus the extra gap.
        if (first_)
            first_ = false;
        else
            ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + gap_);
        const float x = ImGui::GetCursorScreenPos().x;
        // Centres the cell and rounds to whole pixels. Example: a row 60 high and a cell 41 high
        // give top + round(9.5) = top + 10.
        ImGui::SetCursorScreenPos(ImVec2(x, top_ + std::round((height_ - height) * 0.5f)));
    }

private:
    float left_ = 0.0f;
    float top_ = 0.0f;
    float height_;
    float gap_;
    bool first_ = true;
};

// A knob cell is the knob, the item spacing, 2 px and one line of the 11 pt label. These sums have
// to add up the parts that the cells stack, or the centring drifts.
float knob_cell_height(const Ui& ui) {
    return knob_size + spacing_y() + 2.0f + line_height(ui, FontId::proportional(knob_label_size));
}
float decay_cell_height(const Ui& ui) {
    // A decay cell is a knob cell plus one more 8 pt line below it.
    return knob_cell_height(ui) + spacing_y() + line_height(ui, FontId::proportional(8.0f));
}
float pitch_cell_height(const Ui& ui) {
    return pitch_size + spacing_y() + 2.0f + line_height(ui, FontId::proportional(9.0f));
}
float menu_height(const Ui& ui) {
    // A menu is its 10 pt text plus the vertical button padding on each side, but never less than
    // the interact height. If the padding were 3 and the interact height 18, 10 + 6 = 16 would
    // give 18.
    return std::max(line_height(ui, FontId::proportional(10.0f)) +
                        2.0f * ui.style().spacing.button_padding.y,
                    ui.style().spacing.interact_size.y);
}
float caption_group_height(const Ui& ui) {
    return line_height(ui, caption_font) + spacing_y() + menu_height(ui);
}
float lamp_group_height(const Ui& ui) {
    return lamp_size + spacing_y() + line_height(ui, lamp_caption_font);
}

void caption(const Ui& ui, std::string_view text, const Theme& theme) {
    fw::gui::label(ui, text, caption_font, to_color(theme.text_secondary));
}

void enum_menu(Ui& ui, std::string_view id, std::span<const std::string_view> choices,
               const fw::EnumParam& param, fw::ParamSetter& setter) {
    // Clamps the stored index into the list, so an out-of-range value still shows a real entry and
    // `choices` is indexed in bounds.
    const int current = std::clamp(param.index(), 0, static_cast<int>(choices.size()) - 1);
    ChoiceMenu menu;
    menu.id = id;
    menu.width = 60.0f;
    menu.choices = choices;
    menu.current = current;
    menu.shown = choices[static_cast<std::size_t>(current)];
    menu.text_color = menu_text;
    // Writes only when the menu reports a pick; the picked position is the enum index.
    if (const auto chosen = choice_menu(ui, menu)) fw::gui::set_enum(setter, param, *chosen);
}

// The hint under an Off source, its glyphs slanted.
void slanted_label(const Ui& ui, std::string_view text, FontId font, Color32 color) {
    ImFont* f = ui.font(font);
    const ImVec2 size =
        f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList& draw = painter();
    // Records the vertex count before the text is added, so the loop below moves only this label's
    // vertices.
    const int first = draw.VtxBuffer.Size;
    draw.AddText(f, f->FontSize, at, color.packed(), text.data(), text.data() + text.size());
    const float baseline = std::floor(at.y) + f->Ascent;
    // Each vertex shifts right by 0.2 times its height above the baseline. A vertex 10 px above
    // the baseline moves 2 px right, and one below the baseline moves left.
    for (int i = first; i < draw.VtxBuffer.Size; ++i)
        draw.VtxBuffer[i].pos.x += (baseline - draw.VtxBuffer[i].pos.y) * hint_slant;
    // Widens the reserved box by the largest lean, at the top of the ascent, so the slanted text
    // stays inside it.
    ImGui::Dummy(ImVec2(size.x + std::ceil(f->Ascent * hint_slant), size.y));
}

} // namespace

float input_lamp_level(int source, float trigger_indicator) {
    // `!(x > 0)` rejects zero, negatives and NaN alike. Otherwise the value is capped, so 1.7
    // gives 1.
    if (source == 0 || !(trigger_indicator > 0.0f)) return 0.0f;
    return std::min(trigger_indicator, 1.0f);
}

void draw_input_lamp(Ui& ui, float g) {
    ImGui::BeginGroup();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(lamp_size, lamp_size)); // shows only; takes no clicks
    const ImVec2 max(min.x + lamp_size, min.y + lamp_size);
    // Drawing is skipped when clipped, but the Dummy above has already reserved the space, so the
    // layout does not change.
    if (fw::gui::is_visible({{min.x, min.y}, {max.x, max.y}})) {
        ImDrawList& draw = painter();
        const Vec2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
        ring(draw, c, 8.0f, 1.5f, lamp_color);
        // Below 0.01 the lamp is just the outline ring. Above it, a dot of radius 6g and a halo
        // ring whose radius shrinks from 12 at g = 0 to 8 at g = 1 (g = 0.5 gives 10).
        if (g > 0.01f) {
            const auto channel = [](float v) {
                // Clamps before the cast so that no out-of-range float is converted to uint8. At g
                // = 0.5 the dot is (202, 255, 217) with alpha 127.
                return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
            };
            dot(draw, c, 6.0f * g,
                Color32::rgba(channel(105.0f * g + 150.0f), 255, channel(75.0f * g + 180.0f),
                              channel(255.0f * g)));
            ring(draw, c, (1.0f - g) * 4.0f + 8.0f, 2.0f,
                 Color32::hex(0x96FFB4, channel(100.0f * g)));
        }
    }
    fw::gui::label(ui, "Input", lamp_caption_font, lamp_color);
    ImGui::EndGroup();
}

void draw_exciter_source_selector(Ui& ui, const Theme& theme, int s, fw::ParamSetter& setter,
                                  const params::ExciterParams& exciter) {
    ImGui::BeginGroup();
    caption(ui, "Source", theme);
    ChoiceMenu menu;
    menu.id = "exciter_source";
    menu.width = 70.0f;
    menu.choices = source_choices;
    menu.current = s;
    menu.shown = source_choices[static_cast<std::size_t>(s)];
    menu.text_color = menu_text;
    if (const auto chosen = choice_menu(ui, menu))
        fw::gui::set_enum(setter, exciter.exc_source, *chosen);
    ImGui::EndGroup();
}

void draw_trigger_mode_selector(Ui& ui, const Theme& theme, const params::ExciterParams& exciter,
                                int s, fw::ParamSetter& setter) {
    ImGui::BeginGroup();
    caption(ui, "Mode", theme);
    ImGui::BeginDisabled(s == 0); // the menu only: the caption keeps its colour
    enum_menu(ui, "trigger_mode", mode_choices, exciter.exc_trigger_mode, setter);
    ImGui::EndDisabled();
    ImGui::EndGroup();
}

void draw_exciter_type_selector(Ui& ui, int s, const Theme& theme,
                                const params::ExciterParams& exciter, fw::ParamSetter& setter) {
    ImGui::BeginGroup();
    // The caption follows the source, so the Off state still shows a captioned group.
    caption(ui, type_captions[static_cast<std::size_t>(s)], theme);
    switch (s) {
    case 1:
        enum_menu(ui, "impulse_filter", filter_choices, exciter.exc_impulse_filter, setter);
        break;
    case 2:
        enum_menu(ui, "noise_color", color_choices, exciter.exc_noise_color, setter);
        break;
    case 3:
        enum_menu(ui, "osc_waveform", wave_choices, exciter.exc_osc_wave, setter);
        break;
    // Off, or any other index, gets a disabled "---" menu with no choices. It keeps the group's
    // size, and its result is ignored.
    default: {
        ImGui::BeginDisabled(true);
        ChoiceMenu menu;
        menu.id = "type_placeholder";
        menu.width = 60.0f;
        menu.shown = "---";
        menu.text_color = menu_text;
        choice_menu(ui, menu);
        ImGui::EndDisabled();
        break;
    }
    }
    ImGui::EndGroup();
}

void draw_pitch_track_toggle(Ui& ui, const Theme& theme, const params::ExciterParams& exciter,
                             int s, fw::ParamSetter& setter) {
    ImGui::BeginGroup();
    caption(ui, "Pitch", theme);
    const bool on = exciter.exc_pitch_track.value();
    // Only Impulse (1) and Osc (3) enable the toggle; Noise and Off disable it.
    const bool enabled = s == 1 || s == 3;
    ImGui::BeginDisabled(!enabled);
    fw::gui::ButtonLook look;
    look.font = FontId::proportional(10.0f);
    look.min_size = {40.0f, 18.0f};
    look.corner_radius = 3.0f;
    // The lit colours need both enabled and on, so a stored On under Noise is drawn as idle.
    look.fill = scoped(enabled && on ? Color32::hex(0x22D3EE, 150) : Color32::hex(0x3C463C, 100));
    look.text = scoped(enabled && on ? Color32::hex(0xFFFFFF) : Color32::hex(0x8CA08C));
    const bool clicked = fw::gui::button(ui, on ? "On" : "Off", look);
    // AllowWhenDisabled lets the tooltip appear even while the button is disabled.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        show_tooltip(ui, "Track MIDI note pitch");
    // The write also checks `enabled` itself, in addition to the disabled block.
    if (clicked && enabled) fw::gui::set_bool(setter, exciter.exc_pitch_track, !on);
    ImGui::EndDisabled();
    ImGui::EndGroup();
}

void draw_exciter_controls(Ui& ui, int s, viz::VisualizationData& viz, const Theme& theme,
                           fw::ParamSetter& setter, const params::ExciterParams& exciter) {
    const float g = input_lamp_level(s, viz.get_trigger_indicator());
    const float group = caption_group_height(ui);
    const float lamp = lamp_group_height(ui);
    // The row takes the taller of the lamp group and the menu groups; each group is centred on it
    // with the extra 4 px between groups.
    CentredRow row(std::max(group, lamp), group_gap);
    row.next(lamp);
    // While the lamp fades every frame differs from the last, so each is shown.
    draw_input_lamp(ui, g);
    row.next(group);
    draw_exciter_source_selector(ui, theme, s, setter, exciter);
    row.next(group);
    draw_trigger_mode_selector(ui, theme, exciter, s, setter);
    row.next(group);
    draw_exciter_type_selector(ui, s, theme, exciter, setter);
    row.next(group);
    draw_pitch_track_toggle(ui, theme, exciter, s, setter);
}

void draw_exciter_knobs(Ui& ui, fw::ParamSetter& setter, const params::ExciterParams& exciter,
                        const Theme& theme) {
    // The table's order is the knobs' left-to-right order.
    const std::pair<const fw::FloatParam*, const char*> knobs[] = {
        {&exciter.exc_level, "Level"},
        {&exciter.exc_velocity, "Velocity"},
        {&exciter.exc_attack, "Attack"},
        {&exciter.exc_spread, "Spread"}};
    CentredRow row(knob_cell_height(ui), 0.0f);
    for (const auto& [param, label] : knobs) {
        // Every cell here is as tall as the row, so row.next adds no vertical offset.
        row.next(knob_cell_height(ui));
        knob_with_label_size(ui, setter, *param, label, theme, exciter_accent, knob_label_size);
    }
}

void draw_exciter_source_knobs(Ui& ui, int s, const Theme& theme, fw::ParamSetter& setter,
                               const params::ExciterParams& exciter, std::optional<float> tempo) {
    const float knob = knob_cell_height(ui);
    const float decay = decay_cell_height(ui);
    const float pitch = pitch_cell_height(ui);
    switch (s) {
    case 1: {
        // Each case has its own block, so the row's destructor closes the row at the end of the
        // case. The row height is the tallest of the cells used in that case.
        CentredRow row(std::max({knob, decay, pitch}), 0.0f);
        row.next(pitch);
        draw_pitch_control(ui, setter, exciter.exc_impulse_freq, exciter.exc_impulse_fine, theme);
        row.next(knob);
        knob_with_label_size(ui, setter, exciter.exc_impulse_reso, "Reso", theme, exciter_accent,
                             knob_label_size);
        row.next(decay);
        knob_with_label_and_tempo(ui, setter, exciter.exc_impulse_decay, theme, tempo);
        break;
    }
    case 2: {
        CentredRow row(std::max(knob, decay), 0.0f);
        row.next(decay);
        knob_with_label_and_tempo(ui, setter, exciter.exc_noise_dur, theme, tempo);
        row.next(knob);
        knob_with_label_size(ui, setter, exciter.exc_retrig_rate, "Retrig", theme, exciter_accent,
                             knob_label_size);
        break;
    }
    case 3: {
        CentredRow row(std::max(decay, pitch), 0.0f);
        row.next(pitch);
        draw_pitch_control(ui, setter, exciter.exc_osc_freq, exciter.exc_osc_fine, theme);
        row.next(decay);
        knob_with_label_and_tempo(ui, setter, exciter.exc_osc_decay, theme, tempo);
        break;
    }
    default:
        // No CentredRow here: the hint's own Dummy moves the layout on.
        slanted_label(ui, "Select a source to configure", hint_font, to_color(theme.text_muted));
        break;
    }
}

void draw_exciter_page(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                       viz::VisualizationData& viz, const Theme& theme) {
    // Kept alive until the function returns, so its scope covers all three parts drawn below.
    const Cell page(page_width);
    const params::ExciterParams& exciter = params.exciter;
    // Read once and passed down, so every part of this frame agrees on the source.
    const int s = exciter.exc_source.checked_index();
    const std::optional<float> tempo = viz.get_tempo();

    draw_exciter_controls(ui, s, viz, theme, setter, exciter);
    fw::gui::add_space(6.0f);
    draw_exciter_knobs(ui, setter, exciter, theme);
    fw::gui::add_space(4.0f);
    draw_exciter_source_knobs(ui, s, theme, setter, exciter, tempo);
}

} // namespace quorvin::editor
