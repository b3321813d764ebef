/*
 * Defines the float parameter shapes the groups share. Each builder fixes the range shape, unit,
 * smoothing policy and text conversions, leaving the caller to choose the name, default and, where
 * offered, the bounds and smoothing.
 */
#include "param_builders.h"

#include "formats.h"

namespace quorvin::params::detail {

// Stored as a fraction from 0 to max and shown multiplied by 100 with the unit " %": 0.5 reads as
// "50 %".
fw::FloatParam percentage_param(std::string name, float default_value, float max,
                                fw::Smoothing smoothing) {
    return fw::FloatParam({
        .name = std::move(name),
        .default_value = default_value,
        .range = fw::FloatRange::linear(0.0f, max),
        .unit = " %",
        .smoothing = smoothing,
        .value_to_text = format_percentage,
        .text_to_value = parse_percentage,
    });
}

// The range is fixed at -24 to +6 dB for every caller; readouts have one decimal and never show
// "-0.0".
fw::FloatParam decibel_param(std::string name, float default_value, fw::Smoothing smoothing) {
    // No parser of its own: the framework strips " dB" and reads the number.
    return fw::FloatParam({
        .name = std::move(name),
        .default_value = default_value,
        .range = fw::FloatRange::linear(-24.0f, 6.0f),
        .unit = " dB",
        .smoothing = smoothing,
        .value_to_text = [](float value) { return format_rounded(value, 1); },
        .text_to_value = {},
    });
}

// Time parameters are never smoothed; text uses the delay-time conversions, so "1.5 s" and "1500"
// both set 1500.
fw::FloatParam time_param(std::string name, float default_value, float min, float max) {
    return fw::FloatParam({
        .name = std::move(name),
        .default_value = default_value,
        .range = fw::FloatRange::skewed(min, max, quartic_skew()),
        .unit = "",
        .smoothing = fw::Smoothing::none(),
        .value_to_text = format_delay_time,
        .text_to_value = parse_delay_time,
    });
}

fw::FloatParam frequency_param(std::string name, float default_value, float min, float max,
                               fw::Smoothing smoothing) {
    return fw::FloatParam({
        .name = std::move(name),
        .default_value = default_value,
        .range = fw::FloatRange::skewed(min, max, quartic_skew()),
        .unit = "",
        .smoothing = smoothing,
        .value_to_text = format_frequency,
        .text_to_value = parse_frequency,
    });
}

// A fixed -100 to +100 range defaulting to 0, shown as "+0 cents", unsmoothed.
fw::FloatParam cents_param(std::string name) {
    return fw::FloatParam({
        .name = std::move(name),
        .default_value = 0.0f,
        .range = fw::FloatRange::linear(-100.0f, 100.0f),
        .unit = " cents",
        .smoothing = fw::Smoothing::none(),
        .value_to_text = format_cents,
        .text_to_value = parse_cents,
    });
}

} // namespace quorvin::params::detail
