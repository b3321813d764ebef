/*
 * Draws and drives the rotary knobs of float parameters and the labels under them. Each frame,
 * draw_knob_no_label reads the pointer interaction, turns it through held_value into the value
 * shown and the value set, sends that to the setter, records the pointer angle in the knob's
 * trail, and only then paints the arcs, the trail, the pointer and the value text. Drag state,
 * trails and formatted texts persist in the GUI memory under keys built from the parameter's
 * address. cell_label wraps a label at spaces into at most eight centred lines, clipped to the
 * cell's width.
 */
#include "editor/knob.h"

#include "editor/cell.h"
#include "editor/colors.h"
#include "editor/memory_slots.h"
#include "editor/paint.h"
#include "editor/time_text.h"
#include "framework/gui/widgets.h"
#include "framework/params/param.h"
#include "framework/process/param_setter.h"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <vector>

namespace quorvin::editor {

using fw::gui::FontId;

namespace {

constexpr Color32 glow_color = Color32::rgba(255, 255, 255, 25);
constexpr Color32 decay_accent = Color32::hex(0xFB923C);

// Stores at most one point per 0.035 s interval; the ring of 12 overwrites its oldest point, e.g.
// write_index 11 writes slot 11 and wraps to 0.
void record_trail(KnobTrail& trail, double now, float angle) {
    if (now - trail.last_time < KnobTrail::interval) return;
    trail.points[trail.write_index] = KnobTrail::Point{now, angle};
    trail.write_index = (trail.write_index + 1) % KnobTrail::size;
    trail.last_time = now;
}

void paint_trail(ImDrawList& draw, const KnobTrail& trail, double now, Vec2 c, Color32 accent) {
    for (const auto& point : trail.points) {
        if (!point || !trail_dot_shows(now - point->time)) continue;
        // Fades with age: at 0.25 s, f is 0.5, so alpha is 70 and the dot radius is 0.8. Ages of
        // 0.5 s or more never get here, so f stays above zero.
        const float f = 1.0f - static_cast<float>((now - point->time) * 2.0);
        const auto alpha = static_cast<uint8_t>(std::clamp(140.0f * f, 0.0f, 255.0f));
        dot(draw, polar(c, knob_pointer_radius, point->angle), 0.4f * f + 0.6f,
            Color32::rgba(accent.r, accent.g, accent.b, alpha));
    }
}

// Drops trailing bytes until the text plus an ellipsis fits. If even the ellipsis alone is too
// wide, it still returns the bare ellipsis.
std::string ellipsized(const fw::gui::Context& ctx, std::string_view word, FontId font,
                       float width) {
    std::string text(word);
    while (!text.empty() && fw::gui::text_width(ctx, text + "\u2026", font) > width)
        text.pop_back();
    return text + "\u2026";
}

// A text formatted again only when what it shows changes: frames at rest format nothing.
struct CachedText {
    // Starts at all ones, so the first lookup never matches and always formats.
    std::array<uint32_t, 2> inputs{~0u, ~0u};
    std::string text;
};

// Looks up the entry under the key, creating an empty one if absent. It formats again when the
// input bits differ or the stored text is empty, and returns a view of the stored string.
template <class Format>
std::string_view cached_text(fw::gui::Memory& memory, fw::gui::Id key,
                             std::array<uint32_t, 2> inputs, Format&& format) {
    CachedText* cached = memory.find_mut<CachedText>(key);
    if (cached == nullptr) {
        memory.insert(key, CachedText{});
        cached = memory.find_mut<CachedText>(key);
    }
    if (cached->inputs != inputs || cached->text.empty()) {
        cached->inputs = inputs;
        cached->text = format();
    }
    return cached->text;
}

// The parameter's address plus a tag, so a knob's value text and its time text never share an
// entry.
fw::gui::Id param_text_key(const fw::Param& param, std::string_view what) {
    return fw::gui::Id::of(slots::param_key(&param)).with(what);
}

} // namespace

std::array<Vec2, arc_segments + 1> arc_points(float start, float step, Vec2 center, float radius) {
    std::array<Vec2, arc_segments + 1> points;
    for (int j = 0; j <= arc_segments; ++j)
        points[j] = polar(center, radius, start + static_cast<float>(j) * step);
    return points;
}

void draw_arc_segment(ImDrawList& painter, float cx, float cy, float end, Color32 color) {
    // One thirty-second of the sweep per segment; for end = arc_end, each step is 3 pi / 64 rad.
    const float step = (end - arc_start) * 0.03125f;
    const auto points = arc_points(arc_start, step, {cx, cy}, knob_arc_radius);
    for (int j = 1; j <= arc_segments; ++j)
        segment(painter, points[j - 1], points[j], 2.0f, color);
}

void paint_knob_arcs(ImDrawList& draw, Vec2 center, float v, const Theme& theme) {
    draw_arc_segment(draw, center.x, center.y, arc_end, to_color(theme.knob_track));
    // At v = 0 the value arc would have zero length, so only the track is drawn.
    if (v > 0.0f)
        draw_arc_segment(draw, center.x, center.y, value_angle(v), to_color(theme.knob_value));
}

void paint_knob_pointer(ImDrawList& draw, Vec2 center, float angle, const Theme& theme) {
    const Vec2 p = polar(center, knob_pointer_radius, angle);
    dot(draw, p, 4.0f, glow_color);
    dot(draw, p, 2.5f, to_color(theme.text));
}

HeldValue held_value(fw::gui::Memory& memory, fw::gui::Id key, const fw::gui::Interaction& item,
                     float idle_value, float rate) {
    // Forgetting the stored value on release makes the next drag start again from the parameter's
    // own value.
    if (!item.dragging) {
        memory.remove(key);
        return {idle_value, std::nullopt};
    }
    // Later drag frames build on the value this function stored, not on the parameter, so late
    // host echoes are ignored. Example: start 0.5 and 20 px of upward motion (dy = -20) at rate
    // 0.005 gives 0.6; at the fine rate 0.001 it gives 0.52.
    const float start = item.drag_started ? idle_value : memory.get_or<float>(key, idle_value);
    const float next = std::min(1.0f, std::max(0.0f, start - item.drag_delta.y * rate));
    memory.insert(key, next);
    return {start, next};
}

void set_to_default(fw::ParamSetter& setter, const fw::Param& param) {
    setter.set_normalized(param, param.plain_to_normalized(param.default_plain()));
}

void draw_knob_no_label(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& param,
                        const Theme& theme, Color32 accent) {
    // Scopes the "knob" id by the parameter's address, so many knobs on one page get distinct
    // interactions.
    ImGui::PushID(&param);
    const fw::gui::Interaction item = fw::gui::interact(ui, "knob", {knob_size, knob_size});
    ImGui::PopID();

    fw::gui::Memory& memory = ui.memory();
    const double now = ui.time();
    const HeldValue held = held_value(memory, slots::knob_drag_value(&param).id, item,
                                      static_cast<float>(param.unmodulated_normalized()),
                                      item.fine ? knob_fine_rate : knob_rate);
    const float v = held.shown;
    const float a = value_angle(v);

    const auto trail_slot = slots::knob_trail(&param);
    // Read, updated and written back on every frame, because the slot holds a copy.
    KnobTrail trail = trail_slot.get_or(memory, KnobTrail{});
    if (held.set) {
        setter.set_normalized(param, *held.set);
        record_trail(trail, now, a);
    }
    trail_slot.set(memory, trail);

    // Applied after any drag set, so on a double-click frame the default is what the setter
    // receives last.
    if (item.double_clicked) set_to_default(setter, param);

    // Off-screen knobs still take input and keep their trail; only the painting is skipped.
    if (!fw::gui::is_visible(item.rect)) return;
    ImDrawList& draw = painter();
    const Vec2 c = item.rect.center();
    paint_knob_arcs(draw, c, v, theme);
    paint_trail(draw, trail, now, c, accent);
    paint_knob_pointer(draw, c, a, theme);
    centered_text(ui, draw, c,
                  cached_text(memory, param_text_key(param, "text"),
                              {std::bit_cast<uint32_t>(v), 0u},
                              [&] { return param.to_text(v, true); }),
                  FontId::proportional(9.0f), to_color(theme.text_secondary));
}

void cell_label(const Ui& ui, std::string_view text, FontId font, Color32 color, float width) {
    // Lines are runs of whole words of the text itself; a single word too wide
    // for the cell is cut short with an ellipsis.
    constexpr std::size_t max_lines = 8;
    std::array<std::string_view, max_lines> lines;
    std::size_t count = 0;
    // The count == 0 test makes an empty text still yield one empty line. Each line takes its
    // first word even if that word is too wide, then grows word by word while it still fits.
    for (std::size_t start = 0; start < text.size() || count == 0;) {
        std::size_t end = std::min(text.find(' ', start), text.size());
        while (end < text.size()) {
            const std::size_t next = std::min(text.find(' ', end + 1), text.size());
            if (fw::gui::text_width(ui, text.substr(start, next - start), font) > width) break;
            end = next;
        }
        // Text beyond eight lines is dropped.
        if (count == max_lines) break;
        lines[count++] = text.substr(start, end - start);
        start = end + 1;
    }

    ImFont* f = ui.font(font);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Reserves the layout space for all the lines before painting them directly with the draw
    // list.
    ImGui::Dummy(ImVec2(width, f->FontSize * static_cast<float>(count)));
    ImDrawList& draw = painter();
    // Clips horizontally to the cell and leaves the bottom unbounded.
    draw.PushClipRect(origin, ImVec2(origin.x + width, FLT_MAX), true);
    float y = origin.y;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view line = lines[i];
        std::string cut;
        if (fw::gui::text_width(ui, line, font) > width) {
            cut = ellipsized(ui, line, font, width);
            line = cut;
        }
        const float w = fw::gui::text_width(ui, line, font);
        // The offset is clamped at zero, so a line that still overflows starts at the cell's left
        // edge.
        draw.AddText(f, f->FontSize, ImVec2(origin.x + std::max((width - w) * 0.5f, 0.0f), y),
                     color.packed(), line.data(), line.data() + line.size());
        y += f->FontSize;
    }
    draw.PopClipRect();
}

void knob_with_label_size(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& param,
                          std::string_view label, const Theme& theme, Color32 accent,
                          float label_size) {
    const Cell cell(knob_cell_width);
    cell.center(knob_size);
    draw_knob_no_label(ui, setter, param, theme, accent);
    fw::gui::add_space(2.0f);
    cell.to_left();
    cell_label(ui, label, FontId::proportional(label_size), accent, cell.width());
}

void knob_with_label_and_tempo(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& param,
                               const Theme& theme, std::optional<float> tempo) {
    const Cell cell(knob_cell_width);
    cell.center(knob_size);
    draw_knob_no_label(ui, setter, param, theme, decay_accent);
    fw::gui::add_space(2.0f);
    cell.to_left();
    cell_label(ui, "Decay", FontId::proportional(11.0f), decay_accent, cell.width());
    cell.to_left();
    // Keyed on the plain value's bits and on the tempo's bits, or all ones when there is no tempo,
    // so the text is formatted again when either one changes.
    const float ms = param.value();
    const std::string_view time =
        cached_text(ui.memory(), param_text_key(param, "time"),
                    {std::bit_cast<uint32_t>(ms), tempo ? std::bit_cast<uint32_t>(*tempo) : ~0u},
                    [&] { return format_time_with_tempo(ms, tempo); });
    cell_label(ui, time, FontId::proportional(8.0f), to_color(theme.text_muted), cell.width());
}

} // namespace quorvin::editor
