/*
 * Draws the GLOBAL column: three centred knob rows, then the FREEZE section. The freeze section
 * keeps a remembered mode in GUI memory apart from the freeze_mode parameter. The three cells
 * choose which non-Off mode Freeze engages, and they write the parameter at once only while
 * frozen. The Freeze button toggles the parameter between Off and the remembered mode.
 * remembered_freeze_mode supplies the start value when nothing is stored yet.
 */
#include "editor/cell.h"
#include "editor/knob.h"
#include "editor/memory_slots.h"
#include "editor/sections.h"
#include "editor/tooltip.h"
#include "framework/gui/param_write.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"

#include <imgui.h>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;
using params::FreezeModeParam;

namespace {

constexpr Color32 global_accent = Color32::hex(0xA78BFA);
constexpr float global_label_size = 11.0f;
constexpr Color32 frozen_color = Color32::hex(0x22D3EE);
constexpr Color32 idle_color = Color32::hex(0x8CA08C);
constexpr Color32 unticked_name_color = Color32::hex(0x647864);
constexpr float freeze_cell_width = 40.0f;
constexpr float freeze_cell_height = 38.0f;

struct KnobEntry {
    const fw::FloatParam* param;
    const char* label;
};

void knob_row(Ui& ui, fw::ParamSetter& setter, const Theme& theme, float content,
              std::initializer_list<KnobEntry> knobs) {
    // `content` is the row's whole width, used only for centring: 56 per knob at the call sites.
    fw::gui::center_next(content);
    bool first = true;
    for (const KnobEntry& k : knobs) {
        if (!first) ImGui::SameLine();
        first = false;
        knob_with_label_size(ui, setter, *k.param, k.label, theme, global_accent,
                             global_label_size);
    }
}

bool is_frozen(FreezeModeParam mode) {
    return mode != FreezeModeParam::Off;
}

// One freeze-mode cell; true when a click ticked it.
bool freeze_cell(Ui& ui, FreezeModeParam mode, const char* name, bool ticked, Color32 selection) {
    const Cell cell(freeze_cell_width, freeze_cell_height);
    // The checkbox is centred in the 40 × 38 cell by the interact height, and the name below it by
    // its text width.
    cell.center(ui.style().spacing.interact_size.y);
    // Scopes the ID by mode, so the three checkboxes that share the label "mode" stay distinct.
    ImGui::PushID(static_cast<int>(mode));
    bool checked = ticked;
    const bool changed = fw::gui::checkbox(ui, "mode", checked);
    ImGui::PopID();
    constexpr FontId font = FontId::proportional(9.0f);
    cell.center(fw::gui::text_width(ui, name, font));
    // The name follows the box as this frame's click left it.
    fw::gui::label(ui, name, font, checked ? selection : unticked_name_color);
    // True only when this click ticked the box. Clicking a cell that is already ticked unticks the
    // local copy but returns false, and because `ticked` comes from the remembered mode, the cell
    // shows ticked again next frame.
    return changed && checked;
}

} // namespace

FreezeModeParam remembered_freeze_mode(const fw::gui::Memory& memory,
                                       const params::QuorvinParams& params) {
    // A stored mode always wins.
    if (auto stored = slots::remembered_freeze_mode.get(memory)) return *stored;
    const auto current = params::from_index<FreezeModeParam>(params.freeze_mode.index());
    // With nothing stored: a frozen parameter gives its own mode (Partial gives Partial), and Off
    // gives Full.
    return is_frozen(current) ? current : FreezeModeParam::Full;
}

void draw_global_column(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                        const Theme& theme) {
    section_header(ui, "GLOBAL", theme);
    knob_row(ui, setter, theme, 112.0f, {{&params.mix, "Mix"}, {&params.output, "Output"}});
    fw::gui::add_space(8.0f);
    knob_row(ui, setter, theme, 112.0f,
             {{&params.global_fb, "Feedback"}, {&params.damping, "Damping"}});
    fw::gui::add_space(8.0f);
    knob_row(ui, setter, theme, 56.0f, {{&params.stereo_spread, "Spread"}});

    fw::gui::add_space(16.0f);
    section_header(ui, "FREEZE", theme);
    fw::gui::add_space(8.0f);

    fw::gui::Memory& memory = ui.memory();
    const bool frozen = is_frozen(params::from_index<FreezeModeParam>(params.freeze_mode.index()));
    FreezeModeParam remembered = remembered_freeze_mode(memory, params);
    // The ticked name is cyan while frozen and grey-green while idle.
    const Color32 selection = frozen ? frozen_color : idle_color;

    static constexpr std::pair<FreezeModeParam, const char*> cells[] = {
        {FreezeModeParam::Full, "Full"},
        {FreezeModeParam::WithInput, "+In"},
        {FreezeModeParam::Partial, "Partial"}};
    fw::gui::center_next(136.0f);
    // 8 px between cells: 3 × 40 + 2 × 8 = 136, the width centred above.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, ImGui::GetStyle().ItemSpacing.y));
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        if (i > 0) ImGui::SameLine();
        const auto [mode, name] = cells[i];
        // A mode a click chose holds for the rest of the frame: the cells after it too.
        if (freeze_cell(ui, mode, name, mode == remembered, selection)) {
            remembered = mode;
            slots::remembered_freeze_mode.set(memory, mode);
            // Only a frozen parameter is switched at once; while Off, the choice waits in memory
            // for the Freeze button.
            if (frozen) fw::gui::set_enum(setter, params.freeze_mode, params::to_index(mode));
        }
    }
    ImGui::PopStyleVar();

    fw::gui::add_space(8.0f);
    fw::gui::center_next(80.0f);
    fw::gui::ButtonLook look;
    look.font = FontId::proportional(11.0f);
    look.min_size = {80.0f, 24.0f};
    look.corner_radius = 4.0f;
    look.text = frozen ? Color32::hex(0xFFFFFF) : idle_color;
    look.fill = frozen ? Color32::hex(0x22D3EE, 150) : Color32::hex(0x3C463C, 100);
    const bool clicked = fw::gui::button(ui, "Freeze", look);
    if (ImGui::IsItemHovered()) show_tooltip(ui, "Toggle freeze");
    // Frozen goes to Off; otherwise it engages the remembered mode, including any cell clicked
    // earlier in this frame.
    if (clicked)
        fw::gui::set_enum(setter, params.freeze_mode,
                          params::to_index(frozen ? FreezeModeParam::Off : remembered));
}

} // namespace quorvin::editor
