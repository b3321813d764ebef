#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace pellmor::synth {

// e^x of a float of magnitude below 80, correctly rounded.
//
// Envelopes take an exponential every sample, and the single-precision exp of
// some C libraries (the one a Windows build links statically among them) is
// an out-of-line call costing several times the rest of the step. Here
// e^x = 2^k × e^r is formed in double precision: k the nearest integer to
// x / ln 2, r = x - k ln 2 with ln 2 split in two so that k × the leading part
// is exact, and e^r (|r| <= ln 2 / 2) from its Taylor series to r^13, whose
// relative error is below 1e-17. Rounding that once to float gives the true
// value rounded to nearest for every float in range; the range keeps the
// result a normal float. Larger magnitudes, infinities and NaN go to the
// library.
inline float precise_exp(float x) {
    if (!(std::fabs(x) < 80.0f)) return std::exp(x);

    constexpr double inv_ln2 = 1.4426950408889634;
    constexpr double ln2_hi = 0x1.62e42fee00000p-1; // k × ln2_hi is exact for |k| < 2^11
    constexpr double ln2_lo = 0x1.a39ef35793c76p-33;
    constexpr double round_shift = 0x1.8p52; // adding it rounds to an integer
    const double a = x;
    const double kd = (a * inv_ln2 + round_shift) - round_shift;
    const double r = (a - kd * ln2_hi) - kd * ln2_lo;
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
    const double scale = std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
    return static_cast<float>(scale * e_r);
}

} // namespace pellmor::synth
