#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace quorvin::dsp {

// The pieces of precise_tan, for callers that evaluate several at once.
namespace tan_detail {

constexpr double half_pi_hi = 1.5707963267948966;    // nearest double below pi/2
constexpr double half_pi_lo = 6.123233995736766e-17; // pi/2 - half_pi_hi
constexpr double quarter_pi = 0.7853981633974483;

constexpr bool in_range(double a) {
    return (a >= 0.0) & (a < half_pi_hi); // both tests always run: no branch
}

// b where `mask` is all ones, a where it is zero, chosen on the bits: with
// floating-point exceptions observable the compiler does not turn a ?: of
// doubles into a vector select, but it does vectorise these integer steps.
// For doubles, or for vectors of doubles with `Bits` the vector of uint64_t
// of the same width.
template <class T, class Bits>
[[gnu::always_inline]] inline T select_of(Bits mask, T a, T b) {
    return std::bit_cast<T>((std::bit_cast<Bits>(b) & mask) | (std::bit_cast<Bits>(a) & ~mask));
}
inline double select(uint64_t mask, double a, double b) {
    return select_of<double, uint64_t>(mask, a, b);
}

// The approximation alone, for a in [0, pi/2), before its rounding to float.
// Free of branches so that a loop over several arguments vectorises; other
// arguments give meaningless values. For doubles or vectors of them (see
// select_of).
template <class T, class Bits>
[[gnu::always_inline]] inline T approximation_of(T a) {
    // All ones where a > pi/4: the sign of pi/4 - a (which is +0 at equality).
    const Bits folded = Bits{} - (std::bit_cast<Bits>(quarter_pi - a) >> 63);
    // For a >= pi/4 the subtraction is exact (Sterbenz), so r keeps the full
    // precision of pi/2 - a.
    const T r = select_of<T, Bits>(folded, a, (half_pi_hi - a) + half_pi_lo);
    const T z = r * r;
    // The convergent after the term 15, written as r × N(z) / D(z).
    const T n = r * (1.0 + z * (-2.0 / 15.0 + z * (2.0 / 585.0 + z * (-4.0 / 225225.0))));
    const T d =
        1.0 + z * (-7.0 / 15.0 + z * (1.0 / 39.0 + z * (-2.0 / 6435.0 + z * (1.0 / 2027025.0))));
    return select_of<T, Bits>(folded, n, d) / select_of<T, Bits>(folded, d, n);
}
inline double approximation(double a) {
    return approximation_of<double, uint64_t>(a);
}

} // namespace tan_detail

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
    const double a = x;
    return tan_detail::in_range(a) ? static_cast<float>(tan_detail::approximation(a)) : std::tan(x);
}

} // namespace quorvin::dsp
