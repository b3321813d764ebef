#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace pellmor::synth {

// A length in samples from a float, halves rounded away from zero. Anything
// not positive (a bad rate or time among them, NaN included) gives 0 instead
// of an undefined float-to-integer conversion, and a count beyond 64 bits the
// largest one.
inline uint64_t rounded_count(float samples) {
    if (!(samples > 0.0f)) return 0;
    if (samples >= 0x1p64f) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(std::round(samples));
}

// `value` held to [lo, hi]; NaN falls to `lo`, so setters never store it.
inline float clamp_or_low(float value, float lo, float hi) {
    return value >= lo ? (value <= hi ? value : hi) : lo;
}

} // namespace pellmor::synth
