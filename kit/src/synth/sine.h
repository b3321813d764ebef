#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace pellmor::synth {

// Sine of a float of magnitude below 16, correctly rounded.
//
// Oscillators and coefficient updates take a sine every sample, and the
// single-precision sine of some C libraries (the one a Windows build links
// statically among them) costs ten times what the rest of a voice step does.
// Here x is reduced in double precision to r = x - k pi/2 with |r| <= pi/4,
// using pi/2 split in two so that k × the leading part is exact and r keeps
// its full relative precision even next to a multiple of pi; sin r and cos r
// then come from their Taylor series to r^15 and r^16 (relative error below
// 1e-16), and the quadrant picks one of them and its sign. Rounding that once
// to float gives the true sine rounded to nearest for every float in range.
// Larger arguments, infinities and NaN go to the library.
namespace sine_detail {

// sin(x + shift × π/2) for |x| below 16: shift 0 gives the sine, 1 the cosine.
inline float shifted_sine(float x, uint64_t shift) {
    const double a = x;

    constexpr double two_over_pi = 0.63661977236758134;
    constexpr double half_pi_hi = 0x1.921fb544p0;        // 33 bits: k × it is exact for |k| < 2^20
    constexpr double half_pi_lo = 0x1.0b4611a626331p-34; // pi/2 - half_pi_hi
    constexpr double round_shift = 0x1.8p52;             // adding it rounds to an integer
    const double kd = (a * two_over_pi + round_shift) - round_shift;
    const double r = (a - kd * half_pi_hi) - kd * half_pi_lo;
    const auto quadrant = static_cast<uint64_t>(static_cast<int64_t>(kd)) + shift;

    // Quadrants 1 and 3 take the cosine, quadrants 2 and 3 flip the sign.
    // Estrin's scheme splits each series into short independent pieces, so
    // that its latency, not just its instruction count, stays small.
    const double z = r * r;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    double v;
    if (quadrant & 1) {
        const double tail = ((-1.0 / 2 + z * (1.0 / 24)) + z2 * (-1.0 / 720 + z * (1.0 / 40320))) +
                            z4 * ((-1.0 / 3628800 + z * (1.0 / 479001600)) +
                                  z2 * (-1.0 / 87178291200 + z * (1.0 / 20922789888000)));
        v = 1.0 + z * tail;
    } else {
        const double tail =
            ((-1.0 / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040 + z * (1.0 / 362880))) +
            z4 * ((-1.0 / 39916800 + z * (1.0 / 6227020800)) + z2 * (-1.0 / 1307674368000));
        v = r + r * z * tail;
    }
    return static_cast<float>(quadrant & 2 ? -v : v);
}

} // namespace sine_detail

inline float precise_sin(float x) {
    const float magnitude = std::fabs(x);
    // Below 2^-12 the cubic term is under half a unit in the last place; this
    // also keeps the sign of zero.
    if (magnitude < 0x1p-12f) return x;
    if (!(magnitude < 16.0f)) return std::sin(x);
    return sine_detail::shifted_sine(x, 0);
}

// Cosine of a float of magnitude below 16, correctly rounded, the same way:
// the reduction's quadrant moved on by one. Window functions take one per
// sample. Larger arguments, infinities and NaN go to the library.
inline float precise_cos(float x) {
    if (!(std::fabs(x) < 16.0f)) return std::cos(x);
    return sine_detail::shifted_sine(x, 1);
}

} // namespace pellmor::synth
