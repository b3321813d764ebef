#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace quorvin::dsp {

// The two curves the network evaluates for every node and sample: tanh for
// the soft waveshaper, tan for a moving filter cutoff. Both in float; tanh
// within 1 unit in the last place of the correctly rounded value, tan within
// 2, over every float the engine gives them (exhaustive tests hold them to
// it).
//
// Why that is enough: 2 units are at most 2^-22 of the value, some 130 dB
// below it, far under what a 24-bit output resolves; and a filter whose
// tangent moves by that much moves its cutoff by a few millionths of a
// semitone. Correct rounding needed double precision, whose vectors are half
// as wide and whose division is slow, for every node and sample.
//
// The templates run on floats (with `Bits` uint32_t) or on vectors of them
// (with `Bits` the vector of uint32_t of the same width). They are free of
// branches, comparisons and conversions, so the same operations, in the same
// order, vectorise on any instruction set and give the same results bit for
// bit; none may be fused into a multiply-add.
namespace fast_math {

// b where `mask` is all ones, a where it is zero, chosen on the bits.
template <class T, class Bits>
[[gnu::always_inline]] inline T select_of(Bits mask, T a, T b) {
    return std::bit_cast<T>((std::bit_cast<Bits>(b) & mask) | (std::bit_cast<Bits>(a) & ~mask));
}

// All ones where `value` is negative (its sign bit), zero elsewhere.
template <class T, class Bits>
[[gnu::always_inline]] inline Bits negative_of(T value) {
    return Bits{} - (std::bit_cast<Bits>(value) >> 31);
}

// tanh of a magnitude m in [0, 10]; other arguments give meaningless values.
// Below 0.55 a convergent of the continued fraction
//   tanh m = m / (1 + m^2 / (3 + m^2 / (5 + m^2 / (7 + m^2 / 9)))),
// relative error under 5e-10 there, and exactly m below 2^-12 where its
// correction rounds away. Above, (e^(2m) - 1) / (e^(2m) + 1), which never
// subtracts nearly equal numbers there, with e^(2m) = 2^k × e^r from the
// Taylor series of e^r to r^7 (|r| <= ln 2 / 2, error under 6e-9).
template <class T, class Bits>
[[gnu::always_inline]] inline T tanh_of_magnitude_of(T m) {
    // Written as m - m z (D - N) / D with the convergent N / D: only the
    // small correction carries the roundings of the fraction.
    const T z = m * m;
    const T small_correction = m * z * (1.0f / 3.0f + z * (2.0f / 135.0f));
    const T small_d = 1.0f + z * (4.0f / 9.0f + z * (1.0f / 63.0f));

    constexpr float log2e = 1.44269504f;
    constexpr float ln2_hi = 0.693359375f; // 9 bits: k × ln2_hi is exact
    constexpr float ln2_lo = -2.12194440e-4f;
    constexpr float round_shift = 0x1.8p23f; // adding it rounds to an integer
    const T y = m + m;
    const T shifted = y * log2e + round_shift;
    const T kf = shifted - round_shift; // 0 to 29
    const T r = (y - kf * ln2_hi) - kf * ln2_lo;
    const T r2 = r * r;
    const T tail = (0.5f + r * (1.0f / 6.0f)) + r2 * ((1.0f / 24.0f + r * (1.0f / 120.0f)) +
                                                      r2 * (1.0f / 720.0f + r * (1.0f / 5040.0f)));
    // `shifted` lies in the binade of round_shift, where the last bits of its
    // significand count whole units: they hold k itself.
    const Bits k = std::bit_cast<Bits>(shifted) - std::bit_cast<uint32_t>(round_shift);
    const T scale = std::bit_cast<T>((k + 127u) << 23);
    const T e = scale * (1.0f + (r + r2 * tail));

    const Bits small = negative_of<T, Bits>(m - 0.55f);
    // Above, 1 - 2 / (e^(2m) + 1): again a correction to an exact value.
    const T base = select_of<T, Bits>(small, T{} + 1.0f, m);
    return base - select_of<T, Bits>(small, T{} + 2.0f, small_correction) /
                      select_of<T, Bits>(small, e + 1.0f, small_d);
}

// tan of a in [0, pi/2); other arguments give meaningless values. Both
// halves from one curve and one division: with r = a up to pi/4 and
// r = pi/2 - a above, c = r cot r lies in [pi/4, 1], and
//   tan a = r / c up to pi/4,   tan a = cot r = c / r above.
// c = 1 - r^2 s(r^2), where s is the best cubic (least largest error) for
// (1 - r cot r) / r^2 on r <= pi/4: its product with r^2 is off by under
// 9e-9, and below 2^-12 c is exactly 1.
template <class T, class Bits>
[[gnu::always_inline]] inline T tan_of(T a) {
    constexpr float quarter_pi = 0.785398185f;    // nearest float, above pi/4
    constexpr float half_pi_hi = 1.57079637f;     // nearest float, above pi/2
    constexpr float half_pi_lo = -4.37113883e-8f; // pi/2 - half_pi_hi
    const Bits folded = negative_of<T, Bits>(quarter_pi - a);
    // Where folded, a >= half_pi_hi / 2, so the subtraction is exact
    // (Sterbenz) and r keeps the full precision of pi/2 - a.
    const T r = select_of<T, Bits>(folded, a, (half_pi_hi - a) + half_pi_lo);
    const T z = r * r;
    // The cubic in halves (z^0, z^1 and z^2, z^3) so that its chain of
    // arithmetic is short.
    const T z2 = z * z;
    const T c = 1.0f - z * ((0.333333105f + z * 0.0222262479f) +
                            z2 * (0.0020965212f + z * 0.000248322031f));
    // r / c, or c / r where folded: the two swapped on the bits.
    const Bits swapped = (std::bit_cast<Bits>(r) ^ std::bit_cast<Bits>(c)) & folded;
    return std::bit_cast<T>(std::bit_cast<Bits>(r) ^ swapped) /
           std::bit_cast<T>(std::bit_cast<Bits>(c) ^ swapped);
}

} // namespace fast_math

// tanh of any float. Beyond 10 the true value rounds to ±1; NaN stays NaN.
inline float fast_tanh(float x) {
    const float magnitude = std::fabs(x);
    // Below 2^-12 the cubic term is under half a unit in the last place.
    if (magnitude < 0x1p-12f) return x;
    if (!(magnitude <= 10.0f)) return magnitude > 10.0f ? std::copysign(1.0f, x) : x;
    return std::copysign(fast_math::tanh_of_magnitude_of<float, uint32_t>(magnitude), x);
}

// Whether fast_tan's approximation covers x: [0, pi/2). Both tests always
// run (& rather than &&), so a batch of them stays free of branches.
constexpr float fast_tan_last = 1.57079625f; // the last float below pi/2
constexpr bool fast_tan_covers(float x) {
    return (x >= 0.0f) & (x <= fast_tan_last);
}

// tan of a float. Arguments outside [0, pi/2) (which the filter never
// produces) and NaN go to the library.
inline float fast_tan(float x) {
    return fast_tan_covers(x) ? fast_math::tan_of<float, uint32_t>(x) : std::tan(x);
}

} // namespace quorvin::dsp
