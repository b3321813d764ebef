#pragma once

// The Modulation page: the LFO's controls, its scope with a playhead at the
// published phase, the target header and a meter of text glyphs.
// draw_modulation_page (sections.h) draws it all.

#include "editor/frame.h"
#include "editor/text_line.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quorvin::params {
struct ModulationParams;
}

namespace quorvin::editor {

using fw::gui::Color32;

/// The divisions the synced rate menu offers, in menu order, with their indexes.
struct OfferedDivision {
    std::string_view name;
    int index;
};
inline constexpr std::array<OfferedDivision, 9> lfo_rate_divisions = {{{"1/1", 0},
                                                                       {"1/2.", 1},
                                                                       {"1/2", 2},
                                                                       {"1/4.", 4},
                                                                       {"1/4", 5},
                                                                       {"1/8.", 7},
                                                                       {"1/8", 8},
                                                                       {"1/16", 11},
                                                                       {"1/32", 13}}};

inline constexpr int scope_steps = 200;
inline constexpr float scope_width = 320.0f;
inline constexpr float scope_height = 80.0f;

/// The live amount, 0..1: depth times the shape's unipolar value at `phase`.
/// Shapes 5 and above count as 0 (sine).
float lfo_amount(int shape, float depth, float phase);
/// The bipolar preview of a shape at f in 0..1 (sample-and-hold: a fixed staircase).
float preview_shape(int shape, float f);
/// "DELAY", "FILTER", "FEEDBACK", "DECAY"; any other index "DELAY".
std::string_view lfo_target_label(int target);
/// The synced rate's position in the menu, or -1 when the division is not offered.
int offered_division_entry(int division_index);

/// Fills `points` (steps + 1 of them) with one cycle of the shape across the
/// scope: x from left + 6 to left + width - 6, y = cy - s(f) * amplitude.
void lfo_shape_preview(std::span<fw::gui::Vec2> points, int steps, float left, float width,
                       int shape, float cy, float amplitude);

/// One glyph meter row (r = 3 top .. 0) and its colour; `muted` for the first n nodes.
void glyph_row_text(TextLine& out, int row, int n, std::span<const bool> muted, float amount);
Color32 glyph_row_color(int row, float amount);
/// "MOD: {:>3}% / {}%" while depth > 0.01, else "MOD: OFF"; with its colour.
Color32 mod_status_text(TextLine& out, float amount, float depth);
/// The synced rate's frequency label, "{:.1}Hz".
void synced_rate_text(TextLine& out, int division_index, float tempo);

/// The row of the five control cells: Rate, Sync, Depth, Shape, Target.
void draw_modulation_controls(Ui& ui, bool sync, const params::ModulationParams& modulation,
                              fw::ParamSetter& setter, std::optional<float> tempo,
                              const Theme& theme);
/// The meter, its node numbers and its status line, every line centred.
void draw_glyph_meter(Ui& ui, int n, const params::QuorvinParams& params, float amount,
                      float depth);

} // namespace quorvin::editor
