#pragma once

#include <cmath>

namespace quorvin::dsp {

// Tangent of a float in [0, pi/2), correctly rounded in all but rare cases.
//
// The filter recomputes its coefficients every sample while the cutoff is
// modulated, eight times per stereo sample; the single-precision tangent of
// common C libraries is an out-of-line call that costs more than the whole
// filter step. Here the argument is folded into [0, pi/4] with
// tan(x) = 1 / tan(pi/2 - x) and evaluated in double precision through a
// convergent of Lambert's continued fraction
//   tan r = r / (1 - r^2 / (3 - r^2 / (5 - r^2 / (7 - ...)))),
// whose relative error on [0, pi/4] is below 1e-15, far under the half unit
// in the last place that the final rounding to float needs. Arguments outside
// [0, pi/2) (which the filter never produces) and NaN go to the library.
inline float precise_tan(float x) {
    constexpr double half_pi_hi = 1.5707963267948966;    // nearest double below pi/2
    constexpr double half_pi_lo = 6.123233995736766e-17; // pi/2 - half_pi_hi
    constexpr double quarter_pi = 0.7853981633974483;
    const double a = x;
    if (!(a >= 0.0 && a < half_pi_hi)) return std::tan(x);

    // For a >= pi/4 the subtraction is exact (Sterbenz), so r keeps the full
    // precision of pi/2 - a.
    const bool folded = a > quarter_pi;
    const double r = folded ? (half_pi_hi - a) + half_pi_lo : a;
    const double z = r * r;
    // The convergent after the term 15, written as r × N(z) / D(z).
    const double n = r * (1.0 + z * (-2.0 / 15.0 + z * (2.0 / 585.0 + z * (-4.0 / 225225.0))));
    const double d =
        1.0 + z * (-7.0 / 15.0 + z * (1.0 / 39.0 + z * (-2.0 / 6435.0 + z * (1.0 / 2027025.0))));
    return static_cast<float>(folded ? d / n : n / d);
}

} // namespace quorvin::dsp
