#pragma once

// Host-saved state: compact JSON {"version":..,"params":{..},"fields":{}} holding every
// parameter of the map under its identifier, members sorted by the identifiers' bytes. Each
// parameter is an object whose single key names the value type: {"f32":0.5}, {"i32":4},
// {"bool":false}. Floats use their shortest 32-bit round-trip text with ".0" on whole numbers;
// a non-finite float is written as null.

#include "param_map.h"

#include <optional>
#include <string>
#include <string_view>

namespace fw {

std::string save_state(const ParamMap& map, std::string_view version);

// Applies a saved state. Unknown identifiers and values of the wrong type are skipped and
// parameters the state does not name keep their values; floats are clamped into their range
// and non-finite ones skipped. Every loaded float parameter's smoother is snapped to its new
// value, whether or not the sample rate is known. Returns false, having changed nothing, when
// the text is not one valid state object: empty, truncated or not JSON, no "params" object,
// a "version" that is not a string or "fields" that are not an object. Numbers and texts are
// read the same under every process locale, and nesting of any depth is skipped without
// recursion.
bool load_state(const ParamMap& map, std::string_view json, std::optional<float> sample_rate);

} // namespace fw
