/*
 * Draws the Nodes page: the node graph with its link bookkeeping, a stepper for the node count,
 * and a framed row of controls for the selected node marked with a number badge.
 * draw_node_controls reads the node count and the stored selection, then brackets draw_node_graph
 * between begin_node_links and end_node_links, so that graph edits and linked-value propagation
 * act on one record copied out of GUI memory and written back in the same frame. The selected
 * node's row is three framed columns (delay, filter, drive) built from knobs, checkboxes and a
 * local combo box whose list opens as a popup.
 */
#include "editor/nodes_page.h"

#include "editor/cell.h"
#include "editor/choice_menu.h"
#include "editor/colors.h"
#include "editor/knob.h"
#include "editor/memory_slots.h"
#include "editor/node_graph.h"
#include "editor/node_links.h"
#include "editor/paint.h"
#include "editor/pitch_rings.h"
#include "editor/sections.h"
#include "framework/gui/interaction.h"
#include "framework/gui/param_write.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;

namespace {

constexpr Color32 delay_accent = Color32::hex(0x22D3EE);
constexpr Color32 filter_accent = Color32::hex(0x60A5FA);
constexpr Color32 drive_accent = Color32::hex(0xFB7185);
constexpr Color32 gain_accent = Color32::hex(0x4ADE80);
constexpr float label_size = 11.0f;

constexpr Color32 frame_stroke = Color32::hex(0x505050);
constexpr float frame_stroke_width = 0.5f;
constexpr float frame_radius = 3.0f;
constexpr float frame_margin = 6.0f;
// Keeps every column frame at least this tall whatever its body holds, so the three frames of a
// row can share one height.
constexpr float column_min_height = 118.0f;
constexpr float row_spacing = 6.0f;

constexpr float stepper_width = 80.0f;
constexpr FontId stepper_font = FontId::proportional(11.0f);

constexpr FontId combo_font = FontId::proportional(10.0f);
constexpr float combo_entry_height = 16.0f;
constexpr float combo_text_inset = 4.0f; // from the left edge of the box and of each entry
constexpr Color32 combo_text = Color32::hex(0xC8C8C8);

constexpr Color32 badge_color = Color32::hex(0x50B478);
constexpr Color32 badge_outline = Color32::hex(0x3C8C5A);
constexpr Color32 badge_number = Color32::hex(0x141E19);
constexpr FontId badge_font = FontId::monospace(9.0f);

// Indexed by the parameter's enum index, and the position of a chosen entry is what set_enum
// writes back, so the order here is the mapping between names and values.
constexpr std::array<const char*, 5> filter_names = {"LPF", "HPF", "BPF", "Notch", "Off"};
constexpr std::array<const char*, 4> drive_names = {"Soft", "Hard", "Fold", "Bit"};

// Relative move along the current line, used to indent a control without an item of its own.
void space_x(float amount) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + amount);
}

// A column of the node row: a top-down group at least 118 px high inside a
// thin rounded frame with 6 px of margin.
template <class Body>
void framed_column(Body&& body) {
    // The outer group spans the whole frame; the inner group holds the body, shifted in by the
    // margin on both axes.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(start.x + frame_margin, start.y + frame_margin));
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    const ImVec2 inner_max = ImGui::GetItemRectMax();
    // Worked example: start.y 100 and a body ending at 180 give bottom max(180, 100 + 6 + 118) =
    // 224 and a frame bottom of 230, so a short column is padded down.
    const float bottom = std::max(inner_max.y, start.y + frame_margin + column_min_height);
    const ImVec2 max(inner_max.x + frame_margin, bottom + frame_margin);
    // Going back to the start and placing a frame-sized Dummy makes the outer group's rect the
    // frame itself, so the following SameLine puts the next column beside the frame rather than
    // the body.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(max.x - start.x, max.y - start.y));
    ImGui::EndGroup();
    ImGui::GetWindowDrawList()->AddRect(start, max, frame_stroke.packed(), frame_radius, 0,
                                        frame_stroke_width);
}

// A combo box of fixed width; the entry chosen in its list, if any.
std::optional<int32_t> combo(Ui& ui, const char* id, float width,
                             std::span<const char* const> names, int32_t current) {
    const float height = ui.style().spacing.interact_size.y;
    const fw::gui::Interaction item =
        fw::gui::interact(ui, id, {width, height}, fw::gui::Sense::Click);
    const fw::gui::WidgetVisuals& v = fw::gui::item_visuals(ui, item);
    ImDrawList& draw = painter();
    const ImVec2 min(item.rect.min.x, item.rect.min.y);
    const ImVec2 max(item.rect.max.x, item.rect.max.y);
    draw.AddRectFilled(min, max, v.weak_bg_fill.packed(), v.corner_radius);
    if (v.bg_stroke.width > 0.0f)
        draw.AddRect(min, max, v.bg_stroke.color.packed(), v.corner_radius, 0, v.bg_stroke.width);
    // An out-of-range index shows the first name, e.g. index 7 of five names shows "LPF".
    const char* shown = names[current >= 0 && current < int32_t(names.size()) ? current : 0];
    const float text_h = ui.font(combo_font)->FontSize;
    paint_text(ui, draw, {min.x + combo_text_inset, min.y + (height - text_h) * 0.5f}, shown,
               combo_font, v.fg_stroke.color);
    // The list's arrow.
    const float ax = max.x - 8.0f;
    const float ay = min.y + height * 0.5f;
    draw.AddTriangleFilled(ImVec2(ax - 3.0f, ay - 1.5f), ImVec2(ax + 3.0f, ay - 1.5f),
                           ImVec2(ax, ay + 2.0f), v.fg_stroke.color.packed());
    // The popup shares the box's id, which begin_list below receives as well.
    if (item.clicked) ImGui::OpenPopup(id);

    std::optional<int32_t> chosen;
    // Under the box, or above it where the window ends too soon.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Estimated height of the open list: each entry plus item spacing, minus the spacing after the
    // last, plus top and bottom window padding; e.g. five entries of 16 with spacing 4 and padding
    // 8 give 5 * 20 - 4 + 16 = 112.
    const float list_height = float(names.size()) * (combo_entry_height + style.ItemSpacing.y) -
                              style.ItemSpacing.y + 2.0f * style.WindowPadding.y;
    // If the list fits between the box's bottom and the display's bottom, it hangs from the box;
    // otherwise pivot (0, 1) sets its bottom-left corner at the box's top-left, so it opens
    // upward.
    if (max.y + list_height <= ImGui::GetIO().DisplaySize.y)
        ImGui::SetNextWindowPos(ImVec2(min.x, max.y));
    else
        ImGui::SetNextWindowPos(ImVec2(min.x, min.y), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    // The list is never narrower than the box.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    if (begin_list(id)) {
        // As wide as the box, or wider where a name needs it: the list fits its widest entry.
        const float inset = style.WindowPadding.x + combo_text_inset;
        // Every entry gets one width: the box's, or the widest name plus the inset on both sides
        // if that is more.
        float entry_width = width;
        for (const char* name : names)
            entry_width =
                std::max(entry_width, fw::gui::text_width(ui, name, combo_font) + 2.0f * inset);
        for (int32_t i = 0; i < int32_t(names.size()); ++i) {
            const fw::gui::Interaction entry = fw::gui::interact(
                ui, names[i], {entry_width, combo_entry_height}, fw::gui::Sense::Click);
            // The current entry keeps the selection fill even under the pointer; other entries
            // show the hover fill.
            if (i == current || entry.hovered) {
                const fw::gui::Visuals& visuals = ui.style().visuals;
                const Color32 fill =
                    i == current ? visuals.selection.bg_fill : visuals.widgets.hovered.weak_bg_fill;
                ImGui::GetWindowDrawList()->AddRectFilled(
                    ImVec2(entry.rect.min.x, entry.rect.min.y),
                    ImVec2(entry.rect.max.x, entry.rect.max.y), fill.packed(), 2.0f);
            }
            paint_text(
                ui, *ImGui::GetWindowDrawList(),
                {entry.rect.min.x + inset, entry.rect.min.y + (combo_entry_height - text_h) * 0.5f},
                names[i], combo_font, combo_text);
            // Only a click yields a value, so callers write the parameter only when a choice is
            // made, even re-choosing the current one.
            if (entry.clicked) {
                chosen = i;
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndPopup();
    }
    return chosen;
}

// A small label in a row of controls, centred on the row's interaction height.
void row_label(const Ui& ui, std::string_view text, float size, Color32 color) {
    // Worked example: a row 20 high and a 9 px font put the text 5.5 px below the cursor.
    const FontId font = FontId::proportional(size);
    const float row = ui.style().spacing.interact_size.y;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + (row - ui.font(font)->FontSize) * 0.5f));
    fw::gui::label(ui, text, font, color);
}

// The parameter is written only when the checkbox reports a toggle, with the new state.
void checkbox_param(Ui& ui, fw::ParamSetter& setter, const char* id, const fw::BoolParam& param) {
    bool on = param.value();
    if (fw::gui::checkbox(ui, id, on)) fw::gui::set_bool(setter, param, on);
}

// With sync on, the note-division knob is centred in a knob cell and labelled by hand in the
// knob-label style; otherwise the millisecond knob draws its own label. The sync checkbox follows,
// indented 12 px.
void delay_column(Ui& ui, fw::ParamSetter& setter, const params::NodeParams& node,
                  const Theme& theme) {
    if (node.delay_sync.value()) {
        const Cell cell(knob_cell_width);
        cell.center(knob_size);
        draw_note_division_knob(ui, setter, node.delay_division, theme);
        fw::gui::add_space(2.0f);
        constexpr FontId font = FontId::proportional(label_size);
        cell.center(fw::gui::text_width(ui, "Delay", font));
        fw::gui::label(ui, "Delay", font, delay_accent);
    } else {
        knob_with_label_size(ui, setter, node.delay_ms, "Delay", theme, delay_accent, label_size);
    }
    space_x(12.0f);
    checkbox_param(ui, setter, "sync", node.delay_sync);
    ImGui::SameLine();
    row_label(ui, "Sync", 9.0f, delay_accent);
}

void filter_column(Ui& ui, fw::ParamSetter& setter, const params::NodeParams& node,
                   const Theme& theme) {
    knob_with_label_size(ui, setter, node.filter_reso, "Reso", theme, filter_accent, label_size);
    ImGui::SameLine();
    knob_with_label_size(ui, setter, node.filter_freq, "Freq", theme, filter_accent, label_size);
    fw::gui::add_space(16.0f);
    space_x(28.0f);
    if (auto i = combo(ui, "filter_type", 55.0f, filter_names, node.filter_type.index()))
        fw::gui::set_enum(setter, node.filter_type, *i);
}

void drive_column(Ui& ui, fw::ParamSetter& setter, const params::NodeParams& node,
                  const Theme& theme) {
    knob_with_label_size(ui, setter, node.drive, "Drive", theme, drive_accent, label_size);
    ImGui::SameLine();
    knob_with_label_size(ui, setter, node.gain, "Gain", theme, gain_accent, label_size);
    fw::gui::add_space(16.0f);
    space_x(6.0f);
    if (auto i = combo(ui, "drive_type", 42.0f, drive_names, node.drive_type.index()))
        fw::gui::set_enum(setter, node.drive_type, *i);
    fw::gui::add_space_x(10.0f);
    // Taken before row_label lowers the cursor, so the checkbox after it is placed at the row's
    // top, level with the label's row.
    const float row_top = ImGui::GetCursorScreenPos().y;
    row_label(ui, "\u00D8", label_size, gain_accent);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top));
    checkbox_param(ui, setter, "invert", node.invert);
}

// Three stacked dots, alpha 60 at radius 11.2, alpha 80 at 9.6 and opaque at 8, give a glow around
// an outlined disc centred 6 px in from the corner.
void draw_badge(Ui& ui, Vec2 corner, uint32_t number) {
    ImDrawList& draw = painter();
    const Vec2 c{corner.x + 6.0f, corner.y + 6.0f};
    Color32 glow = badge_color;
    glow.a = 60;
    dot(draw, c, 11.2f, glow);
    glow.a = 80;
    dot(draw, c, 9.6f, glow);
    dot(draw, c, 8.0f, badge_color);
    ring(draw, c, 8.0f, 1.0f, badge_outline);
    // Room for three digits and the terminator; snprintf cuts anything longer.
    char text[4];
    std::snprintf(text, sizeof text, "%u", number);
    centered_text(ui, draw, c, text, badge_font, badge_number);
}

} // namespace

// Out-of-range counts show all eight nodes, low counts at least two: -1 gives 8, 0 gives 2, 5
// gives 5, 12 gives 8.
uint32_t page_node_count(int32_t node_count) {
    if (node_count < 0 || node_count >= 8) return 8;
    return static_cast<uint32_t>(std::max(node_count, 2));
}

void draw_node_count_stepper(Ui& ui, uint32_t n, fw::ParamSetter& setter,
                             const params::QuorvinParams& params, const Theme& theme) {
    fw::gui::center_next(stepper_width);
    // A row one interaction high, its small buttons and label centred in it.
    const float row = ui.style().spacing.interact_size.y;
    const float row_top = ImGui::GetCursorScreenPos().y;
    fw::gui::ButtonLook look;
    look.small = true;
    look.font = ui.style().text_styles.body;
    // The small buttons sit lower by half the gap between row height and font size, so they are
    // centred in the row like the label.
    const float button_top = row_top + (row - ui.font(*look.font)->FontSize) * 0.5f;
    const auto move_to = [](float y) {
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, y));
    };

    move_to(button_top);
    // At two nodes the click is ignored, so the count never goes below 2 from here.
    if (fw::gui::button(ui, "-", look) && n > 2)
        fw::gui::set_int(setter, params.node_count, static_cast<int32_t>(n - 1));
    ImGui::SameLine();
    move_to(row_top);
    char text[16];
    std::snprintf(text, sizeof text, "%u nodes", n);
    row_label(ui, text, stepper_font.size, to_color(theme.text_secondary));
    ImGui::SameLine();
    move_to(button_top);
    // Nodes 0 to n-1 are shown, so nodes[n] is the one coming on; the n < 8 test keeps that index
    // in range.
    if (fw::gui::button(ui, "+", look) && n < 8) {
        // The node that comes on is heard at once, whatever it was left as.
        fw::gui::set_bool(setter, params.nodes[n].mute, false);
        fw::gui::set_int(setter, params.node_count, static_cast<int32_t>(n + 1));
    }
    // The row's last item spans its whole height: the next line starts under it.
    ImGui::SameLine(0.0f, 0.0f);
    move_to(row_top);
    ImGui::Dummy(ImVec2(0.0f, row));
}

void draw_node_row(Ui& ui, fw::ParamSetter& setter, const params::NodeParams& node,
                   const Theme& theme) {
    // The horizontal spacing between the three columns is overridden for this row only and
    // restored by PopStyleVar below.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        ImVec2(row_spacing, ImGui::GetStyle().ItemSpacing.y));
    framed_column([&] { delay_column(ui, setter, node, theme); });
    ImGui::SameLine();
    framed_column([&] { filter_column(ui, setter, node, theme); });
    ImGui::SameLine();
    framed_column([&] { drive_column(ui, setter, node, theme); });
    ImGui::PopStyleVar();
}

void draw_node_controls(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                        viz::VisualizationData& viz, const Theme& theme) {
    fw::gui::Memory& memory = ui.memory();
    // The selection is clamped to the shown nodes, e.g. a stored 6 with four nodes becomes 3.
    const uint32_t n = page_node_count(params.node_count.value());
    uint32_t selected =
        std::min(n - 1, slots::selected_node.get_or(memory, slots::selected_node_default));

    // The link record is a copy: the graph edits it, end_node_links moves linked values and writes
    // the copy back to memory, so begin and end must bracket the graph in the same frame.
    NodeLinkState links = begin_node_links(memory, params);
    fw::gui::add_space(4.0f);
    draw_node_graph(ui, node_graph_size, params, n, viz, links, selected, setter);
    // Receives n so only the shown nodes' snapshots are refreshed.
    end_node_links(memory, links, params, setter, n);
    // Stored after the graph, which may change the selection by a click.
    slots::selected_node.set(memory, selected);

    fw::gui::add_space(4.0f);
    draw_node_count_stepper(ui, n, setter, params, theme);
    fw::gui::add_space(8.0f);

    // A node the graph has just switched on gets its row from the next frame.
    if (selected >= n) return;
    // One place for every node's row: what the row keeps by its place (the division knob's
    // shown position) carries over when another node is selected.
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    draw_node_row(ui, setter, params.nodes[selected], theme);
    // Badges count from 1, so node index 0 shows "1".
    draw_badge(ui, {corner.x, corner.y}, selected + 1);
}

// The whole page is the node controls; nothing else is drawn around them.
void draw_nodes_page(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                     viz::VisualizationData& viz, const Theme& theme) {
    draw_node_controls(ui, setter, params, viz, theme);
}

} // namespace quorvin::editor
