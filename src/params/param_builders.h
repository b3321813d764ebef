#pragma once

// Declarations shared by the parameter groups: the few shapes of float parameter the plug-in
// uses, each with its texts and unit.

#include <params/param.h>

#include <string>

namespace quorvin::params::detail {

fw::FloatParam percentage_param(std::string name, float default_value, float max,
                                fw::Smoothing smoothing);
fw::FloatParam decibel_param(std::string name, float default_value, fw::Smoothing smoothing);
// Milliseconds on a skewed range (factor 0.25).
fw::FloatParam time_param(std::string name, float default_value, float min, float max);
// Hertz on a skewed range (factor 0.25).
fw::FloatParam frequency_param(std::string name, float default_value, float min, float max,
                               fw::Smoothing smoothing);
fw::FloatParam cents_param(std::string name);

// Exponent -2 of the skewed ranges: factor 0.25.
inline float quartic_skew() {
    return fw::skew_factor(-2.0f);
}

} // namespace quorvin::params::detail
