#pragma once

#include "framework/gui/context.h"
#include "framework/gui/interaction.h"
#include "framework/params/param.h"
#include "framework/process/param_setter.h"
#include "gui/theme.h"

#include <array>
#include <string_view>

struct ImDrawList;

namespace pellmor::gui {

// The kit's rotary knob: 40 × 40, sweeping 270° clockwise from the lower left
// (3π/4, value 0) to the lower right (9π/4, value 1). A vertical drag turns it
// by 0.005 of its range per point, 0.001 with Shift; a double-click resets it
// to its default. It shows and drags the unmodulated value and writes through
// the setter, one plain set per change.
inline constexpr float knob_size = 40.0f;
inline constexpr float knob_start_angle = 2.3561945f; // 3π/4
inline constexpr float knob_sweep = 4.712389f;        // 3π/2
inline constexpr float knob_end_angle = 7.0685835f;   // 9π/4
inline constexpr float knob_arc_radius = 18.0f;

// The knob with its label below in the theme's muted text colour.
fw::gui::Interaction knob(fw::gui::Context& ctx, fw::ParamSetter& setter,
                          const fw::FloatParam& param, std::string_view label, const Theme& theme);
// The same with the label in `label_color`: a column 48 to 56 wide holding the
// knob, a gap of 2 and the label at 9 pt, centred.
fw::gui::Interaction knob_colored(fw::gui::Context& ctx, fw::ParamSetter& setter,
                                  const fw::FloatParam& param, std::string_view label,
                                  const Theme& theme, Rgba label_color);
// The knob alone, without label.
fw::gui::Interaction draw_knob(fw::gui::Context& ctx, fw::ParamSetter& setter,
                               const fw::FloatParam& param, const Theme& theme);

// The 33 points of an arc of radius 18 around (cx, cy) from 3π/4 to `end`.
std::array<fw::gui::Vec2, 33> arc_points(float cx, float cy, float end);
// That arc as 32 segments of width 2.
void draw_arc(ImDrawList& painter, float cx, float cy, float end, Rgba color);

} // namespace pellmor::gui
