#pragma once

#include <cmath>

namespace quorvin::dsp {

// Hyperbolic tangent of a float, correctly rounded in all but rare cases.
//
// The single-precision tanh of common C libraries goes through a slow expm1
// and cost more than the rest of a network node together; the double-
// precision exponential is several times faster and leaves so much headroom
// that (t - 1) / (t + 1) loses nothing a float can hold.
inline float precise_tanh(float x) {
    const float magnitude = std::fabs(x);
    // Below 2^-12 the cubic term is under half a unit in the last place.
    if (magnitude < 0x1p-12f) return x;
    // Beyond 10 the result rounds to ±1; this also keeps exp from overflowing.
    if (magnitude > 10.0f) return std::copysign(1.0f, x);
    const double t = std::exp(2.0 * static_cast<double>(x)); // NaN stays NaN
    return static_cast<float>((t - 1.0) / (t + 1.0));
}

} // namespace quorvin::dsp
