#include "dsp/network_kernel.h"

#include "dsp/delay.h"
#include "dsp/fast_tanh_tan.h"
#include "dsp/filter.h"
#include "dsp/network.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUORVIN_X86_64 1
#endif

namespace quorvin::dsp {

namespace {

// Every function below that takes or gives a vector is inlined (the lambdas
// and the shared formulas too): the AVX2 and AVX-512 versions must never call a copy
// built without AVX, whose calling convention for vectors differs.
constexpr std::size_t width = NodeLanes::count;

// One value per node. GCC's vector types: one register with AVX2, two
// without, the same arithmetic either way.
typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef double D8 __attribute__((vector_size(64)));
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

template <class V, class T>
[[gnu::always_inline]] inline V load(const T* from) {
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}
template <class V, class T>
[[gnu::always_inline]] inline void store(T* to, V v) {
    std::memcpy(to, &v, sizeof v);
}

[[gnu::always_inline]] inline F8 bits_to_float(U8 bits) {
    return reinterpret_cast<F8>(bits);
}
[[gnu::always_inline]] inline U8 float_to_bits(F8 value) {
    return reinterpret_cast<U8>(value);
}

// Eight lanes from two halves of four. Without AVX the eight lanes live in
// memory, where two whole halves stored are what a load takes at once;
// a shuffle would store them lane by lane.
template <class H>
struct Doubled;
template <>
struct Doubled<F4> {
    using type = F8;
};
template <>
struct Doubled<I4> {
    using type = I8;
};
template <bool Wide, class H>
[[gnu::always_inline]] inline typename Doubled<H>::type join(H low, H high) {
    using V = typename Doubled<H>::type;
    if constexpr (Wide) {
        return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
        V v;
        std::memcpy(&v, &low, sizeof low);
        std::memcpy(reinterpret_cast<char*>(&v) + sizeof low, &high, sizeof high);
        return v;
    }
}

// Comparisons and selections across eight lanes. With AVX2 each is one
// instruction; without it the compiler would take eight-lane comparisons and
// selections apart lane by lane, so there they go as two halves of four,
// and a selection is done on the bits.
#define QUORVIN_LANE_COMPARISON(name, op)                                                          \
    template <bool Wide, class V>                                                                  \
    [[gnu::always_inline]] inline I8 name(V a, V b) {                                              \
        if constexpr (Wide) {                                                                      \
            return a op b;                                                                         \
        } else {                                                                                   \
            const I4 low = __builtin_shufflevector(a, a, 0, 1, 2, 3)                               \
                op __builtin_shufflevector(b, b, 0, 1, 2, 3);                                      \
            const I4 high = __builtin_shufflevector(a, a, 4, 5, 6, 7)                              \
                op __builtin_shufflevector(b, b, 4, 5, 6, 7);                                      \
            return join<false>(low, high);                                                         \
        }                                                                                          \
    }
QUORVIN_LANE_COMPARISON(lt, <)
QUORVIN_LANE_COMPARISON(le, <=)
QUORVIN_LANE_COMPARISON(gt, >)
QUORVIN_LANE_COMPARISON(ge, >=)
QUORVIN_LANE_COMPARISON(eq, ==)
QUORVIN_LANE_COMPARISON(ne, !=)
#undef QUORVIN_LANE_COMPARISON

// `if_set` where the mask is all ones, `if_clear` where it is 0.
template <bool Wide, class V>
[[gnu::always_inline]] inline V select(I8 mask, V if_set, V if_clear) {
    if constexpr (Wide) {
        return mask ? if_set : if_clear;
    } else {
        // Reinterpreting casts of vectors stay in registers.
        return reinterpret_cast<V>((reinterpret_cast<I8>(if_set) & mask) |
                                   (reinterpret_cast<I8>(if_clear) & ~mask));
    }
}

// The lesser of a magnitude (any float with its sign bit clear, NaN
// included) and a number b >= 0, or b where the magnitude is NaN: one
// instruction. With AVX2 compared as integers, whose order is the floats'
// here and puts NaN above everything; without it as floats, which
// picks b where a is NaN.
template <bool Wide>
[[gnu::always_inline]] inline F8 lesser(F8 magnitude, F8 b) {
    if constexpr (Wide) {
        const I8 x = reinterpret_cast<I8>(magnitude);
        const I8 y = reinterpret_cast<I8>(b);
        return reinterpret_cast<F8>(x < y ? x : y);
    } else {
        const F4 a_low = __builtin_shufflevector(magnitude, magnitude, 0, 1, 2, 3);
        const F4 a_high = __builtin_shufflevector(magnitude, magnitude, 4, 5, 6, 7);
        const F4 b_low = __builtin_shufflevector(b, b, 0, 1, 2, 3);
        const F4 b_high = __builtin_shufflevector(b, b, 4, 5, 6, 7);
        return join<false>(a_low < b_low ? a_low : b_low, a_high < b_high ? a_high : b_high);
    }
}

// A value in every lane. For values known only at run time, without AVX, a
// broadcast into four lanes doubled: filling eight lanes one by one would go
// through memory and stall the load that follows.
template <bool Wide = true>
[[gnu::always_inline]] inline F8 splat(float x) {
    if constexpr (Wide) {
        return F8{} + x;
    } else {
        const F4 half = F4{} + x;
        return join<false>(half, half);
    }
}
[[gnu::always_inline]] inline I8 splat(int32_t x) {
    return I8{} + x;
}

// Whether any lane of the mask is set.
[[gnu::always_inline]] inline bool any(I8 mask) {
    const I4 low = __builtin_shufflevector(mask, mask, 0, 1, 2, 3);
    const I4 high = __builtin_shufflevector(mask, mask, 4, 5, 6, 7);
#if QUORVIN_X86_64
    return _mm_movemask_ps(std::bit_cast<__m128>(low | high)) != 0;
#else
    const I4 both = low | high;
    return (both[0] | both[1] | both[2] | both[3]) != 0;
#endif
}

// The lanes of a mask as bits, lane k in bit k.
[[gnu::always_inline]] inline unsigned lane_bits(I8 mask) {
    const I4 low = __builtin_shufflevector(mask, mask, 0, 1, 2, 3);
    const I4 high = __builtin_shufflevector(mask, mask, 4, 5, 6, 7);
#if QUORVIN_X86_64
    return static_cast<unsigned>(_mm_movemask_ps(std::bit_cast<__m128>(low)) |
                                 _mm_movemask_ps(std::bit_cast<__m128>(high)) << 4);
#else
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= (low[k] < 0 ? 1u : 0u) << k | (high[k] < 0 ? 1u : 0u) << (k + 4);
    return bits;
#endif
}

// How far each index lies after its line's origin, around the circle.
template <bool W>
[[gnu::always_inline]] inline I8 since_origin(I8 index, I8 origin, I8 length) {
    const I8 distance = index - origin;
    return select<W>(lt<W>(distance, I8{}), distance + length, distance);
}

// Where a lane is neither infinite nor NaN (on the bits).
template <bool W>
[[gnu::always_inline]] inline I8 finite(F8 x) {
    const I8 magnitude = reinterpret_cast<I8>(float_to_bits(x) & 0x7fffffffu);
    return magnitude < 0x7f800000;
}

// Where `count` steps on from `position` (fewer than the line's length)
// pass the line's origin: where the origin lies within them.
template <bool W>
[[gnu::always_inline]] inline I8 reaches_origin(I8 position, I8 origin, I8 length, I8 count) {
    I8 to_origin = origin - position - 1;
    to_origin = select<W>(lt<W>(to_origin, I8{}), to_origin + length, to_origin);
    return lt<W>(to_origin, count);
}

// Whether every active node holds exactly nothing: no sample but 0 written
// since it was last cleared, and its filter and output at 0.
template <bool W>
[[gnu::always_inline]] inline bool is_clean(I8 active, I8 dirty, F8 ic1, F8 ic2, F8 last) {
    return !any(active & (dirty | ne<W>(ic1, F8{}) | ne<W>(ic2, F8{}) | ne<W>(last, F8{})));
}

// A filter's cutoff and the coefficients it gives, across the lanes.
struct Tuning {
    F8 cutoff, k, a1, a2, a3;
};

// What MultiModeFilter does with a requested cutoff, across the lanes: the
// clamp into [20, 0.49 × rate] and the tangent's argument pi × cutoff / rate.
struct TuningInputs {
    F8 rate;
    F8 high; // 0.49 × rate
    D8 reciprocal_rate;
    F8 resonance;

    // MultiModeFilter::clamp_cutoff, the second choice written as a smallest
    // (one instruction): where the two forms differ, the values they choose
    // between are equal.
    template <bool W>
    [[gnu::always_inline]] F8 clamped(F8 f) const {
        const F8 low = select<W>(ge<W>(f, splat(20.0f)), f, splat(20.0f));
        return select<W>(lt<W>(low, high), low, high);
    }
    // MultiModeFilter::tangent_argument: through the double reciprocal.
    [[gnu::always_inline]] F8 argument(F8 cutoff) const {
        const F8 omega = std::numbers::pi_v<float> * cutoff;
        return __builtin_convertvector(__builtin_convertvector(omega, D8) * reciprocal_rate, F8);
    }
    // The same by one float division, where every rate is plain (see
    // covers_every_cutoff): that is the correctly rounded quotient, as the
    // double product is (MultiModeFilter::tangent_argument), so the two are
    // equal bit for bit. Half the instructions of the conversions there and
    // back.
    [[gnu::always_inline]] F8 quotient(F8 cutoff) const {
        return (std::numbers::pi_v<float> * cutoff) / rate;
    }

    // Whether the arguments of every cutoff the clamp lets through, in every
    // lane, are quotients of plain floats that fast_tan covers. The rate
    // within [1, 1e9] keeps the cutoff, pi × cutoff and the quotient normal
    // floats. The argument never falls as the cutoff rises (each rounding
    // keeps the order), so it lies between those of the clamp's two ends, the
    // cutoffs of 0 and of infinity.
    template <bool W>
    [[gnu::always_inline]] bool covers_every_cutoff() const {
        const auto covered = [](F8 x) __attribute__((always_inline)) {
            return ge<W>(x, F8{}) & le<W>(x, splat(fast_tan_last));
        };
        const F8 lowest = argument(clamped<W>(F8{}));
        const F8 highest = argument(clamped<W>(F8{} + HUGE_VALF));
        const I8 plain = ge<W>(rate, splat(1.0f)) & le<W>(rate, splat(1e9f));
        return !any(~(plain & covered(lowest) & covered(highest)));
    }

    // The same for any argument, as set_cutoff does: the library's tangent
    // outside fast_tan's range (in the active lanes), and a tangent outside
    // [0, max] taken as 0.
    template <bool W>
    [[gnu::always_inline]] MultiModeFilter::CoefficientsOf<F8> any_argument(F8 cutoff,
                                                                            I8 active) const {
        const F8 x = argument(cutoff);
        F8 g = fast_math::tan_of<F8, U8>(x);
        // fast_tan_covers across the lanes.
        const I8 in_range = ge<W>(x, F8{}) & le<W>(x, splat(fast_tan_last));
        const I8 outside = active & ~in_range;
        if (any(outside)) {
            for (std::size_t k = 0; k < width; ++k) {
                if (outside[k]) g[k] = std::tan(x[k]);
            }
        }
        g = select<W>(ge<W>(g, F8{}) & le<W>(g, splat(3.4028235e38f)), g, F8{});
        return MultiModeFilter::coefficients_of(g, resonance);
    }
};

// set_filter_cutoffs on the active lanes, the others kept.
template <bool W>
[[gnu::always_inline]] inline Tuning tune(const Tuning& current, const float* frequencies,
                                          I8 active, const TuningInputs& inputs) {
    const F8 cutoff = inputs.clamped<W>(load<F8>(frequencies));
    const auto c = inputs.any_argument<W>(cutoff, active);
    return {select<W>(active, cutoff, current.cutoff), select<W>(active, c.k, current.k),
            select<W>(active, c.a1, current.a1), select<W>(active, c.a2, current.a2),
            select<W>(active, c.a3, current.a3)};
}

// Four floats from `low` and four from `high` as one vector of eight: a
// load and an insert straight from memory. GCC would load both halves into
// registers and join them with a shuffle, on the one port that the
// transpositions' shuffles already keep busy. AVX2 and wider only.
[[gnu::always_inline]] inline F8 load_pair(const float* low, const float* high) {
#if QUORVIN_X86_64 && defined(__GNUC__)
    F8 both;
    asm("vmovups %1, %x0\n\tvinsertf128 $1, %2, %0, %0"
        : "=x"(both)
        : "m"(*reinterpret_cast<const F4*>(low)), "m"(*reinterpret_cast<const F4*>(high)));
    return both;
#else
    return join<true>(load<F4>(low), load<F4>(high));
#endif
}

// The first `count` lanes of `row` into `to`, the memory past them left
// alone (and never touched: a masked store). AVX2 and wider only.
[[gnu::always_inline]] inline void store_first(float* to, F8 row, std::size_t count) {
#if QUORVIN_X86_64 && defined(__GNUC__)
    const I8 mask = I8{0, 1, 2, 3, 4, 5, 6, 7} < static_cast<int32_t>(count);
    asm("vmaskmovps %2, %1, %0" : "+m"(*reinterpret_cast<F8*>(to)) : "x"(mask), "x"(row));
#else
    for (std::size_t i = 0; i < count; ++i)
        to[i] = row[i];
#endif
}

// Four rows of eight lanes, each holding two rows of four (one in each
// 128-bit half), transposed within each half: row i of the output holds
// element i of every input row, low halves first. With AVX2 the rows are
// filled by one load and one insert from memory each, so the transposition
// takes two stages of shuffles where separate halves would take three.
struct Rows4 {
    F8 r0, r1, r2, r3;
};
[[gnu::always_inline]] inline Rows4 transpose_halves(const Rows4& in) {
    const F8 t0 = __builtin_shufflevector(in.r0, in.r1, 0, 8, 1, 9, 4, 12, 5, 13);
    const F8 t1 = __builtin_shufflevector(in.r0, in.r1, 2, 10, 3, 11, 6, 14, 7, 15);
    const F8 t2 = __builtin_shufflevector(in.r2, in.r3, 0, 8, 1, 9, 4, 12, 5, 13);
    const F8 t3 = __builtin_shufflevector(in.r2, in.r3, 2, 10, 3, 11, 6, 14, 7, 15);
    return {__builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13),
            __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15),
            __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13),
            __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15)};
}

// Four rows of four as four columns.
[[gnu::always_inline]] inline void transpose4(const F4* rows, F4* columns) {
    const F4 t0 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
    const F4 t1 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
    const F4 t2 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
    const F4 t3 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
    columns[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    columns[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    columns[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    columns[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Eight vectors of eight as eight: lane j of column k is lane k of row j.
[[gnu::always_inline]] inline void transpose8(const F8* r, F8* column) {
    // Lanes k and k + 4 of the first and last four rows.
    const Rows4 first = transpose_halves({r[0], r[1], r[2], r[3]});
    const Rows4 last = transpose_halves({r[4], r[5], r[6], r[7]});
    const F8 u[width] = {first.r0, first.r1, first.r2, first.r3,
                         last.r0,  last.r1,  last.r2,  last.r3};
    for (std::size_t k = 0; k < 4; ++k) {
        column[k] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        column[k + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// The four taps of each of eight nodes, read from `line[k] + at[k]`, as one
// tap across the nodes (one vector per tap).
struct Taps8 {
    F8 y0, y1, y2, y3;
};
template <bool W>
[[gnu::always_inline]] inline Taps8 read_taps(const float* const* line, const int32_t* at) {
    if constexpr (W) {
        // Node k in the low half, node k + 4 in the high half.
        const auto pair = [&](std::size_t k) __attribute__((always_inline)) {
            return load_pair(line[k] + at[k], line[k + 4] + at[k + 4]);
        };
        const Rows4 taps = transpose_halves({pair(0), pair(1), pair(2), pair(3)});
        return {taps.r0, taps.r1, taps.r2, taps.r3};
    } else {
        // Two 4 × 4 transposes of four-lane rows, whose halves are joined.
        F4 half[2][4];
        for (int h = 0; h < 2; ++h) {
            F4 r[4];
            for (int i = 0; i < 4; ++i)
                r[i] = load<F4>(line[4 * h + i] + at[4 * h + i]);
            transpose4(r, half[h]);
        }
        return {join<W>(half[0][0], half[1][0]), join<W>(half[0][1], half[1][1]),
                join<W>(half[0][2], half[1][2]), join<W>(half[0][3], half[1][3])};
    }
}

// f(k) for the first n nodes in their order, unrolled where they are all eight.
template <class F>
[[gnu::always_inline]] inline void for_nodes(std::size_t n, F f) {
    if (n == width) {
        for (std::size_t k = 0; k < width; ++k)
            f(k);
    } else {
        for (std::size_t k = 0; k < n; ++k)
            f(k);
    }
}

// The pans of the nodes, each in every lane of a vector.
struct Pans {
    F8 left[width], right[width];
    F4 left4[width], right4[width];
};

// Both pan sums of eight samples (one vector of the nodes' outputs per
// sample) as one vector over the samples per side. Node k's output of every
// sample is taken times its pan and added, node after node from node 0: each
// sample gets the same products, added in the same order, as summing its
// own nodes one by one.
// Also marks the samples where an active node's output is not below the
// silence floor (on the bits: a magnitude's bits order as it does, NaN last).
struct PanSums {
    F8 left, right;
    I8 loud;
};
template <bool W>
[[gnu::always_inline]] inline PanSums pan_sums(const F8* outs, const Pans& pans, std::size_t n,
                                               int32_t floor_bits) {
    constexpr int32_t magnitude = 0x7fffffff;
    if constexpr (W) {
        // Node k of the eight samples in column[k].
        F8 column[width];
        transpose8(outs, column);
        PanSums sums{};
        I8 largest{};
        for_nodes(
            n, [&](std::size_t k) __attribute__((always_inline)) {
                sums.left += pans.left[k] * column[k];
                sums.right += pans.right[k] * column[k];
                const I8 bits = reinterpret_cast<I8>(column[k]) & magnitude;
                largest = largest > bits ? largest : bits;
            });
        sums.loud = largest > floor_bits - 1;
        return sums;
    } else {
        // Four samples at a time, each as two 4 × 4 transposes.
        F4 left[2]{}, right[2]{};
        I4 loud[2]{};
        for (std::size_t h = 0; h < 2; ++h) {
            F4 low[4], high[4];
            for (std::size_t j = 0; j < 4; ++j) {
                const float* row = reinterpret_cast<const float*>(outs + 4 * h + j);
                low[j] = load<F4>(row);
                high[j] = load<F4>(row + 4);
            }
            F4 column[width];
            transpose4(low, column);
            transpose4(high, column + 4);
            for (std::size_t k = 0; k < n; ++k) {
                left[h] += pans.left4[k] * column[k];
                right[h] += pans.right4[k] * column[k];
                loud[h] |= (reinterpret_cast<I4>(column[k]) & magnitude) > floor_bits - 1;
            }
        }
        return {join<false>(left[0], left[1]), join<false>(right[0], right[1]),
                join<false>(loud[0], loud[1])};
    }
}

// What the owner feeds into every node at one sample: the feedback from
// the previous sample's outputs, the inputs and the exciter's shares.
template <bool W>
struct Feed {
    F8 gains[width]; // rows of the matrix
    // All ones but in lane i: a node is not fed its own output (with a
    // gain of 0, that would still carry a NaN or an infinity over).
    U8 not_own[width];
    // Whether every source of the samples being fed is finite, so that
    // its own zero gain adds exactly 0 to a node and needs no mask.
    bool sources_finite = true;
    I8 left_in, right_in;
    float inv_n, n_float, spread;
    std::size_t n;
    // What a run does not change: the input gate, and the feedback where the
    // owner does not move it and no freeze glides.
    float gate;
    bool fixed;
    float fixed_fbe;
    F8 fixed_lanes;
    bool counting; // the freeze ramp's count runs
    // The gated inputs and the exciter's shares of up to eight samples,
    // taken ahead of them, eight at once where there are eight.
    alignas(32) float left[width], right[width], first[width], other[width];

    void prepare(const FeedbackNetwork& net, const NetworkRun& run) {
        gate = net.freeze_mode == FeedbackNetwork::Full ? 0.0f : 1.0f;
        fixed = run.feedbacks == nullptr && (!net.frozen || !(net.freeze_ramp_remaining > 0.0f));
        // The count only ever goes down within a run.
        counting = net.freeze_ramp_remaining > 0.0f;
        fixed_fbe = (net.frozen ? net.freeze_target : net.feedback) * (1.0f - net.damping);
        fixed_lanes = splat<W>(fixed_fbe);
    }

    // The exciter shares always add up to x.
    template <class V>
    [[gnu::always_inline]] void shares(V x, V& first_share, V& other_share) const {
        if (spread <= 0.0f) {
            first_share = x;
            other_share = V{};
        } else if (spread < 1.0f && n > 1) {
            first_share = x * ((inv_n - 1.0f) * spread + 1.0f);
            other_share = x * spread / n_float;
        } else {
            first_share = x / n_float;
            other_share = first_share;
        }
    }

    // Samples `from` to `from + count` (at most eight).
    [[gnu::always_inline]] void take(const NetworkRun& run, std::size_t from, std::size_t count) {
        if (count == width) {
            store(left, load<F8>(run.in_left + from) * gate);
            store(right, load<F8>(run.in_right + from) * gate);
            F8 f, o;
            shares(load<F8>(run.exciter + from) * gate, f, o);
            store(first, f);
            store(other, o);
        } else {
            for (std::size_t j = 0; j < count; ++j) {
                left[j] = run.in_left[from + j] * gate;
                right[j] = run.in_right[from + j] * gate;
                shares(run.exciter[from + j] * gate, first[j], other[j]);
            }
        }
    }

    // Sample s, taken as the j-th.
    [[gnu::always_inline]] F8 operator()(FeedbackNetwork& net, const NetworkRun& run, std::size_t s,
                                         std::size_t j, const float* last) const {
        float fbe = fixed_fbe;
        if (fixed) {
            if (counting && net.freeze_ramp_remaining > 0.0f) net.freeze_ramp_remaining -= 1.0f;
        } else {
            float ramp = net.freeze_target;
            if (net.freeze_ramp_remaining > 0.0f) {
                net.freeze_ramp_remaining -= 1.0f;
                const float t = 1.0f - net.freeze_ramp_remaining / net.freeze_ramp_length;
                ramp = net.freeze_start +
                       (net.freeze_target - net.freeze_start) * (3.0f - 2.0f * t) * (t * t);
            }
            if (run.feedbacks != nullptr) net.feedback = run.feedbacks[s];
            fbe = (net.frozen ? ramp : net.feedback) * (1.0f - net.damping);
        }

        // One source at a time, in the order of the nodes.
        F8 acc{};
        const F8 fbe_lanes = W && fixed ? fixed_lanes : splat<W>(fbe);
        if constexpr (W) {
            // Each source broadcast straight from memory: one instruction,
            // where taking it out of the register costs three.
            if (sources_finite) {
                for_nodes(
                    n, [&](std::size_t i) __attribute__((always_inline)) {
                        const float x = last[i];
                        acc += (gains[i] * F8{x, x, x, x, x, x, x, x}) * fbe_lanes;
                    });
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    const float x = last[i];
                    const F8 term = (gains[i] * F8{x, x, x, x, x, x, x, x}) * fbe_lanes;
                    acc += bits_to_float(float_to_bits(term) & not_own[i]);
                }
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const F8 term = (gains[i] * splat<W>(last[i])) * fbe_lanes;
                acc += sources_finite ? term : bits_to_float(float_to_bits(term) & not_own[i]);
            }
        }
        // The inputs go to the routed nodes; elsewhere 0 is added, which
        // leaves the sum as it is: a sum that starts at +0 is never -0.
        if constexpr (W) {
            // Broadcast straight from memory.
            const float l = left[j];
            const float r = right[j];
            const float f = first[j];
            const float o = other[j];
            acc += bits_to_float(float_to_bits(F8{l, l, l, l, l, l, l, l}) &
                                 reinterpret_cast<U8>(left_in));
            acc += bits_to_float(float_to_bits(F8{r, r, r, r, r, r, r, r}) &
                                 reinterpret_cast<U8>(right_in));
            const I8 first_lane{-1, 0, 0, 0, 0, 0, 0, 0};
            return acc +
                   select<W>(first_lane, F8{f, f, f, f, f, f, f, f}, F8{o, o, o, o, o, o, o, o});
        } else {
            acc += bits_to_float(float_to_bits(splat<W>(left[j])) & reinterpret_cast<U8>(left_in));
            acc +=
                bits_to_float(float_to_bits(splat<W>(right[j])) & reinterpret_cast<U8>(right_in));
            // The first lane's share chosen by a mask, not written into the
            // vector: without AVX that write would go through memory and stall.
            const I8 first_lane{-1, 0, 0, 0, 0, 0, 0, 0};
            return acc + select<W>(first_lane, splat<W>(first[j]), splat<W>(other[j]));
        }
    }
};

// One network, `run.frames` samples, every node through exactly the
// operations of Node::process and the network's routing, in their order.
//
// The nodes do not hear one another within a sample, so every stage runs
// across all eight lanes at once (an inactive lane computes on zeros and is
// never stored back). And a delay line's read does not need what was written
// in the last `delay - 2` samples, so the samples run in sub-blocks: all
// reads of a sub-block, then its filters, its waveshapers, and last the
// outputs with the writes they feed, one sample after the other. Each sample
// is fed (and its input written) right after the previous one's output, so
// a sub-block of one sample is exactly the order of Node::process; longer
// ones are only taken where the shortest delay leaves room for them.
template <bool W>
[[gnu::always_inline]] inline std::size_t run_network(FeedbackNetwork& net, NodeLanes& lanes,
                                                      const NetworkRun& run) {
    const std::size_t n = net.num_nodes < width ? net.num_nodes : width;
    if (n == 0) {
        for (std::size_t s = 0; s < run.frames; ++s)
            run.out_left[s] = run.out_right[s] = 0.0f;
        return run.frames;
    }
    if (run.frames == 0) return 0;

    Feed<W> feed;
    I8 active{};
    I8 soft_shaper{};
    I8 bypassed{};
    for (std::size_t k = 0; k < width; ++k) {
        active[k] = k < n ? -1 : 0;
        feed.left_in[k] = k < n && net.input_left[k] ? -1 : 0;
        feed.right_in[k] = k < n && net.input_right[k] ? -1 : 0;
        // A waveshaper that is on with the soft curve, or off: the two
        // cases computed for all lanes at once. plain_soft(1) holds for
        // exactly the first.
        soft_shaper[k] = lanes.drive[k].plain_soft(1.0f) ? -1 : 0;
        bypassed[k] = lanes.amount[k] < 0.001f ? -1 : 0;
    }
    for (std::size_t i = 0; i < width; ++i) {
        feed.gains[i] = load<F8>(net.matrix.gains[i].data());
        for (std::size_t k = 0; k < width; ++k)
            feed.not_own[i][k] = k == i ? 0u : ~0u;
    }
    feed.n = n;
    feed.inv_n = 1.0f / static_cast<float>(n);
    feed.n_float = static_cast<float>(n);
    feed.spread = run.exciter_spread;
    feed.prepare(net, run);

    const I8 length = load<I8>(lanes.length);
    // Where each node's taps are read: its line, or for a node that does
    // not run, four zeros (at index 0, as its reads are masked).
    alignas(16) static constexpr float no_taps[4] = {};
    const float* from_line[width];
    for (std::size_t k = 0; k < width; ++k)
        from_line[k] = k < n ? lanes.line[k] : no_taps;
    const F8 length_f = __builtin_convertvector(length, F8);
    // The longest delay a line takes, L - 4.
    const F8 longest = length_f - 4.0f;
    F8 delay = load<F8>(lanes.delay);
    const F8 amount = load<F8>(lanes.amount);
    const F8 output_gain = load<F8>(lanes.output_gain);
    const F8 mute_coef = load<F8>(lanes.mute_coef);
    const F8 mute_target = load<F8>(lanes.mute_target);
    const U8 sign_flip = load<U8>(lanes.sign_flip);
    const U8 low_pass = load<U8>(lanes.low_pass);
    const U8 high_pass = load<U8>(lanes.high_pass);
    const U8 band_pass = load<U8>(lanes.band_pass);
    const U8 band_reject = load<U8>(lanes.band_reject);
    const U8 filter_off = load<U8>(lanes.filter_off);
    const I8 off = reinterpret_cast<I8>(filter_off);
    Tuning tuning{load<F8>(lanes.cutoff), load<F8>(lanes.k), load<F8>(lanes.a1), load<F8>(lanes.a2),
                  load<F8>(lanes.a3)};
    const F8 sample_rate = load<F8>(lanes.sample_rate);
    const TuningInputs tuning_inputs{sample_rate, 0.49f * sample_rate,
                                     load<D8>(lanes.reciprocal_rate), load<F8>(lanes.resonance)};
    auto tune_at = [&](std::size_t s) __attribute__((always_inline)) {
        tuning = tune<W>(tuning, run.cutoffs + s * width, active, tuning_inputs);
    };
    // Whether the tangents of every cutoff of this run need no check.
    const bool covered = run.cutoffs != nullptr && tuning_inputs.covers_every_cutoff<W>();
    F8 ic1 = load<F8>(lanes.ic1);
    F8 ic2 = load<F8>(lanes.ic2);
    F8 mute_gain = load<F8>(lanes.mute_gain);
    // A slew that one step leaves where it is (bit for bit) stays there.
    const bool mute_settled = !any(ne<W>(
        reinterpret_cast<I8>(float_to_bits(mute_gain + (mute_target - mute_gain) * mute_coef)),
        reinterpret_cast<I8>(float_to_bits(mute_gain))));
    const F8 normalization = splat<W>(net.normalization);
    const F8 stop_above = splat<W>(run.stop_above);
    Pans pans;
    for (std::size_t k = 0; k < width; ++k) {
        const float left = net.pan_left[k];
        const float right = net.pan_right[k];
        pans.left[k] = F8{left, left, left, left, left, left, left, left};
        pans.right[k] = F8{right, right, right, right, right, right, right, right};
        pans.left4[k] = F4{left, left, left, left};
        pans.right4[k] = F4{right, right, right, right};
    }
    F8 last = load<F8>(lanes.last_output);
    // The reads run ahead of the writes within a sub-block, each with its
    // own position; the line's state is the reads'.
    I8 read_pos = load<I8>(lanes.write_pos);
    I8 origin = load<I8>(lanes.origin);
    I8 wrapped{};
    for (std::size_t k = 0; k < width; ++k)
        wrapped[k] = lanes.wrapped[k] ? -1 : 0;
    I8 write_pos = read_pos;
    I8 write_wrapped = wrapped;
    // Silence: how many quiet samples each line took in a row, and whether
    // it took anything but 0 since it was last cleared.
    I8 quiet = load<I8>(lanes.quiet);
    I8 dirty = load<I8>(lanes.dirty);
    const F8 floor = F8{} + FeedbackNetwork::silence_floor;
    const int32_t floor_bits = std::bit_cast<int32_t>(FeedbackNetwork::silence_floor);
    const I8 long_quiet = I8{} + NodeLanes::long_quiet;
    const U8 magnitude_mask = U8{} + 0x7fffffffu;
    const I8 other = active & ~(soft_shaper | bypassed);
    const bool any_other = any(other);

    // A line's delay at sample s as set_delay_samples takes it: into
    // [1, L - 4], NaN to 1; the inactive lanes keep theirs.
    auto delay_at = [&](std::size_t s, F8 current) __attribute__((always_inline)) {
        F8 d = load<F8>(run.delays + s * width);
        d = select<W>(ge<W>(d, splat(1.0f)), d, splat(1.0f));
        d = select<W>(gt<W>(d, longest), longest, d);
        return select<W>(active, d, current);
    };

    // What each node takes in is kept per sample and copied into its line
    // in one stretch per node before the next reads (no read of a sub-block
    // needs a sample written within it): `pending` samples from
    // `pending_from` on.
    F8* const fed_at = reinterpret_cast<F8*>(lanes.scratch) + 6 * NodeLanes::sub_block;
    std::size_t pending = 0;
    I8 pending_from = write_pos;
    auto flush = [&]() __attribute__((always_inline)) {
        if (pending == 0) return;
        const float* const tile = reinterpret_cast<const float*>(fed_at);
        std::size_t stored = 0;
        if constexpr (W) {
            // Eight samples at a time, as long as no line comes to its end:
            // the tile's eight vectors turned into one row of eight samples
            // per node, each stored at once; a last row of fewer where no
            // line ends within it. A node that does not run puts its rows
            // into the room the reads fill afterwards.
            float* row_at[width];
            std::size_t room = pending;
            for (std::size_t k = 0; k < width; ++k) {
                if (k < n) {
                    const auto from = static_cast<std::size_t>(pending_from[k]);
                    row_at[k] = lanes.line[k] + from;
                    room = std::min(room, static_cast<std::size_t>(length[k]) - from);
                } else {
                    row_at[k] = lanes.scratch + k * NodeLanes::sub_block;
                }
            }
            for (; stored + width <= room || (room == pending && stored < pending);
                 stored += width) {
                const std::size_t count = pending - stored;
                // A short tile filled up with copies of its last sample, which
                // are read but not stored.
                for (std::size_t j = pending; j < stored + width; ++j)
                    fed_at[j] = fed_at[pending - 1];
                const float* const t = tile + stored * width;
                // Samples i and i + 4 of nodes 0-3, then of nodes 4-7.
                const auto pair = [&](std::size_t i, std::size_t node)
                    __attribute__((always_inline)) {
                    return load_pair(t + i * width + node, t + (i + 4) * width + node);
                };
                const Rows4 low =
                    transpose_halves({pair(0, 0), pair(1, 0), pair(2, 0), pair(3, 0)});
                const Rows4 high =
                    transpose_halves({pair(0, 4), pair(1, 4), pair(2, 4), pair(3, 4)});
                const F8 rows[width] = {low.r0,  low.r1,  low.r2,  low.r3,
                                        high.r0, high.r1, high.r2, high.r3};
                if (count >= width) {
                    for (std::size_t k = 0; k < width; ++k)
                        store(row_at[k] + stored, rows[k]);
                } else {
                    for (std::size_t k = 0; k < width; ++k)
                        store_first(row_at[k] + stored, rows[k], count);
                }
            }
            // A short last row went in whole.
            stored = std::min(stored, pending);
        }
        // The rest one by one: where a line comes to its end, and all of it
        // without AVX2.
        for (std::size_t k = 0; k < n; ++k) {
            float* const line = lanes.line[k];
            const auto size = static_cast<std::size_t>(length[k]);
            const auto from = static_cast<std::size_t>(pending_from[k]);
            // Up to the end of the line, then on from its start.
            const std::size_t before_end = std::min(pending, size - from);
            const std::size_t restarted = pending - before_end;
            for (std::size_t j = stored; j < before_end; ++j)
                line[from + j] = tile[j * width + k];
            for (std::size_t j = std::max(stored, before_end); j < pending; ++j)
                line[j - before_end] = tile[j * width + k];
            // The mirror's copies of what was written among the first samples.
            for (std::size_t q = 0; q < InterpolatedDelay::mirrored; ++q) {
                if (q < restarted || (q >= from && q < from + before_end)) line[size + q] = line[q];
            }
        }
        pending = 0;
        pending_from = write_pos;
    };

    // A write keeps what it fed and marks what the silence check counts; the
    // positions, quiet counts and dirty marks of the writes since are
    // settled in one go: `unsettled` writes, the latest one of them not
    // below the floor in each lane (counted from 1; 0 if none), and the bits
    // of their magnitudes together (not 0 where any was not 0).
    std::size_t unsettled = 0;
    I8 count{};
    I8 latest_loud{};
    I8 nonzero{};
    auto write = [&](F8 fed) __attribute__((always_inline)) {
        fed_at[pending++] = fed;
        ++unsettled;
        // A magnitude's bits order as it does, NaN above all: a write is not
        // below the floor where they are not below the floor's, and not 0
        // where any is set.
        const I8 magnitude = reinterpret_cast<I8>(float_to_bits(fed) & magnitude_mask);
        // With AVX2 the count runs in a vector; without, it is spread from
        // the number where it is needed.
        if constexpr (W) {
            count += 1;
            const I8 loud_count = (magnitude > floor_bits - 1) & count;
            latest_loud = latest_loud > loud_count ? latest_loud : loud_count;
        } else {
            const I8 below = lt<W>(bits_to_float(float_to_bits(fed) & magnitude_mask), floor);
            latest_loud = (latest_loud & below) | (~below & splat(static_cast<int32_t>(unsettled)));
        }
        nonzero |= magnitude;
    };
    // Exactly what that many writes one by one leave.
    auto settle = [&]() __attribute__((always_inline)) {
        if (unsettled == 0) return;
        if constexpr (!W) count = splat(static_cast<int32_t>(unsettled));
        write_wrapped |= active & reaches_origin<W>(write_pos, origin, length, count);
        I8 next = write_pos + count;
        for (I8 past = active & ~lt<W>(next, length); any(past);
             past = active & ~lt<W>(next, length))
            next = select<W>(past, next - length, next);
        write_pos = select<W>(active, next, write_pos);
        // Quiet writes in a row: on from before where all were quiet,
        // counted from the latest loud one where there was one.
        const I8 counted = select<W>(lt<W>(quiet + count, long_quiet), quiet + count, long_quiet);
        const I8 after_loud = count - latest_loud;
        quiet = select<W>(active, select<W>(eq<W>(latest_loud, I8{}), counted, after_loud), quiet);
        dirty |= active & ne<W>(nonzero, I8{});
        unsettled = 0;
        count = I8{};
        latest_loud = I8{};
        nonzero = I8{};
    };

    std::size_t done = run.frames;
    // The state back into the lanes; the samples run.
    auto finish = [&]() __attribute__((always_inline)) {
        flush();
        store(lanes.cutoff, tuning.cutoff);
        store(lanes.k, tuning.k);
        store(lanes.a1, tuning.a1);
        store(lanes.a2, tuning.a2);
        store(lanes.a3, tuning.a3);
        store(lanes.ic1, ic1);
        store(lanes.ic2, ic2);
        store(lanes.mute_gain, mute_gain);
        store(lanes.last_output, last);
        // The writes end where the reads do, or, after a stop, where the
        // last sample left the lines.
        store(lanes.write_pos, write_pos);
        store(lanes.origin, origin);
        store(lanes.delay, delay);
        store(lanes.quiet, quiet);
        store(lanes.dirty, dirty);
        for (std::size_t k = 0; k < width; ++k)
            lanes.wrapped[k] = write_wrapped[k] != 0 ? 1 : 0;
        return done;
    };

    {
        alignas(32) float before[width];
        store(before, last);
        feed.sources_finite = !any(active & ~finite<W>(last));
        feed.take(run, 0, 1);
        write(feed(net, run, 0, 0, before));
        settle();
    }

    constexpr std::size_t most = NodeLanes::sub_block;
    F8* const ys = reinterpret_cast<F8*>(lanes.scratch);
    // The filters' states after each sample, for a run that stops early.
    F8* const ic1_after = ys + most;
    F8* const ic2_after = ic1_after + most;
    // The coefficients of each sample where the cutoffs move.
    F8* const a1_at = ic2_after + most;
    F8* const a2_at = a1_at + most;
    F8* const a3_at = a2_at + most;

    // The waveshapers of `y` into `to`: the soft curve (fast_tanh and its
    // mix) for all lanes at once, any other curve through its own
    // waveshaper. `Plain` where no active waveshaper is bypassed.
    auto shape = [&]<bool Plain>(const F8 y, F8& to) __attribute__((always_inline)) {
        const F8 gained = Drive::pre_gain(amount, y);
        const U8 sign = float_to_bits(gained) & ~magnitude_mask;
        const F8 magnitude = bits_to_float(float_to_bits(gained) & magnitude_mask);
        // What fast_tanh settles apart: beyond 10 the result is ±1, which
        // is the curve's own value at 10 (so the magnitude is clamped to
        // 10, NaN too); below 2^-12, and for NaN, the argument itself.
        const F8 curve =
            fast_math::tanh_of_magnitude_of<F8, U8>(lesser<W>(magnitude, splat(10.0f)));
        const F8 soft = select<W>(ge<W>(magnitude, splat(0x1p-12f)),
                                  bits_to_float(float_to_bits(curve) | sign), gained);
        F8 shaped = Drive::mix(amount, y, soft);
        if constexpr (!Plain) shaped = select<W>(bypassed, y, shaped);
        to = shaped;
        // The other curves lane by lane in memory, where the vectors need
        // not go unless there are any.
        if (any_other) {
            alignas(32) float in[width];
            store(in, y);
            float* const out = reinterpret_cast<float*>(&to);
            for (std::size_t k = 0; k < n; ++k) {
                if (other[k]) out[k] = lanes.drive[k].process(in[k]);
            }
        }
    };

    // The state-variable filters: every output formed, the mode's kept;
    // a filter that is off passes its input and keeps its state. The
    // waveshaper follows in the same pass: its work on one sample fills
    // the time the filter's next step waits for this one. `Plain` where no
    // active filter is off and no active waveshaper bypassed, which spares
    // their selections.
    const bool plain = !any(active & (off | bypassed));
    auto filter_and_shape = [&]<bool Plain>(std::size_t m) __attribute__((always_inline)) {
        for (std::size_t s = 0; s < m; ++s) {
            const bool moving = run.cutoffs != nullptr;
            const F8 a1 = moving ? a1_at[s] : tuning.a1;
            const F8 a2 = moving ? a2_at[s] : tuning.a2;
            const F8 a3 = moving ? a3_at[s] : tuning.a3;
            const F8 y = ys[s];
            const F8 w = y - ic2;
            const F8 bp = a1 * ic1 + a2 * w;
            const F8 lp = ic2 + a2 * ic1 + a3 * w;
            const F8 hp = y - tuning.k * bp - lp;
            U8 filtered = (float_to_bits(lp) & low_pass) | (float_to_bits(hp) & high_pass) |
                          (float_to_bits(bp) & band_pass) | (float_to_bits(hp + lp) & band_reject);
            if constexpr (Plain) {
                ic1 = 2.0f * bp - ic1;
                ic2 = 2.0f * lp - ic2;
            } else {
                ic1 = select<W>(off, ic1, 2.0f * bp - ic1);
                ic2 = select<W>(off, ic2, 2.0f * lp - ic2);
                filtered |= float_to_bits(y) & filter_off;
            }
            ic1_after[s] = ic1;
            ic2_after[s] = ic2;
            shape.template operator()<Plain>(bits_to_float(filtered), ys[s]);
        }
    };

    for (std::size_t start = 0; start < done;) {
        // The sub-block: as long as every delay it reads at leaves room.
        std::size_t m = run.frames - start < most ? run.frames - start : most;
        F8 shortest = select<W>(active, delay, longest);
        F8 farthest = delay;
        if (run.delays != nullptr) {
            for (std::size_t s = 0; s < m; ++s) {
                const F8 d = delay_at(start + s, shortest);
                shortest = select<W>(lt<W>(d, shortest), d, shortest);
                farthest = select<W>(gt<W>(d, farthest), d, farthest);
            }
        }
        float low = shortest[0];
        for (std::size_t k = 1; k < width; ++k)
            low = shortest[k] < low ? shortest[k] : low;
        const int32_t room = low >= 4.0f ? static_cast<int32_t>(low) - 3 : 1;
        if (static_cast<std::size_t>(room) < m) m = static_cast<std::size_t>(room);

        // A line that has come round since its reset, or has been written
        // well past its longest read of the sub-block since, has no tap
        // older than the reset in it.
        const F8 written = __builtin_convertvector(since_origin<W>(read_pos, origin, length), F8);
        const bool maybe_stale =
            low < 4.0f || any(active & ~(wrapped | ge<W>(written, farthest + 8.0f)));

        flush();
        // Reads: positions and taps as InterpolatedDelay finds them.
        const I8 read_from = read_pos;
        for (std::size_t s = 0; s < m; ++s) {
            if (run.delays != nullptr) delay = delay_at(start + s, delay);
            // With masks added rather than selections made: p is never -0,
            // so adding +0 leaves it as it is.
            F8 p = __builtin_convertvector(read_pos, F8) - delay;
            p += bits_to_float(float_to_bits(length_f) & lt<W>(p, F8{}));
            const I8 whole = __builtin_convertvector(p, I8);
            const F8 t = p - __builtin_convertvector(whole, F8);
            const I8 first = (whole - 1) + (length & eq<W>(whole, I8{}));
            I8 next = read_pos + 1;
            next = select<W>(eq<W>(next, length), I8{}, next);
            // The indexes go through memory: eight loads there are cheaper
            // than eight extractions, which would compete with the
            // transposition for its port.
            alignas(32) int32_t at[width];
            store(at, first & active);
#if QUORVIN_X86_64 && defined(__GNUC__)
            asm("" : "+m"(at));
#endif
            Taps8 taps = read_taps<W>(from_line, at);
            // Taps older than the last reset read as 0 (see InterpolatedDelay):
            // all four are newer where the first lies 3 or more before the
            // write position, counted from the origin.
            if (maybe_stale) {
                wrapped |= eq<W>(next, origin) & active;
                const I8 next_since = since_origin<W>(next, origin, length);
                const I8 stale =
                    active &
                    ~(wrapped | lt<W>(since_origin<W>(first, origin, length) + 3, next_since));
                if (any(stale)) {
                    // Tap by tap: those not written since the origin read as 0.
                    const auto fresh = [&](int32_t i, F8 y) __attribute__((always_inline)) {
                        I8 index = first + i;
                        index = select<W>(ge<W>(index, length), index - length, index);
                        const I8 old =
                            stale & ~lt<W>(since_origin<W>(index, origin, length), next_since);
                        return select<W>(old, F8{}, y);
                    };
                    taps = {fresh(0, taps.y0), fresh(1, taps.y1), fresh(2, taps.y2),
                            fresh(3, taps.y3)};
                }
            }
            // An inactive lane moves too: its reads are masked, and its
            // position is not kept.
            read_pos = next;
            ys[s] = InterpolatedDelay::interpolate(taps.y0, taps.y1, taps.y2, taps.y3, t);
        }
        // Elsewhere no read needs to know whether its line has come round,
        // so that is found once for the sub-block (shorter than any line).
        if (!maybe_stale)
            wrapped |= active &
                       reaches_origin<W>(read_from, origin, length, splat(static_cast<int32_t>(m)));

        // The moving cutoffs' coefficients, ahead of the filters: no sample's
        // depends on another's, so their long chains of arithmetic overlap
        // instead of holding up the filters' own. An inactive lane takes the
        // coefficients of whatever cutoff it is given, clamped: its filter
        // state never reaches its node, and only the active lanes' settings
        // are kept.
        if (run.cutoffs != nullptr) {
            const float* const frequencies = run.cutoffs + start * width;
            auto cutoff_at = [&](std::size_t s) __attribute__((always_inline)) {
                return tuning_inputs.clamped<W>(load<F8>(frequencies + s * width));
            };
            MultiModeFilter::CoefficientsOf<F8> c{};
            if (covered) {
                // In two passes (arguments, then tangents and coefficients),
                // each short enough from its loads to its stores that the
                // processor has many samples of it under way at once; their
                // three divisions are most of the time they take.
                F8* const x_at = a3_at;
                for (std::size_t s = 0; s < m; ++s)
                    x_at[s] = tuning_inputs.quotient(cutoff_at(s));
                for (std::size_t s = 0; s < m; ++s) {
                    c = MultiModeFilter::coefficients_of(fast_math::tan_of<F8, U8>(x_at[s]),
                                                         tuning_inputs.resonance);
                    a1_at[s] = c.a1;
                    a2_at[s] = c.a2;
                    a3_at[s] = c.a3;
                }
            } else {
                for (std::size_t s = 0; s < m; ++s) {
                    c = tuning_inputs.any_argument<W>(cutoff_at(s), active);
                    a1_at[s] = c.a1;
                    a2_at[s] = c.a2;
                    a3_at[s] = c.a3;
                }
            }
            tuning = {select<W>(active, cutoff_at(m - 1), tuning.cutoff),
                      select<W>(active, c.k, tuning.k), select<W>(active, c.a1, tuning.a1),
                      select<W>(active, c.a2, tuning.a2), select<W>(active, c.a3, tuning.a3)};
        }

        if (plain)
            filter_and_shape.template operator()<true>(m);
        else
            filter_and_shape.template operator()<false>(m);

        // Mute slew, gain, polarity and the pan; then the next sample's feed.
        // Eight samples at a time: first their outputs, then both pan sums
        // of the eight at once, the stop check on what they give, and then,
        // sample after sample, the silence check and the next sample's feed.
        bool ended = false;
        for (std::size_t g = 0; g < m && !ended; g += width) {
            const std::size_t count = m - g < width ? m - g : width;
            F8* const outs = ys + g;
            const F8 mute_before = mute_gain;
            for (std::size_t j = 0; j < count; ++j) {
                if (!mute_settled) mute_gain += (mute_target - mute_gain) * mute_coef;
                const F8 scaled = outs[j] * output_gain;
                outs[j] = mute_gain * bits_to_float(float_to_bits(scaled) ^ sign_flip);
            }
            // Past the sub-block's end (within the scratch) the sums take zeros.
            for (std::size_t j = count; j < width; ++j)
                outs[j] = F8{};
            const PanSums sums = pan_sums<W>(outs, pans, n, floor_bits);
            // An output that is not finite leaves its pan sum so too.
            feed.sources_finite = !any(~finite<W>(sums.left));
            const F8 out_left = normalization * sums.left;
            const F8 out_right = normalization * sums.right;
            const unsigned over =
                lane_bits(~(
                    le<W>(bits_to_float(float_to_bits(out_left) & magnitude_mask), stop_above) &
                    le<W>(bits_to_float(float_to_bits(out_right) & magnitude_mask), stop_above))) &
                ((1u << count) - 1u);
            // The run ends after the first sample over the limit.
            const std::size_t stop =
                over != 0 ? static_cast<std::size_t>(std::countr_zero(over)) : count;
            const std::size_t ran = stop < count ? stop + 1 : count;
            if (ran == width) {
                store(run.out_left + start + g, out_left);
                store(run.out_right + start + g, out_right);
            } else {
                for (std::size_t j = 0; j < ran; ++j) {
                    run.out_left[start + g + j] = out_left[j];
                    run.out_right[start + g + j] = out_right[j];
                }
            }
            // The mute slews as they were after sample j of these eight.
            const auto mute_after = [&](std::size_t j) __attribute__((always_inline)) {
                F8 gain = mute_before;
                for (std::size_t i = 0; i <= j && !mute_settled; ++i)
                    gain += (mute_target - gain) * mute_coef;
                return gain;
            };
            // Only where every active node's output is below the floor can
            // the silence be cleared.
            const unsigned quiet_outputs = ~lane_bits(sums.loud);
            const std::size_t fed_from = start + g + 1;
            if (fed_from < run.frames)
                feed.take(run, fed_from, std::min(count, run.frames - fed_from));
            for (std::size_t j = 0; j < ran; ++j) {
                const std::size_t s = g + j;
                const std::size_t at = start + s;
                const float* const out = reinterpret_cast<const float*>(outs + j);
                last = outs[j];
                // A run that stops after this sample still clears its silence.
                const bool stops = j == stop;
                if (stops) done = at + 1;
                // Silence: every active node quiet for longer than its read
                // reaches back, its filter and output below the floor, and
                // still something to clear. Cleared before the next sample,
                // which then reads again.
                if ((quiet_outputs >> j & 1u) != 0) settle();
                if ((quiet_outputs >> j & 1u) != 0 && !any(active & eq<W>(quiet, I8{}))) {
                    const F8 reach = (run.delays != nullptr ? delay_at(at, delay) : delay) + 4.0f;
                    const auto loud = [&](F8 x) __attribute__((always_inline)) {
                        return ~lt<W>(bits_to_float(float_to_bits(x) & magnitude_mask), floor);
                    };
                    const I8 sounding = le<W>(__builtin_convertvector(quiet, F8), reach) |
                                        loud(ic1_after[s]) | loud(ic2_after[s]) | loud(last);
                    if (!any(active & sounding) &&
                        !is_clean<W>(active, dirty, ic1_after[s], ic2_after[s], last)) {
                        ic1 = select<W>(active, F8{}, ic1_after[s]);
                        ic2 = select<W>(active, F8{}, ic2_after[s]);
                        last = select<W>(active, F8{}, last);
                        mute_gain = mute_after(j);
                        origin = select<W>(active, write_pos, origin);
                        write_wrapped = select<W>(active, I8{}, write_wrapped);
                        dirty = select<W>(active, I8{}, dirty);
                        quiet = select<W>(active, long_quiet, quiet);
                        if (run.delays != nullptr) delay = delay_at(at, delay);
                        if (run.cutoffs != nullptr) tune_at(at);
                        read_pos = select<W>(active, origin, read_pos);
                        wrapped = select<W>(active, I8{}, wrapped);
                        if (!stops && at + 1 < run.frames) {
                            alignas(32) float cleared[width];
                            store(cleared, last);
                            write(feed(net, run, at + 1, j, cleared));
                        }
                        m = s + 1;
                        ended = true;
                        break;
                    }
                }
                if (stops) {
                    // Stops here: everything a later sample of the sub-block
                    // moved goes back to where this one left it.
                    ic1 = ic1_after[s];
                    ic2 = ic2_after[s];
                    mute_gain = mute_after(j);
                    if (run.delays != nullptr) delay = delay_at(at, delay);
                    if (run.cutoffs != nullptr) tune_at(at);
                    ended = true;
                    break;
                }
                if (at + 1 < run.frames) write(feed(net, run, at + 1, j, out));
            }
            settle();
        }
        start += m;
    }

    return finish();
}

std::size_t run_baseline(FeedbackNetwork& network, NodeLanes& lanes, const NetworkRun& run) {
    return run_network<false>(network, lanes, run);
}

#if QUORVIN_X86_64 && defined(__GNUC__)
// The same code with 256-bit vectors. No fused multiply-add: the results
// stay those of the baseline bit for bit.
[[gnu::target("avx2")]] std::size_t run_avx2(FeedbackNetwork& network, NodeLanes& lanes,
                                             const NetworkRun& run) {
    return run_network<true>(network, lanes, run);
}

// Again 256-bit vectors, now with 32 of them and comparisons into mask
// registers, so that fewer values wait on the stack and a selection is one
// instruction. AVX-512 brings fused multiply-add along: the build keeps
// this file from contracting anything, so the results stay the baseline's.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=256")]] std::size_t
run_avx512(FeedbackNetwork& network, NodeLanes& lanes, const NetworkRun& run) {
    return run_network<true>(network, lanes, run);
}
#endif

} // namespace

bool cpu_runs(KernelIsa isa) {
#if QUORVIN_X86_64 && defined(__GNUC__)
    // GCC's checks include the operating system's saving of the registers.
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    static const bool avx512 = [] {
        __builtin_cpu_init();
        return avx2 && __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
               __builtin_cpu_supports("avx512bw") != 0;
    }();
    switch (isa) {
    case KernelIsa::Baseline:
        return true;
    case KernelIsa::Avx2:
        return avx2;
    case KernelIsa::Avx512:
        return avx512;
    }
    return false;
#else
    return isa == KernelIsa::Baseline;
#endif
}

NetworkKernel network_kernel(KernelIsa isa) {
#if QUORVIN_X86_64 && defined(__GNUC__)
    if (isa == KernelIsa::Avx512 && cpu_runs(KernelIsa::Avx512)) return run_avx512;
    if (isa != KernelIsa::Baseline && cpu_runs(KernelIsa::Avx2)) return run_avx2;
#endif
    (void)isa;
    return run_baseline;
}

NetworkKernel select_network_kernel() {
    return network_kernel(KernelIsa::Avx512);
}

} // namespace quorvin::dsp
