#pragma once

#include "framework/params/param.h"
#include "framework/process/param_setter.h"

#include <algorithm>
#include <cstdint>

namespace fw::gui {

// An editor changes a parameter by one plain set of its normalised value
// through the host context and makes no gesture calls: the host context wraps
// each run of sets in a gesture. The value is formed by the parameter's kind;
// these are the only ways editor code writes.

/// A float parameter: the normalised value it reports for `plain`, which clamps
/// and, unlike the bare range mapping, lands back on `plain` wherever one does.
inline void set_float(ParamSetter& setter, const FloatParam& param, float plain) {
    setter.set_normalized(param, param.plain_to_normalized(plain));
}

/// An integer parameter: (value - min) / (max - min), in double so that wide
/// ranges (bit masks) survive the round trip exactly.
inline void set_int(ParamSetter& setter, const IntParam& param, int32_t value) {
    const int64_t span = int64_t(param.max()) - param.min();
    const int64_t v = std::clamp<int64_t>(value, param.min(), param.max());
    setter.set_normalized(param, span > 0 ? double(v - param.min()) / double(span) : 0.0);
}

/// An enumerated parameter: its variant index over 0 .. variants - 1.
inline void set_enum(ParamSetter& setter, const EnumParam& param, int32_t index) {
    const int32_t last = param.variant_count() - 1;
    const int32_t i = std::clamp(index, 0, std::max(last, 0));
    setter.set_normalized(param, last > 0 ? double(i) / double(last) : 0.0);
}

/// A switch: exactly 0.0 or 1.0.
inline void set_bool(ParamSetter& setter, const BoolParam& param, bool on) {
    setter.set_normalized(param, on ? 1.0 : 0.0);
}

} // namespace fw::gui
