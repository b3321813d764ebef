/*
 * Lays out the whole window each frame. draw_ui wraps the setter in a NodeEditTracker and seeds
 * the preset snapshot in GUI memory. It then opens two pinned ImGui windows, a status strip along
 * the bottom and a central panel filling the rest, and each paints its own fill. The central panel
 * stacks the header row, a separator and three columns (global, tabs, network). The columns hand
 * back their divider positions in ColumnEdges, so the divider lines can be drawn once the row's
 * height is known. Every edit made below draw_ui passes through the tracking setter.
 */
#include "editor/frame.h"

#include "editor/colors.h"
#include "editor/memory_slots.h"
#include "editor/node_links.h"
#include "editor/sections.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"
#include "presets/preset.h"
#include "viz/visualization_data.h"

#include <imgui.h>

#include <algorithm>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;

namespace {

// Panels are ImGui windows pinned in place that paint their own frame.
constexpr ImGuiWindowFlags panel_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;

// Columns are child windows with no scrollbar, scrolling, background or navigation of their own.
constexpr ImGuiWindowFlags column_flags = ImGuiWindowFlags_NoScrollbar |
                                          ImGuiWindowFlags_NoScrollWithMouse |
                                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav;

constexpr Color32 status_strip_fill = Color32::hex(0x1C1E1C);
constexpr float status_strip_rounding = 8.0f;
constexpr Color32 title_color = Color32::hex(0xFFFFFF);
constexpr Color32 subtitle_color = Color32::hex(0xC8B478);
constexpr float preset_selector_right_margin = 70.0f;

// Position and size are set before Begin. The three style variables are pushed only around Begin,
// which reads them, and popped right after, so they do not reach the panel's contents.
bool begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImVec2 padding) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // Callers call ImGui::End whatever this returns, as ImGui requires after every Begin.
    const bool open = ImGui::Begin(id, nullptr, panel_flags);
    ImGui::PopStyleVar(3);
    return open;
}

// ImGui clips a window's drawing to half its padding inside the edges; a
// panel's own fill and edge line cover the whole panel.
template <class Paint>
void paint_unclipped(ImVec2 min, ImVec2 max, Paint&& paint) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The panel's own rectangle is pushed without intersecting the current clip, so the fill
    // reaches the panel's edges.
    draw->PushClipRect(min, max, false);
    paint(*draw);
    draw->PopClipRect();
}

// A column lays its items out in its own width but paints, like any region of
// the panel, up to the panel's clip edges: what a page draws at a column's edge
// (a widget's grown frame, a glow) is not cut off there.
template <class Draw>
void column(const char* id, ImVec2 size, Draw&& draw) {
    // The panel's clip is captured before BeginChild and pushed inside the child without
    // intersecting, so the column paints out to the panel's clip and not to its own bounds.
    const ImDrawList* panel = ImGui::GetWindowDrawList();
    const ImVec2 clip_min = panel->GetClipRectMin();
    const ImVec2 clip_max = panel->GetClipRectMax();
    ImGui::BeginChild(id, size, false, column_flags);
    ImGui::PushClipRect(clip_min, clip_max, false);
    draw();
    ImGui::PopClipRect();
    ImGui::EndChild();
}

void draw_status_panel(Ui& ctx, fw::ParamSetter& setter, const params::QuorvinParams& params,
                       viz::VisualizationData& viz, const Theme& theme, ImVec2 display) {
    // Pinned to the bottom: in a 580-high window the strip spans y 552 to 580.
    const ImVec2 pos(0.0f, display.y - status_strip_height);
    const ImVec2 size(display.x, status_strip_height);
    if (begin_panel("##status_strip", pos, size, ImVec2(12.0f, 4.0f))) {
        const ImVec2 max(pos.x + size.x, pos.y + size.y);
        // The separator uses the style's non-interactive widget stroke.
        const fw::gui::Stroke line = ctx.style().visuals.widgets.noninteractive.bg_stroke;
        paint_unclipped(pos, max, [&](ImDrawList& draw) {
            // Only the top corners are rounded, with radius 8.
            draw.AddRectFilled(pos, max, status_strip_fill.packed(), status_strip_rounding,
                               ImDrawFlags_RoundCornersTop);
            // The panel's separator along its upper edge.
            fw::gui::horizontal_line(draw, pos.x, max.x, pos.y, line);
        });
        draw_status_strip(ctx, viz, theme, setter, params);
    }
    // Outside the `if`, because every Begin needs its End.
    ImGui::End();
}

} // namespace

void draw_ui(Ui& ctx, fw::ParamSetter& setter_in, const params::QuorvinParams& params,
             viz::VisualizationData& viz) {
    const Theme theme = Theme::current();
    // Linked nodes follow the editor's own edits of delays and cutoffs only.
    NodeEditTracker tracked(setter_in, params, ctx.memory());
    // Everything below uses this alias, so every edit is seen by the tracker, which lives until
    // draw_ui returns.
    fw::ParamSetter& setter = tracked;

    // The snapshot CLEAR goes back to: taken in the first frame of every opening.
    fw::gui::Memory& memory = ctx.memory();
    // Taken only while the slot is empty, so later frames keep the first snapshot.
    if (!slots::loaded_preset_snapshot.present(memory))
        slots::loaded_preset_snapshot.set(memory, presets::UserPreset::from_params(params, "", ""));

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    draw_status_panel(ctx, setter, params, viz, theme, display);

    // The central panel stops where the strip starts: 580 − 28 = 552 high.
    const ImVec2 central_size(display.x, display.y - status_strip_height);
    if (begin_panel("##central_panel", ImVec2(0.0f, 0.0f), central_size, ImVec2(16.0f, 16.0f))) {
        paint_unclipped(ImVec2(0.0f, 0.0f), central_size, [&](ImDrawList& draw) {
            draw.AddRectFilled(ImVec2(0.0f, 0.0f), central_size,
                               to_color(theme.background).packed());
        });
        draw_central_panel(ctx, setter, params, viz, theme);
    }
    ImGui::End();
}

void draw_central_panel(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                        viz::VisualizationData& viz, const Theme& theme) {
    draw_header_row(ui, setter, params, viz, theme);
    fw::gui::add_space(12.0f);
    fw::gui::separator(ui, 6.0f);
    fw::gui::add_space(8.0f);

    const ColumnEdges edges = draw_main_columns(ui, setter, params, theme, viz);
    // The last item is the Dummy that spans the whole column row, so this is its top plus its
    // height.
    const float bottom = ImGui::GetItemRectMax().y; // the column row's lower edge
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 border = to_color(theme.border).packed();
    // The dividers are drawn after the columns, since only now is the row's bottom known.
    draw->AddLine(ImVec2(edges.x1, edges.top), ImVec2(edges.x1, bottom), border, 1.0f);
    draw->AddLine(ImVec2(edges.x2, edges.top), ImVec2(edges.x2, bottom), border, 1.0f);
}

void draw_header_row(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                     viz::VisualizationData& viz, const Theme& theme) {
    const ImVec2 row_min = ImGui::GetCursorScreenPos();
    const float row_width = fw::gui::available().x;

    ImGui::BeginGroup();
    fw::gui::label(ui, "QUORVIN", FontId::monospace(26.0f), title_color);
    fw::gui::label(ui, "Feedback Network Synthesizer", FontId::proportional(12.0f), subtitle_color);
    ImGui::EndGroup();
    // The row is at least 18 px tall, even if the title group is shorter.
    const ImVec2 row_max(row_min.x + row_width,
                         std::max(ImGui::GetItemRectMax().y, row_min.y + 18.0f));

    // The right-to-left part of the row.
    ImGui::SetCursorScreenPos(ImVec2(row_max.x - preset_selector_right_margin, row_min.y));
    ImGui::BeginGroup();
    draw_preset_selector(ui, setter, params, viz, theme);
    ImGui::EndGroup();

    // Continue below the whole row.
    ImGui::SetCursorScreenPos(row_min);
    ImGui::Dummy(ImVec2(row_width, row_max.y - row_min.y));
}

ColumnEdges draw_main_columns(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                              const Theme& theme, viz::VisualizationData& viz) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const fw::gui::Vec2 available = fw::gui::available();
    const float height = available.y;
    ColumnEdges edges;
    edges.top = origin.y;

    // Example with origin.x = 16: global spans 16–186, divider x1 = 194, tabs span 202–562,
    // divider x2 = 570, network starts at 578.
    float x = origin.x;
    ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
    column("##global_column", ImVec2(global_column_width, height),
           [&] { draw_global_column(ui, setter, params, theme); });

    x += global_column_width + column_gap;
    edges.x1 = x;
    x += column_gap;
    ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
    column("##tabs_column", ImVec2(tabs_column_width, height),
           [&] { draw_tabs_column(ui, setter, params, viz, theme); });

    x += tabs_column_width + column_gap;
    edges.x2 = x;
    x += column_gap;
    ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
    // With 868 px available, the network column gets 16 + 868 − 578 = 306. The floor of 1 keeps
    // the width positive, because BeginChild gives zero and negative widths other meanings.
    const float rest = std::max(origin.x + available.x - x, 1.0f);
    column("##network_column", ImVec2(rest, height),
           [&] { draw_network_column(ui, theme, params, viz); });

    // One item spanning the whole row, so the panel sees where the row ends.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(available.x, height));
    return edges;
}

void draw_network_column(Ui& ui, const Theme& theme, const params::QuorvinParams& params,
                         viz::VisualizationData& viz) {
    section_header(ui, "NETWORK", theme);
    draw_network_visualization(ui, params, viz, theme);
}

void section_header(Ui& ui, std::string_view title, const Theme&) {
    constexpr FontId font = FontId::monospace(12.0f);
    // Centres the title by its measured width.
    fw::gui::center_next(fw::gui::text_width(ui, title, font));
    fw::gui::label(ui, title, font, Color32::hex(0xFFFFFF));
    fw::gui::add_space(4.0f);
}

} // namespace quorvin::editor
