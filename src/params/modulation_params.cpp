/*
 * Builds the LFO's parameters, the rate through its own builder and the rest through the shared
 * builders and make_enum_param, and lists them under their identifiers for the framework.
 */
#include "modulation_params.h"

#include "formats.h"
#include "param_builders.h"

namespace quorvin::params {

using namespace detail;

namespace {

// A skew factor from exponent -1.5 bends the 0.1 to 20 range less than the quartic skew of the
// time and frequency ranges.
fw::FloatParam rate_param() {
    // No parser and no unit: typed text must be a bare number.
    return fw::FloatParam({
        .name = "Rate",
        .default_value = 1.0f,
        .range = fw::FloatRange::skewed(0.1f, 20.0f, fw::skew_factor(-1.5f)),
        .unit = "",
        .smoothing = fw::Smoothing::none(),
        .value_to_text = format_lfo_rate,
        .text_to_value = {},
    });
}

} // namespace

// mod_depth is the only smoothed parameter in this group; mod_division defaults to a quarter note.
ModulationParams::ModulationParams()
    : mod_rate(rate_param()),
      mod_depth(percentage_param("Depth", 0.0f, 1.0f, fw::Smoothing::exponential(20.0f))),
      mod_shape(make_enum_param("Shape", LfoShapeParam::Sine)),
      mod_target(make_enum_param("Target", ModulationTargetParam::DelayTimes)),
      mod_sync("Sync", false), mod_division(make_enum_param("Division", NoteDivision::Quarter)) {}

fw::ParamMap ModulationParams::param_map() {
    return {
        {"mod_rate", &mod_rate, ""},   {"mod_depth", &mod_depth, ""},
        {"mod_shape", &mod_shape, ""}, {"mod_target", &mod_target, ""},
        {"mod_sync", &mod_sync, ""},   {"mod_division", &mod_division, ""},
    };
}

} // namespace quorvin::params
