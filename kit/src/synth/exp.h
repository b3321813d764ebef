#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace pellmor::synth {

// Envelopes and level glides take an exponential every sample, and the
// single-precision exp and pow of some C libraries (the ones a Windows build
// links statically among them) are out-of-line calls costing several times
// the rest of the step. The functions here form e^y in double precision
// instead, precise enough that rounding it once to float gives the true value
// rounded to nearest for every float argument in their ranges.
namespace exp_detail {

// e^(hi + lo) for |hi| below 700 and |lo| far below 1, in double precision
// with a relative error near 1e-16: e^y = 2^k × e^r, k the nearest integer to
// y / ln 2, r = y - k ln 2 with ln 2 split in two so that k × the leading part
// is exact, and e^r (|r| <= ln 2 / 2) from its Taylor series to r^13, whose
// truncation error is below 1e-17. `lo` carries the bits of an argument that
// a single double would lose.
inline double exp_split(double hi, double lo) {
    constexpr double inv_ln2 = 1.4426950408889634;
    constexpr double ln2_hi = 0x1.62e42fee00000p-1; // k × ln2_hi is exact for |k| < 2^11
    constexpr double ln2_lo = 0x1.a39ef35793c76p-33;
    constexpr double round_shift = 0x1.8p52; // adding it rounds to an integer
    const double kd = (hi * inv_ln2 + round_shift) - round_shift;
    const double r = ((hi - kd * ln2_hi) - kd * ln2_lo) + lo;
    // Estrin's scheme: the series in short independent pieces, so that its
    // latency, not just its instruction count, stays small.
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double p0 = (1.0 / 2 + r * (1.0 / 6)) + r2 * (1.0 / 24 + r * (1.0 / 120));
    const double p4 = (1.0 / 720 + r * (1.0 / 5040)) + r2 * (1.0 / 40320 + r * (1.0 / 362880));
    const double p8 =
        (1.0 / 3628800 + r * (1.0 / 39916800)) + r2 * (1.0 / 479001600 + r * (1.0 / 6227020800));
    // e^r = 1 + r + r^2 × (...): the leading terms added last keep the rounding small.
    const double e_r = 1.0 + (r + r2 * ((p0 + r4 * p4) + r8 * p8));
    const auto k = static_cast<int64_t>(kd);
    return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52) * e_r;
}

} // namespace exp_detail

// e^x of a float of magnitude below 80, correctly rounded; the range keeps
// the result a normal float. Larger magnitudes, infinities and NaN go to the
// library.
inline float precise_exp(float x) {
    if (!(std::fabs(x) < 80.0f)) return std::exp(x);
    return static_cast<float>(exp_detail::exp_split(x, 0.0));
}

// 10^x of a float of magnitude below 30, correctly rounded: gains from
// decibels. x × ln 10 is carried in two parts, the leading one exact (ln 10
// to 27 bits times a 24-bit float), so the argument loses nothing. Larger
// magnitudes, infinities and NaN go to the library.
inline float precise_exp10(float x) {
    if (!(std::fabs(x) < 30.0f)) return std::pow(10.0f, x);
    constexpr double ln10_hi = 0x1.26bb1bcp+1;
    constexpr double ln10_lo = -0x1.2aaba9f48ad49p-29; // ln 10 - ln10_hi
    const double a = x;
    return static_cast<float>(exp_detail::exp_split(a * ln10_hi, a * ln10_lo));
}

} // namespace pellmor::synth
