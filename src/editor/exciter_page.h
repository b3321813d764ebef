#pragma once

// The Exciter page: the source and its trigger, the common knobs and the
// controls of the chosen source. draw_exciter_page (sections.h) draws it all.

#include "editor/frame.h"

#include <optional>

namespace quorvin::params {
struct ExciterParams;
}

namespace quorvin::editor {

/// The lamp's level: the trigger indicator clamped to 0..1, or 0 while the source is Off.
float input_lamp_level(int source, float trigger_indicator);

/// The top row's five groups: Input lamp, Source, Mode, the source's own menu, Pitch.
void draw_exciter_controls(Ui& ui, int s, viz::VisualizationData& viz, const Theme& theme,
                           fw::ParamSetter& setter, const params::ExciterParams& exciter);
void draw_input_lamp(Ui& ui, float g);
void draw_exciter_source_selector(Ui& ui, const Theme& theme, int s, fw::ParamSetter& setter,
                                  const params::ExciterParams& exciter);
void draw_trigger_mode_selector(Ui& ui, const Theme& theme, const params::ExciterParams& exciter,
                                int s, fw::ParamSetter& setter);
void draw_exciter_type_selector(Ui& ui, int s, const Theme& theme,
                                const params::ExciterParams& exciter, fw::ParamSetter& setter);
void draw_pitch_track_toggle(Ui& ui, const Theme& theme, const params::ExciterParams& exciter,
                             int s, fw::ParamSetter& setter);
/// Level, Velocity, Attack and Spread.
void draw_exciter_knobs(Ui& ui, fw::ParamSetter& setter, const params::ExciterParams& exciter,
                        const Theme& theme);
/// The chosen source's controls, or the hint while the source is Off.
void draw_exciter_source_knobs(Ui& ui, int s, const Theme& theme, fw::ParamSetter& setter,
                               const params::ExciterParams& exciter, std::optional<float> tempo);

} // namespace quorvin::editor
