/*
 * Draws a two-ring pitch control and a note-division knob as ImGui items driven by
 * fw::gui::interact, keeping per-control state in ui.memory() between frames. The pitch rings pick
 * the fine or the coarse parameter by the pointer's distance from the centre, lock that choice
 * when a drag starts, and write through held_value, so the display follows the drag before the
 * host applies it. The painted arcs cover whole segments of the 48-segment ring that ring_angle
 * lays out. The division knob keeps a smoothed pointer position in memory that glides towards the
 * chosen division.
 */
#include "editor/pitch_rings.h"

#include "editor/cell.h"
#include "editor/colors.h"
#include "editor/knob.h"
#include "editor/memory_slots.h"
#include "editor/paint.h"
#include "editor/tooltip.h"
#include "framework/gui/param_write.h"
#include "framework/gui/widgets.h"
#include "framework/params/param.h"
#include "framework/process/param_setter.h"
#include "params/enums.h"
#include "params/formats.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;

namespace {

constexpr float outer_radius = 24.0f;
constexpr float inner_radius = 9.0f;
constexpr float straight_up = 4.712389f; // 3 pi / 2: 0 cents
constexpr Color32 pitch_accent = Color32::hex(0xFB923C);
constexpr Color32 fine_up_color = Color32::hex(0x50B450);
constexpr Color32 fine_down_color = Color32::hex(0xB45050);
constexpr Color32 note_color = Color32::hex(0xB4DCB4);

constexpr int division_count = 14;
constexpr int division_default = 5; // "1/4"

// A colour brightened by `factor` in linear light.
Color32 brightened(Color32 c, float factor) {
    auto channel = [factor](uint8_t v) {
        const float s = v / 255.0f;
        float linear = s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
        linear = std::min(linear * factor, 1.0f);
        const float out = linear <= 0.0031308f ? linear * 12.92f
                                               : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
        return static_cast<uint8_t>(std::lround(out * 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

// Each segment i is drawn as a straight chord from ring_angle(i-1) to ring_angle(i). A range with
// first > second draws nothing.
void paint_ring(ImDrawList& draw, Vec2 c, float radius, float width, Color32 color,
                std::pair<int, int> segments) {
    for (int i = segments.first; i <= segments.second; ++i)
        segment(draw, polar(c, radius, ring_angle(i - 1)), polar(c, radius, ring_angle(i)), width,
                color);
}

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

void draw_pitch_rings(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& coarse,
                      const fw::FloatParam& fine, const Theme& theme) {
    const fw::gui::Interaction item = fw::gui::interact(ui, "pitch", {pitch_size, pitch_size});
    const Vec2 c = item.rect.center();
    fw::gui::Memory& memory = ui.memory();
    // The slot belongs to the control's place on the page.
    const int32_t place[2] = {static_cast<int32_t>(item.rect.min.x),
                              static_cast<int32_t>(item.rect.min.y)};
    const auto ring_slot =
        slots::pitch_drag_ring(fw::gui::Id::of("pitch_control")
                                   .with({reinterpret_cast<const char*>(place), sizeof place}));

    // The zone of this frame; a drag takes the zone where it was pressed.
    bool inner = item.pointer && distance(*item.pointer, c) < pitch_inner_zone;
    // The zone is judged at the press point, not the current pointer, because the pointer may have
    // crossed the 14 px boundary before the drag registers.
    if (item.drag_started) {
        inner = distance(item.press_point, c) < pitch_inner_zone;
        ring_slot.set(memory, inner);
    } else if (item.dragging) {
        // If the slot is missing, the drag falls back to the zone the pointer is in now.
        inner = ring_slot.get_or(memory, inner);
    }

    const fw::FloatParam& dragged = inner ? fine : coarse;
    // The fine ring responds less than the coarse ring to the same movement, and item.fine slows
    // either one further.
    const float rate = inner ? (item.fine ? 0.0003f : 0.0015f) : (item.fine ? 0.001f : 0.004f);
    // The key is the address of the parameter being dragged, so each ring keeps its own held
    // value.
    const HeldValue held = held_value(memory, slots::knob_drag_value(&dragged).id, item,
                                      static_cast<float>(dragged.unmodulated_normalized()), rate);
    if (held.set) setter.set_normalized(dragged, *held.set);
    // A double click resets the ring the zone logic chose: the inner one resets the fine tuning,
    // the outer one the coarse pitch.
    if (item.double_clicked) set_to_default(setter, inner ? fine : coarse);

    if (fw::gui::is_visible(item.rect)) {
        ImDrawList& draw = painter();
        // The ring being dragged shows the held value; the other ring shows its parameter's
        // unmodulated value.
        const float uc =
            &dragged == &coarse ? held.shown : static_cast<float>(coarse.unmodulated_normalized());
        const float uf =
            &dragged == &fine ? held.shown : static_cast<float>(fine.unmodulated_normalized());
        const Color32 raised = to_color(theme.surface_raised);
        const Color32 outer_track = item.hovered && !inner ? brightened(raised, 1.3f) : raised;
        // The inner track stays at alpha 153 unless the pointer hovers the inner zone. The outer
        // track is brightened while the outer zone is hovered.
        const Color32 inner_track =
            item.hovered && inner ? raised : Color32::rgba(raised.r, raised.g, raised.b, 153);

        paint_ring(draw, c, outer_radius, 4.0f, outer_track, {1, ring_segments});
        paint_ring(draw, c, outer_radius, 4.0f, pitch_accent, coarse_arc_segments(uc));
        dot(draw, polar(c, outer_radius, value_angle(uc)), 3.5f, Color32::hex(0xFFFFFF));
        paint_ring(draw, c, inner_radius, 3.0f, inner_track, {1, ring_segments});
        // A fine value of 0.5 normalised or more is drawn green, anything below it red.
        paint_ring(draw, c, inner_radius, 3.0f, uf >= 0.5f ? fine_up_color : fine_down_color,
                   fine_arc_segments(uf));
        // This tick runs from 5 px to 13 px above the centre and crosses the inner ring, which has
        // radius 9, at its straight-up zero point.
        segment(draw, {c.x, c.y - 5.0f}, {c.x, c.y - 13.0f}, 1.5f, to_color(theme.text_muted));

        // The shown frequency is coarse × 2^(cents/1200). For example, 440 Hz with +100 cents
        // gives about 466.16 Hz, which is named as a note.
        const float f = coarse.value() * std::exp2(fine.value() / 1200.0f);
        centered_text(ui, draw, c, params::freq_to_note_name(f).name, FontId::monospace(12.0f),
                      note_color);
    }
    if (item.hovered)
        show_tooltip(ui, inner ? "Fine tune \u00B1100\u00A2 (inner ring)"
                               : "Coarse pitch (outer ring)");
}

} // namespace

// The arc counts the segments whose end angle does not pass the value's angle, so it covers whole
// segments only. If the value's angle equals ring_angle(12), the result is {1, 12}. A value below
// ring_angle(1) gives {1, 0}, which draws nothing.
std::pair<int, int> coarse_arc_segments(float coarse_normalized) {
    const float s = value_angle(coarse_normalized);
    int last = 0;
    while (last < ring_segments && ring_angle(last + 1) <= s)
        ++last;
    return {1, last};
}

// A segment is kept only if it lies wholly between straight up and the value's angle, on whichever
// side. Straight up, 3π/2, equals ring_angle(24). A value at ring_angle(30) gives {25, 30}, and
// one at ring_angle(20) gives {21, 24}. When no segment fits, the result is {49, 0}, which draws
// nothing.
std::pair<int, int> fine_arc_segments(float fine_normalized) {
    const float f = value_angle(fine_normalized);
    const float lo = std::min(f, straight_up);
    const float hi = std::max(f, straight_up);
    int first = ring_segments + 1;
    int last = 0;
    for (int i = 1; i <= ring_segments; ++i)
        if (ring_angle(i - 1) >= lo && ring_angle(i) <= hi) {
            first = std::min(first, i);
            last = i;
        }
    return {first, last};
}

void draw_pitch_control(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& coarse,
                        const fw::FloatParam& fine, const Theme& theme) {
    // The rings are centred in the 68 px cell, 2 px of space follows, and the label then starts at
    // the cell's left edge and spans its width.
    const Cell cell(pitch_cell_width);
    cell.center(pitch_size);
    draw_pitch_rings(ui, setter, coarse, fine, theme);
    fw::gui::add_space(2.0f);
    cell.to_left();
    cell_label(ui, "Pitch", FontId::proportional(9.0f), pitch_accent, cell.width());
}

void draw_note_division_knob(Ui& ui, fw::ParamSetter& setter, const fw::EnumParam& param,
                             const Theme& theme) {
    const fw::gui::Interaction item = fw::gui::interact(ui, "note_div", {knob_size, knob_size});
    fw::gui::Memory& memory = ui.memory();
    // Both this key and the held key are built from ImGui's id stack, so they depend on the IDs
    // pushed around the call.
    const auto slot = slots::note_div_visual(fw::gui::Id{ImGui::GetID("note_div_visual")});
    // While held, the knob goes by the division it set itself, not by the parameter, which a
    // host may apply a frame or more late.
    const fw::gui::Id held_key{ImGui::GetID("note_div_held")};
    int idx = param.checked_index();
    // When not dragging, the held index is cleared. At the frame a drag starts, the parameter's
    // index is used. On later drag frames, the stored index is used.
    if (!item.dragging)
        memory.remove(held_key);
    else if (!item.drag_started)
        idx = memory.get_or<int>(held_key, idx);

    // The 14 divisions map onto 0..1 in steps of 1/13, so index 5 sits at about 0.385.
    const float target = static_cast<float>(idx) / 13.0f;
    float s = slot.get_or(memory, target);
    // Each frame, the position covers 15% of the remaining distance and snaps once within 0.001.
    // From 0 towards 1 it goes 0.15, 0.2775, 0.386 and so on.
    s = std::fabs(target - s) < 0.001f ? target : s + (target - s) * 0.15f;
    slot.set(memory, s);

    if (item.dragging) {
        const float k = item.fine ? 0.002f : 0.015f;
        // Upward motion (a negative y) raises the value, starting from the smoothed position. For
        // example, s = 0.385 and drag_delta.y = -10 with k 0.015 give 0.535, and 13 × 0.535 rounds
        // to division 7.
        const float n = std::min(1.0f, std::max(0.0f, s - item.drag_delta.y * k));
        const int j = std::min(static_cast<int>(std::lround(13.0f * n)), division_count - 1);
        if (j != idx) fw::gui::set_enum(setter, param, j);
        // While dragging, the visual position is set straight to n, so the pointer tracks the drag
        // with no glide. The held index is stored every drag frame, even when it is unchanged.
        memory.insert(held_key, j);
        slot.set(memory, n);
    }
    if (item.double_clicked) fw::gui::set_enum(setter, param, division_default);

    // The state above is updated even when the knob is off screen; only the painting is skipped.
    if (!fw::gui::is_visible(item.rect)) return;
    ImDrawList& draw = painter();
    const Vec2 c = item.rect.center();
    paint_knob_arcs(draw, c, s, theme);
    paint_knob_pointer(draw, c, value_angle(s), theme);
    centered_text(ui, draw, c, params::display_name(params::from_index<params::NoteDivision>(idx)),
                  FontId::proportional(10.0f), to_color(theme.text_secondary));
}

} // namespace quorvin::editor
