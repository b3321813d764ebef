/*
 * Draws the centre column: a row of three page tabs, then the page for the selected tab inside a
 * cell with a minimum height. The selected tab index lives in the GUI memory across frames. Each
 * tab's ring is lit or dimmed from parameter values through tab_activity.
 */
#include "editor/cell.h"
#include "editor/colors.h"
#include "editor/memory_slots.h"
#include "editor/paint.h"
#include "editor/sections.h"
#include "framework/gui/interaction.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;

namespace {

constexpr float tabs_width = 350.0f;
constexpr float tab_bar_content = 220.0f;
constexpr float page_min_height = 160.0f;

struct Tab {
    const char* label;
    Color32 accent;
};
constexpr Tab tabs[] = {{"Nodes", Color32::hex(0x22D3EE)},
                        {"Exciter", Color32::hex(0xFB923C)},
                        {"Modulation", Color32::hex(0xFACC15)}};

} // namespace

TabActivity tab_activity(const params::QuorvinParams& params) {
    // The exciter counts as active whenever its source is any choice other than index 0.
    return {true, params.exciter.exc_source.checked_index() != 0,
            params.modulation.mod_depth.value() > 0.01f};
}

bool draw_radio_selector(Ui& ui, std::string_view label, bool selected, bool lit, Color32 accent,
                         const Theme& theme) {
    // The selected tab uses its accent at full strength, a lit tab the accent at alpha 100, and
    // any other tab the muted text colour.
    const Color32 ring_color = selected ? accent
                               : lit    ? Color32::rgba(accent.r, accent.g, accent.b, 100)
                                        : to_color(theme.text_muted);
    const Color32 text = selected ? Color32::hex(0xFFFFFF)
                         : lit    ? to_color(theme.text_secondary)
                                  : to_color(theme.text_muted);
    std::string upper(label);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    constexpr FontId font = FontId::monospace(12.0f);
    constexpr float cell = 8.0f;
    constexpr float gap = 4.0f;
    ImFont* f = ui.font(font);
    const float text_w = fw::gui::text_width(ui, upper, font);
    // The clickable area is the ring's cell, the gap and the text, and it is at least as tall as
    // the font.
    const fw::gui::Interaction row = fw::gui::interact(
        ui, upper, {cell + gap + text_w, std::max(cell, f->FontSize)}, fw::gui::Sense::Click);
    if (row.hovered) fw::gui::set_hand_cursor();
    if (fw::gui::is_visible(row.rect)) {
        ImDrawList& draw = painter();
        const float cy = row.rect.center().y;
        const Vec2 c{row.rect.min.x + cell * 0.5f, cy};
        ring(draw, c, 3.0f, 1.0f, ring_color);
        if (selected) dot(draw, c, 1.0f, ring_color);
        draw.AddText(f, f->FontSize, ImVec2(row.rect.min.x + cell + gap, cy - f->FontSize * 0.5f),
                     text.packed(), upper.data(), upper.data() + upper.size());
    }
    return row.clicked;
}

void draw_tabs_column(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                      viz::VisualizationData& viz, const Theme& theme) {
    fw::gui::Memory& memory = ui.memory();
    // The index is read before the tabs are drawn, so a click changes the page shown from the next
    // frame on; writing it back stores the default when the slot is empty.
    const uint8_t tab = slots::selected_tab.get_or(memory, slots::selected_tab_default);
    slots::selected_tab.set(memory, tab);
    const TabActivity activity = tab_activity(params);
    const bool lit[] = {activity.nodes, activity.exciter, activity.modulation};

    // The content keeps 350 px of the column's width and stands centred in it, like the
    // column's other items; the bar is centred in those 350 px.
    fw::gui::center_next(tabs_width);
    const Cell content(tabs_width);
    // The bar is offset by half the room left over and rounded to 1/32 px: a width of 350 gives
    // (350 − 220) × 0.5 = 65.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::round((content.width() - tab_bar_content) * 0.5f * 32.0f) / 32.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(16.0f, ImGui::GetStyle().ItemSpacing.y));
    for (uint8_t i = 0; i < std::size(tabs); ++i) {
        if (i > 0) ImGui::SameLine();
        if (draw_radio_selector(ui, tabs[i].label, tab == i, lit[i], tabs[i].accent, theme))
            slots::selected_tab.set(memory, i);
    }
    ImGui::PopStyleVar();
    fw::gui::add_space(10.0f);

    const Cell page(tabs_width, page_min_height);
    switch (tab) {
    case 0:
        draw_nodes_page(ui, setter, params, viz, theme);
        break;
    case 1:
        draw_exciter_page(ui, setter, params, viz, theme);
        break;
    // Any index above 1 shows the Modulation page.
    default:
        draw_modulation_page(ui, setter, params, viz, theme);
        break;
    }
}

} // namespace quorvin::editor
