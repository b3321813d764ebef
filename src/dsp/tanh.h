#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace quorvin::dsp {

// The pieces of precise_tanh, for callers that evaluate several at once.
namespace tanh_detail {

// tanh of a magnitude in [2^-12, 10] in double precision, before its rounding
// to float. Free of branches and of conversions between floating point and
// integers, so that a loop over several magnitudes vectorises; other
// arguments give meaningless values.
//
// e^(2m) = 2^k × (1 + q) with k the nearest integer to 2m / ln 2 and
// q = e^r − 1 of the small remainder |r| <= ln 2 / 2 from its Taylor series
// to r^11 (error below 1e-14). Then
// tanh m = ((2^k − 1) + 2^k q) / ((2^k + 1) + 2^k q), which never subtracts
// two nearly equal numbers, so small arguments keep their relative precision.
//
// For doubles, or for vectors of doubles with `Bits` the vector of uint64_t
// of the same width.
template <class T, class Bits>
[[gnu::always_inline]] inline T of_magnitude_of(T magnitude) {
    constexpr double inv_ln2 = 1.4426950408889634;
    constexpr double ln2_hi = 0x1.62e42fee00000p-1; // k × ln2_hi is exact for |k| < 2^11
    constexpr double ln2_lo = 0x1.a39ef35793c76p-33;
    constexpr double round_shift = 0x1.8p52; // adding it rounds to an integer
    const T y = 2.0 * magnitude;
    const T shifted = y * inv_ln2 + round_shift;
    const T kd = shifted - round_shift; // 0 to 29
    const T r = (y - kd * ln2_hi) - kd * ln2_lo;
    // Estrin's scheme: the series in short independent pieces, so that its
    // latency, not just its instruction count, stays small.
    const T r2 = r * r;
    const T r4 = r2 * r2;
    const T r8 = r4 * r4;
    const T p0 = (1.0 + r * (1.0 / 2)) + r2 * (1.0 / 6 + r * (1.0 / 24));
    const T p4 = (1.0 / 120 + r * (1.0 / 720)) + r2 * (1.0 / 5040 + r * (1.0 / 40320));
    const T p8 = (1.0 / 362880 + r * (1.0 / 3628800)) + r2 * (1.0 / 39916800);
    const T q = r * ((p0 + r4 * p4) + r8 * p8);
    // `shifted` lies in the binade of round_shift, where the last bits of its
    // significand count whole units: they hold k itself.
    const Bits k = std::bit_cast<Bits>(shifted) - std::bit_cast<uint64_t>(round_shift);
    const T scale = std::bit_cast<T>((k + 1023) << 52);
    const T scaled_q = scale * q;
    return ((scale - 1.0) + scaled_q) / ((scale + 1.0) + scaled_q);
}

inline double of_magnitude(double magnitude) {
    return of_magnitude_of<double, uint64_t>(magnitude);
}

// The float result for x, given of_magnitude(|x|) computed beforehand; the
// arguments outside its range are settled here.
inline float finish(float x, double tanh_of_magnitude) {
    const float magnitude = std::fabs(x);
    // Below 2^-12 the cubic term is under half a unit in the last place.
    if (magnitude < 0x1p-12f) return x;
    // Beyond 10 the result rounds to ±1; NaN stays NaN.
    if (!(magnitude <= 10.0f)) return magnitude > 10.0f ? std::copysign(1.0f, x) : x;
    return std::copysign(static_cast<float>(tanh_of_magnitude), x);
}

} // namespace tanh_detail

// Hyperbolic tangent of a float, correctly rounded in all but rare cases.
//
// The single-precision tanh of common C libraries goes through a slow expm1
// and cost more than the rest of a network node together, and even a library
// exp is an out-of-line call made up to eight times per stereo sample. So the
// exponential is formed here in double precision (see tanh_detail).
inline float precise_tanh(float x) {
    const float magnitude = std::fabs(x);
    if (magnitude < 0x1p-12f || !(magnitude <= 10.0f)) return tanh_detail::finish(x, 0.0);
    return tanh_detail::finish(x, tanh_detail::of_magnitude(static_cast<double>(magnitude)));
}

} // namespace quorvin::dsp
