#pragma once

// The rotary knob of every float parameter on the pages, its arc routine and
// the two labelled knob cells.

#include "editor/frame.h"
#include "framework/gui/interaction.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct ImDrawList;

namespace fw {
class FloatParam;
class Param;
} // namespace fw

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::Vec2;

inline constexpr float knob_size = 40.0f;
inline constexpr float knob_arc_radius = 18.0f;
inline constexpr float knob_pointer_radius = 13.0f;
inline constexpr float arc_start = 2.3561945f; // 3 pi / 4: value 0, lower left
inline constexpr float arc_sweep = 4.712389f;  // 3 pi / 2, clockwise on screen
inline constexpr float arc_end = 7.0685835f;   // 9 pi / 4: value 1, lower right
inline constexpr int arc_segments = 32;
inline constexpr float knob_rate = 0.005f; // normalised units per pixel
inline constexpr float knob_fine_rate = 0.001f;
inline constexpr float knob_cell_min_width = 48.0f;
inline constexpr float knob_cell_width = 56.0f;

/// The angle of a normalised value on the 270-degree sweep, in 32-bit floats.
inline float value_angle(float v) {
    return 4.712389f * v + 2.3561945f;
}

/// The ring of pointer angles a dragged knob leaves behind.
struct KnobTrail {
    struct Point {
        double time = 0.0; // the GUI clock, seconds
        float angle = 0.0f;
    };
    static constexpr int size = 12;
    static constexpr double interval = 0.035; // between records, at least
    std::array<std::optional<Point>, size> points{};
    uint32_t write_index = 0;
    double last_time = 0.0;
};

/// Whether a trail record of `age` seconds shows as a dot (0.02 s < age < 0.5 s).
inline bool trail_dot_shows(double age) {
    return age > 0.02 && age < 0.5;
}

/// The 33 points of an arc of `radius` around `center`: start + j * step, j = 0..32.
std::array<Vec2, arc_segments + 1> arc_points(float start, float step, Vec2 center, float radius);

/// An arc of radius 18 from 3 pi / 4 to `end` as 32 segments of width 2.
void draw_arc_segment(ImDrawList& painter, float cx, float cy, float end, Color32 color);

/// A knob's track and, above zero, its value arc up to the normalised value `v`.
void paint_knob_arcs(ImDrawList& draw, Vec2 center, float v, const Theme& theme);

/// A knob's pointer at `angle`: a dot with a faint glow around it.
void paint_knob_pointer(ImDrawList& draw, Vec2 center, float angle, const Theme& theme);

/// The normalised value a held control drags. While the control is idle it is
/// the parameter's value; from the drag's start it is the value at the start
/// plus the pointer's motion alone (each frame clamped to 0..1), so a host that
/// applies or echoes the control's sets late cannot pull the drag back.
struct HeldValue {
    float shown;              // the value at the start of this frame
    std::optional<float> set; // what this frame sets: on every drag frame, still ones too
};
HeldValue held_value(fw::gui::Memory& memory, fw::gui::Id key, const fw::gui::Interaction& item,
                     float idle_value, float rate);

/// Draws and handles one knob for `param`; `accent` colours its trail.
void draw_knob_no_label(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& param,
                        const Theme& theme, Color32 accent);

/// A knob with its label under it, in `accent`, `label_size` pt.
void knob_with_label_size(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& param,
                          std::string_view label, const Theme& theme, Color32 accent,
                          float label_size);

/// The Decay cell of the exciter: the knob, "Decay" and the time read-out with
/// its tempo hint (`tempo` only when the host reports one).
void knob_with_label_and_tempo(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& param,
                               const Theme& theme, std::optional<float> tempo);

/// A label centred in a cell `width` px wide, wrapped at spaces onto further
/// lines where it would be wider, and never painted outside the cell.
void cell_label(const Ui& ui, std::string_view text, fw::gui::FontId font, Color32 color,
                float width);

/// Sets a parameter to its default: the normalised value of its default plain value.
void set_to_default(fw::ParamSetter& setter, const fw::Param& param);

} // namespace quorvin::editor
