#pragma once

// The pitch control (an outer ring for the coarse frequency, an inner ring for
// the fine tuning, the note name in the middle) and the gliding note-division
// knob.

#include "editor/frame.h"

#include <utility>

namespace fw {
class EnumParam;
class FloatParam;
} // namespace fw

namespace quorvin::editor {

inline constexpr float pitch_size = 52.0f;
inline constexpr float pitch_cell_width = 68.0f; // 52 + 16
inline constexpr float pitch_inner_zone = 14.0f; // pointer closer than this: the fine ring
inline constexpr int ring_segments = 48;

/// The angle where ring segment i (0..48) ends: (i / 48) * 3 pi / 2 + 3 pi / 4.
inline float ring_angle(int i) {
    return static_cast<float>(i) / static_cast<float>(ring_segments) * 4.712389f + 2.3561945f;
}

/// The segments [first, last] (1-based, inclusive; none when first > last) the
/// outer value arc paints for the coarse normalised value: whole segments up to it.
std::pair<int, int> coarse_arc_segments(float coarse_normalized);
/// The segments the fine arc paints: from straight up to the fine value,
/// clockwise for positive cents, anticlockwise for negative ones.
std::pair<int, int> fine_arc_segments(float fine_normalized);

/// The pitch control for the `coarse` frequency and `fine` cents, with its
/// "Pitch" label, in a cell 68 px wide.
void draw_pitch_control(Ui& ui, fw::ParamSetter& setter, const fw::FloatParam& coarse,
                        const fw::FloatParam& fine, const Theme& theme);

/// A knob over the 14 note divisions whose pointer glides to the chosen one.
void draw_note_division_knob(Ui& ui, fw::ParamSetter& setter, const fw::EnumParam& param,
                             const Theme& theme);

} // namespace quorvin::editor
