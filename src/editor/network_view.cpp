/*
 * Builds the text-art network view from one NetworkReading per frame. read_network samples the
 * parameters and the visualisation data, the *_text functions turn that reading into fixed-width
 * rows, and the draw functions centre each row and paint it with faint offset copies around it.
 * The rows are laid out so their columns line up: node k's cell starts at 5 + 3k in the node row,
 * and its glyph sits at 6 + 3k in every meter row, which the red colouring of muted nodes relies
 * on. Each drawn line reserves its own size with a Dummy, so ImGui's cursor moves below it. The
 * info panel's view index lives in a UI memory slot and advances when its title is clicked.
 */
#include "editor/network_view.h"

#include "editor/colors.h"
#include "editor/memory_slots.h"
#include "editor/paint.h"
#include "editor/sections.h"
#include "editor/tooltip.h"
#include "framework/gui/interaction.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <span>
#include <tuple>

namespace quorvin::editor {

namespace {

constexpr FontId view_font = FontId::monospace(11.0f);
constexpr FontId tooltip_font = FontId::proportional(10.0f);
constexpr int rule_length = 42;
constexpr std::string_view rule_char = "\u2500";
// Gains applied to a level before it is compared with a row's threshold. At node_scale 3.5, a node
// level of 0.2 reads 0.7 and lights the rows whose thresholds are 0.6, 0.4 and 0.2.
constexpr float exciter_scale = 2.5f;
constexpr float node_scale = 3.5f;
constexpr float output_scale = 2.5f;
// Indexed by the drive type's index in info_piece. The DRIVE view shows "Off" instead when the
// drive is under 0.01.
constexpr std::string_view drive_abbreviations[] = {"Sft", "Hrd", "Fld", "Bit"};

// Saturating float to int: NaN gives 0.
long long saturate(float value) {
    // Casting NaN or an out-of-range float to an integer is undefined behaviour, so those cases
    // are handled first. For example, 3e9 gives 2147483647 and -3e9 gives the int32 minimum.
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    return static_cast<long long>(value);
}

// A run of one line that has a single colour. The text points into the line's TextLine, which must
// outlive the painting.
struct Segment {
    std::string_view text;
    Color32 color;
};

// ImGui puts a text's first glyph on whole pixels; the halo copies lie a
// fraction of a pixel apart, so the glyphs are moved there afterwards.
void text_at(const Ui& ui, ImDrawList& draw, Vec2 pos, std::string_view text, Color32 color) {
    ImFont* f = ui.font(view_font);
    // AddText appends its vertices from this index onwards, so only this call's glyphs get the
    // fractional shift.
    const int first = draw.VtxBuffer.Size;
    draw.AddText(f, f->FontSize, ImVec2(pos.x, pos.y), color.packed(), text.data(),
                 text.data() + text.size());
    // The fractional parts lost to the snapping; at x = 10.5, dx is 0.5.
    const float dx = pos.x - std::floor(pos.x);
    const float dy = pos.y - std::floor(pos.y);
    if (dx == 0.0f && dy == 0.0f) return;
    for (int i = first; i < draw.VtxBuffer.Size; ++i) {
        draw.VtxBuffer[i].pos.x += dx;
        draw.VtxBuffer[i].pos.y += dy;
    }
}

// Where a centred line of `size` goes: the middle of the available width, the
// top of the remaining space.
Vec2 centred_origin(Vec2 size) {
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float right = cursor.x + fw::gui::available().x;
    // Example: with the cursor at 100, 300 px available and a width of 120, x = (100 + 400) / 2 -
    // 60 = 190.
    return {(cursor.x + right) * 0.5f - size.x * 0.5f, cursor.y};
}

void reserve(Vec2 origin, Vec2 size) {
    // Painting to the draw list does not move the layout cursor, so the Dummy claims the rectangle
    // and the next line starts below it.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y));
    ImGui::Dummy(ImVec2(size.x, size.y));
}

Color32 line_halo(Color32 c) {
    // Adds 30 to red and 20 to green, capped at 255, keeps blue and divides alpha by 17, so an
    // opaque colour gets alpha 15.
    return Color32::rgba(static_cast<uint8_t>(std::min(c.r + 30, 255)),
                         static_cast<uint8_t>(std::min(c.g + 20, 255)), c.b,
                         static_cast<uint8_t>(c.a / 17));
}

void paint_line_halo(const Ui& ui, ImDrawList& draw, Vec2 at, std::string_view text,
                     Color32 color) {
    // Four faint copies, half a pixel to each side and 0.3 px up and down. The caller paints the
    // sharp text over them afterwards.
    const Color32 halo = line_halo(color);
    text_at(ui, draw, {at.x - 0.5f, at.y}, text, halo);
    text_at(ui, draw, {at.x + 0.5f, at.y}, text, halo);
    text_at(ui, draw, {at.x, at.y - 0.3f}, text, halo);
    text_at(ui, draw, {at.x, at.y + 0.3f}, text, halo);
}

// Segments side by side from `at`, in a monospace font.
void paint_segments(const Ui& ui, ImDrawList& draw, Vec2 at, std::span<const Segment> segments) {
    float x = at.x;
    for (const Segment& s : segments) {
        text_at(ui, draw, {x, at.y}, s.text, s.color);
        // Advances by each segment's measured width. In a monospace font this adds up to the
        // measure of the whole line.
        x += text_size(ui, s.text, view_font).x;
    }
}

// A centred label of coloured segments.
void segmented_label(const Ui& ui, std::string_view whole, std::span<const Segment> segments) {
    // Measures the whole line rather than the segments, so it centres exactly like an uncoloured
    // line with the same text.
    const Vec2 size = text_size(ui, whole, view_font);
    const Vec2 at = centred_origin(size);
    paint_segments(ui, painter(), at, segments);
    reserve(at, size);
}

void plain_label(const Ui& ui, std::string_view text, Color32 color) {
    fw::gui::center_next(text_size(ui, text, view_font).x);
    fw::gui::label(ui, text, view_font, color);
}

void rule(const Ui& ui) {
    TextLine text;
    // The rule is 42 copies of a box-drawing character, the same count as info_line_limit.
    text.repeat(rule_char, rule_length);
    plain_label(ui, text.view(), phosphor_rule);
}

// The node row, its muted cells in red.
void draw_node_row(const Ui& ui, const NetworkReading& reading) {
    TextLine text;
    node_row_text(text, reading);
    // With no muted node the row is one plain label; the segmented path runs only when some cell
    // must be red.
    if (!reading.any_muted()) {
        plain_label(ui, text.view(), phosphor_text);
        return;
    }
    // Each muted node adds two segments and the tail adds one, so eight muted nodes use 17 of the
    // 18 slots.
    std::array<Segment, 2 * max_view_nodes + 2> segments{};
    std::size_t count = 0;
    std::size_t start = 0;
    const std::string_view all = text.view();
    for (int k = 0; k < reading.n; ++k) {
        if (!reading.muted[k]) continue;
        // After the five-character prefix each node takes three characters; with k = 2 the cell
        // spans characters 11 to 13.
        const std::size_t cell = 5 + 3 * static_cast<std::size_t>(k);
        segments[count++] = {all.substr(start, cell - start), phosphor_text};
        segments[count++] = {all.substr(cell, 3), phosphor_muted};
        start = cell + 3;
    }
    // The rest of the line after the last muted cell, including the closing " >\".
    segments[count++] = {all.substr(start), phosphor_text};
    segmented_label(ui, all, std::span(segments.data(), count));
}

// A meter row: the halo of the plain row, then the row with its "x" marks in red.
void draw_meter_row(Ui& ui, const NetworkReading& reading, int row) {
    TextLine text;
    meter_row_text(text, reading, row);
    // The whole row, red marks included, gets a halo in the row colour; only the "x" glyphs are
    // then painted red.
    const Color32 color = meter_row_color(row);
    if (!reading.any_muted()) {
        draw_phosphor_line(ui, text.view(), color);
        return;
    }
    const std::string_view all = text.view();
    const Vec2 size = text_size(ui, all, view_font);
    const Vec2 at = centred_origin(size);
    ImDrawList& draw = painter();
    paint_line_halo(ui, draw, at, all, color);
    std::array<Segment, 2 * max_view_nodes + 2> segments{};
    std::size_t count = 0;
    std::size_t start = 0;
    for (int k = 0; k < reading.n; ++k) {
        if (!reading.muted[k]) continue;
        // Meter cells are " g " after a five-character exciter prefix, so node k's glyph is the
        // one character at 6 + 3k.
        const std::size_t cell = 6 + 3 * static_cast<std::size_t>(k);
        segments[count++] = {all.substr(start, cell - start), color};
        segments[count++] = {all.substr(cell, 1), phosphor_muted};
        start = cell + 1;
    }
    segments[count++] = {all.substr(start), color};
    paint_segments(ui, draw, at, std::span(segments.data(), count));
    reserve(at, size);
}

void draw_info_title(Ui& ui, uint8_t mode) {
    TextLine text;
    // Callers clamp mode to 0..3, which keeps it inside info_panel_modes.
    text.append("\u00AB ").append(info_panel_modes[mode]).append(" \u00BB");
    const ImVec2 before = ImGui::GetCursorScreenPos();
    draw_phosphor_heading(ui, text.view(), phosphor_title, phosphor_title, phosphor_title_halo);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // The title's own rectangle takes the clicks, in place of the space it reserved.
    ImGui::SetCursorScreenPos(ImVec2(min.x, before.y));
    // Places the title's item ID under a "network_view" scope.
    ImGui::PushID("network_view");
    const fw::gui::Interaction title = fw::gui::interact(
        ui, "info_panel_header", {max.x - min.x, max.y - min.y}, fw::gui::Sense::Click);
    ImGui::PopID();
    if (title.hovered) {
        fw::gui::set_hand_cursor();
        show_tooltip(ui, "Click to cycle view", tooltip_font);
    }
    // The next view is written to UI memory and appears on the next frame; mode 3 wraps to 0.
    if (title.clicked)
        slots::info_panel_mode.set(ui.memory(), static_cast<uint8_t>((mode + 1) % 4));
}

} // namespace

bool NetworkReading::any_muted() const {
    for (int k = 0; k < n; ++k)
        if (muted[k]) return true;
    return false;
}

NetworkReading read_network(const params::QuorvinParams& params,
                            const viz::VisualizationData& viz) {
    NetworkReading r;
    // Clamping the count to 2..8 keeps n - 1 non-zero for pan_map_text and keeps every node inside
    // the fixed arrays.
    r.n = std::clamp(params.node_count.value(), 2, max_view_nodes);
    for (int k = 0; k < max_view_nodes; ++k) {
        r.levels[k] = viz.get_node_level(static_cast<std::size_t>(k));
        // Levels are read for all eight slots, but only nodes within the count can be muted, so
        // any_muted ignores inactive slots.
        r.muted[k] = k < r.n && params.nodes[k].mute.value();
    }
    r.exciter_level = viz.get_exciter_level();
    std::tie(r.output_left, r.output_right) = viz.get_output_levels();
    r.frozen = viz.is_frozen();
    r.global_fb = params.global_fb.value();
    r.stereo_spread = params.stereo_spread.value();
    r.tempo = viz.get_tempo();
    return r;
}

float meter_threshold(int row) {
    // Row 0, the top row, has threshold 1.0, and each row down lowers it by 0.2, reaching 0.2 at
    // row 4.
    return 1.0f + static_cast<float>(row) / -5.0f;
}

Color32 meter_row_color(int row) {
    // The thresholds fall row by row, so the top rows take the pale colours and row 4, at 0.2,
    // takes phosphor_dim.
    const float t = meter_threshold(row);
    if (t > 0.95f) return Color32::hex(0xF5FFEB);
    if (t > 0.85f) return Color32::hex(0xDCFFC8);
    if (t > 0.7f) return Color32::hex(0xB4FF8C);
    if (t > 0.5f) return Color32::hex(0x78DC64);
    if (t > 0.3f) return phosphor_text;
    return phosphor_dim;
}

char meter_glyph(int row) {
    // The glyph thins as the threshold falls, from '@' near the top to ':' at the bottom. Each
    // test is strictly greater-than.
    const float t = meter_threshold(row);
    if (t > 0.8f) return '@';
    if (t > 0.6f) return '#';
    if (t > 0.4f) return '|';
    return ':';
}

void node_row_text(TextLine& out, const NetworkReading& reading) {
    out.append("  >  ");
    for (int k = 0; k < reading.n; ++k) {
        // With at most eight nodes the label stays one character, '1' to '8'.
        const char digit[] = {static_cast<char>('1' + k), '\0'};
        // The level is tripled before the bracket is chosen: 0.3 gives 0.9 and "[k]", 0.1 gives
        // 0.3 and "(k)", and a level below about 0.067 leaves a bare digit.
        const float level = reading.levels[k] * 3.0f;
        if (reading.muted[k])
            out.append(" X ");
        else if (level > 0.7f)
            out.append("[").append(digit).append("]");
        else if (level > 0.2f)
            out.append("(").append(digit).append(")");
        else
            out.append(" ").append(digit).append(" ");
    }
    // The prefix (5 characters), 3n cell characters and this suffix (3) make 3n + 8, the same
    // width as the return path, so both centre on the same columns.
    out.append(" >\\");
}

void return_path_text(TextLine& out, int n) {
    // "  \" (3 characters), then 3n + 3 of "=", then "=/" (2) make 3n + 8 characters, matching the
    // node row.
    out.append("  \\").repeat("=", 3 * n + 3).append("=/");
}

void meter_labels_text(TextLine& out, int n) {
    // 5 + 3n + 4 = 3n + 9 characters, the width of a meter row, so each label sits above its
    // column.
    out.append("  EXC");
    for (int k = 1; k <= n; ++k)
        out.append(" ").append_int(k).append(" ");
    out.append(" OUT");
}

void meter_row_text(TextLine& out, const NetworkReading& reading, int row) {
    const float t = meter_threshold(row);
    const char glyph[] = {meter_glyph(row), '\0'};
    // A cell lights only when its scaled level is above the row's threshold; otherwise it shows
    // ".".
    const auto cell = [&](float scaled) -> std::string_view { return scaled > t ? glyph : "."; };
    // The exciter's cell: three spaces, the glyph and a space form the five-character prefix that
    // the muted colouring assumes.
    out.append("   ").append(cell(reading.exciter_level * exciter_scale)).append(" ");
    // A muted node shows "x" in every row, whatever its level.
    for (int k = 0; k < reading.n; ++k)
        out.append(" ")
            .append(reading.muted[k] ? "x" : cell(reading.levels[k] * node_scale))
            .append(" ");
    // The output column uses the mean of both channels. Left 0.4 and right 0.2 give 0.3, scaled to
    // 0.75, which lights the rows at 0.6, 0.4 and 0.2.
    const float output = (reading.output_left + reading.output_right) * 0.5f * output_scale;
    out.append("  ").append(cell(output)).append(" ");
}

void feedback_text(TextLine& out, float global_fb) {
    // A value of 0.455 rounds from 45.5 to 46, giving "Feedback 46%". saturate keeps huge or NaN
    // values from overflowing the cast.
    out.append("Feedback ").append_int(saturate(std::round(global_fb * 100.0f))).append("%");
}

void info_piece(TextLine& out, int mode, int k, const params::QuorvinParams& params,
                std::optional<float> tempo) {
    // k is 1-based, so node 1 reads nodes[0].
    const params::NodeParams& node = params.nodes[static_cast<std::size_t>(k - 1)];
    out.append_int(k).append(":");
    switch (mode) {
    case 0: {
        // A free delay shows whole milliseconds. A synced delay shows the division name and its
        // length at the host tempo, or "(?)" when no tempo is known.
        if (!node.delay_sync.value()) {
            out.append_fixed(node.delay_ms.value(), 0).append("ms");
            break;
        }
        const auto division = params::from_index<params::NoteDivision>(node.delay_division.index());
        out.append(params::display_name(division));
        if (tempo)
            out.append(" (").append_fixed(params::length_ms(division, *tempo), 0).append("ms)");
        else
            out.append(" (?)");
        break;
    }
    case 1: {
        const float f = node.filter_freq.value();
        // 1500 Hz shows "1.5k" and 440 Hz shows "440", with no unit.
        if (f >= 1000.0f)
            out.append_fixed(f / 1000.0f, 1).append("k");
        else
            out.append_fixed(f, 0);
        break;
    }
    default: {
        const float drive = node.drive.value();
        // A drive under 1% reads "Off". Otherwise the line shows the type abbreviation and the
        // percentage truncated by saturate, so 0.756 gives 75.
        if (drive < 0.01f) {
            out.append("Off");
            break;
        }
        const auto type =
            params::to_index(params::from_index<params::DriveTypeParam>(node.drive_type.index()));
        out.append(drive_abbreviations[type])
            .append(" ")
            .append_int(saturate(drive * 100.0f), 2)
            .append("%");
        break;
    }
    }
}

void pan_map_text(TextLine& out, int n, float spread) {
    // 37 columns, with L at 0, M at 18 and R at 36. Digits land only on columns 1 to 35, so the L
    // and R marks stay.
    constexpr int width = 37;
    char map[width];
    std::fill(map, map + width, '-');
    map[0] = 'L';
    map[18] = 'M';
    map[36] = 'R';
    for (int k = 1; k <= n; ++k) {
        // side runs evenly from -1 for node 1 to +1 for node n, and spread scales it. At spread 0
        // every digit stacks on column 18 and the last node's digit wins.
        const float side = 2.0f * static_cast<float>(k - 1) / static_cast<float>(n - 1) - 1.0f;
        // Example: with n = 4 and spread 1, node 2 has side -1/3 and place 11.33, so it lands in
        // column 12.
        const float place = (side * spread + 1.0f) * 0.5f * 34.0f;
        const long long whole = std::max(saturate(place), 0LL);
        // The +1 steps past the L mark and the clamp to 35 keeps R. A negative spread mirrors the
        // order of the digits.
        const long long position = std::min(whole + 1, 35LL);
        map[position] = static_cast<char>('0' + k);
    }
    out.append({map, width});
}

void spread_text(TextLine& out, float spread) {
    // The percentage is truncated here, whereas feedback_text rounds.
    out.append("SPREAD: ").append_int(saturate(spread * 100.0f)).append("%");
}

void draw_phosphor_heading(Ui& ui, std::string_view text, Color32 main, Color32 inner,
                           Color32 outer) {
    const Vec2 size = text_size(ui, text, view_font);
    const Vec2 at = centred_origin(size);
    ImDrawList& draw = painter();
    // Four faint copies of inner at ±0.6 px across and ±0.3 px down, then two of outer at ±0.3 px
    // across, then the main text on top.
    const Color32 soft = with_alpha(inner, 12);
    text_at(ui, draw, {at.x - 0.6f, at.y}, text, soft);
    text_at(ui, draw, {at.x + 0.6f, at.y}, text, soft);
    text_at(ui, draw, {at.x, at.y - 0.3f}, text, soft);
    text_at(ui, draw, {at.x, at.y + 0.3f}, text, soft);
    const Color32 glow = with_alpha(outer, 18);
    text_at(ui, draw, {at.x - 0.3f, at.y}, text, glow);
    text_at(ui, draw, {at.x + 0.3f, at.y}, text, glow);
    text_at(ui, draw, at, text, main);
    reserve(at, size);
}

void draw_phosphor_line(Ui& ui, std::string_view text, Color32 color) {
    const Vec2 size = text_size(ui, text, view_font);
    const Vec2 at = centred_origin(size);
    ImDrawList& draw = painter();
    paint_line_halo(ui, draw, at, text, color);
    text_at(ui, draw, at, text, color);
    reserve(at, size);
}

void draw_topology_section(Ui& ui, const NetworkReading& reading) {
    // The order of these calls is the order on screen, top to bottom, because each line reserves
    // its space as it is drawn.
    draw_node_row(ui, reading);
    TextLine text;
    return_path_text(text, reading.n);
    plain_label(ui, text.view(), phosphor_rule);

    // The freeze banner takes the title's place, so the section's height stays the same.
    if (reading.frozen)
        draw_phosphor_heading(ui, "<<< FROZEN >>>", freeze_banner, freeze_banner, freeze_banner);
    else
        draw_phosphor_heading(ui, "TOPOLOGY VU", phosphor_title, phosphor_title,
                              phosphor_title_halo);
    rule(ui);

    text.clear();
    meter_labels_text(text, reading.n);
    draw_phosphor_line(ui, text.view(), phosphor_text);
    for (int row = 0; row < meter_rows; ++row)
        draw_meter_row(ui, reading, row);

    fw::gui::add_space(2.0f);
    text.clear();
    feedback_text(text, reading.global_fb);
    draw_phosphor_line(ui, text.view(), phosphor_dim);
}

void draw_network_visualization(Ui& ui, const params::QuorvinParams& params,
                                viz::VisualizationData& viz, const Theme&) {
    // One reading serves both the topology and the info panel, so both show the same frame's
    // values.
    const NetworkReading reading = read_network(params, viz);
    draw_topology_section(ui, reading);

    fw::gui::add_space(4.0f);
    fw::gui::separator(ui, 6.0f);
    fw::gui::add_space(4.0f);

    // The stored mode is capped at 3 so draw_info_title's index stays in range whatever memory
    // holds.
    const uint8_t mode = std::min<uint8_t>(
        slots::info_panel_mode.get_or(ui.memory(), slots::info_panel_mode_default), 3);
    draw_info_title(ui, mode);
    rule(ui);
    info_panel_lines(mode, params, reading,
                     [&](std::string_view line, Color32 color) { plain_label(ui, line, color); });
}

} // namespace quorvin::editor
