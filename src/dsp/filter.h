#pragma once

#include "dsp/fast_tanh_tan.h"
#include "dsp/interfaces.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace quorvin::dsp {

// Topology-preserving state-variable filter with four outputs and a bypass.
struct MultiModeFilter {
    enum Mode : uint8_t { LowPass = 0, HighPass = 1, BandPass = 2, BandReject = 3, Off = 4 };

    float cutoff = 1000.0f; // hertz, within [20, 0.49 × sample_rate]
    float resonance = 0.0f; // 0 to 1
    float sample_rate = 44100.0f;
    // 1000 Hz at 44,100 Hz, resonance 0.
    float a1 = 0.8712248f;
    float a2 = 0.06216945f;
    float a3 = 0.00443633f;
    float k = 2.0f; // damping, 2 - 1.9 × resonance
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    uint8_t mode = LowPass;

    // Clamped to [20, 0.49 × sample_rate]. Below a rate of 40.8163 Hz that
    // range is empty and the upper bound wins, keeping the filter stable.
    // Inline: the owner may move the cutoff every sample.
    void set_cutoff(float frequency) {
        cutoff = clamp_cutoff(frequency, sample_rate);
        update_coefficients();
    }
    // set_cutoff on several filters, with exactly the results of calling it on
    // each in turn. The owner moving every node's cutoff each sample uses it:
    // the arithmetic runs across a batch of filters so that it vectorises.
    static void set_cutoffs(MultiModeFilter* const* filters, const float* frequencies,
                            std::size_t count) {
        constexpr std::size_t batch = 8;
        for (std::size_t start = 0; start < count; start += batch) {
            const std::size_t m = count - start < batch ? count - start : batch;
            MultiModeFilter* const* group = filters + start;
            float cutoffs[batch] = {};
            double reciprocal_rates[batch] = {};
            float resonances[batch] = {};
            for (std::size_t i = 0; i < m; ++i) {
                MultiModeFilter& f = *group[i];
                f.cutoff = clamp_cutoff(frequencies[start + i], f.sample_rate);
                cutoffs[i] = f.cutoff;
                reciprocal_rates[i] = f.reciprocal_rate();
                resonances[i] = f.resonance;
            }
            CoefficientBatch c;
            batch_coefficients(cutoffs, reciprocal_rates, resonances, m, c);
            for (std::size_t i = 0; i < m; ++i)
                group[i]->take_coefficients(cutoffs[i], {c.k[i], c.a1[i], c.a2[i], c.a3[i]});
        }
    }

    // The coefficients of up to eight filters from their clamped cutoffs,
    // the reciprocals of their sample rates (1.0 / rate in double) and their
    // resonances: exactly what set_cutoff stores, computed side by side.
    struct CoefficientBatch {
        float k[8], a1[8], a2[8], a3[8];
    };
    [[gnu::always_inline]] static void batch_coefficients(const float* cutoffs,
                                                          const double* reciprocal_rates,
                                                          const float* resonances, std::size_t m,
                                                          CoefficientBatch& out) {
        constexpr std::size_t batch = 8;
        float x[batch] = {};
        for (std::size_t i = 0; i < m; ++i)
            x[i] = tangent_argument(cutoffs[i], reciprocal_rates[i]);
        float g[batch];
        for (std::size_t i = 0; i < batch; ++i)
            g[i] = fast_math::tan_of<float, uint32_t>(x[i]);
        for (std::size_t i = 0; i < m; ++i) {
            if (!fast_tan_covers(x[i])) g[i] = std::tan(x[i]);
        }
        // Over m, not the whole batch: a loop of a count known only at run
        // time is vectorised as a loop rather than unrolled into pieces.
        for (std::size_t i = 0; i < m; ++i) {
            const Coefficients c = coefficients(g[i], resonances[i]);
            out.k[i] = c.k;
            out.a1[i] = c.a1;
            out.a2[i] = c.a2;
            out.a3[i] = c.a3;
        }
    }

    // The coefficients from a tangent g already within [0, max] and the
    // resonance; for floats or vectors of floats.
    template <class T>
    struct CoefficientsOf {
        T k, a1, a2, a3;
    };
    template <class T>
    [[gnu::always_inline]] static CoefficientsOf<T> coefficients_of(T g, T resonance) {
        const T k = 2.0f - 1.9f * resonance;
        const T a1 = 1.0f / ((k + g) * g + 1.0f);
        const T a2 = a1 * g;
        return {k, a1, a2, a2 * g};
    }

    static float clamp_cutoff(float frequency, float rate) {
        const float low = frequency >= 20.0f ? frequency : 20.0f;
        const float high = 0.49f * rate;
        return low <= high ? low : high;
    }

    // pi × cutoff / sample_rate, each step rounded to float. The quotient
    // through a stored double reciprocal is the correctly rounded float
    // quotient: a quotient of two floats lies at least 2^-50 (relative) from
    // every rounding midpoint of a float, and the double product is off by at
    // most about 2^-52. One division less each time the cutoff moves.
    static float tangent_argument(float cutoff, double reciprocal_rate) {
        const float omega = std::numbers::pi_v<float> * cutoff;
        return static_cast<float>(static_cast<double>(omega) * reciprocal_rate);
    }

    // 1 / sample_rate in double, as the cutoff's moves use it; worked out
    // again only when the rate has changed.
    double reciprocal_rate() {
        if (!(reciprocal_rate_for_ == sample_rate)) {
            reciprocal_rate_ = 1.0 / static_cast<double>(sample_rate);
            reciprocal_rate_for_ = sample_rate;
        }
        return reciprocal_rate_;
    }

    // The coefficients of a moved cutoff (clamped), worked out elsewhere
    // exactly as set_cutoff would: stored, with what they were worked out
    // from, so that a later set_cutoff back to the old cutoff recomputes them.
    struct Coefficients {
        float k, a1, a2, a3;
    };
    void take_coefficients(float moved_cutoff, const Coefficients& c) {
        cutoff = moved_cutoff;
        k = c.k;
        a1 = c.a1;
        a2 = c.a2;
        a3 = c.a3;
        tuned_cutoff_ = cutoff;
        tuned_resonance_ = resonance;
        tuned_rate_ = sample_rate;
    }

    // Clamped to [0, 1]. Inline: the owner copies it in every block.
    void set_resonance(float value) {
        resonance = clamp_or_low(value, 0.0f, 1.0f);
        update_coefficients();
    }
    // Re-clamps the stored cutoff; the integrator states stay.
    void set_sample_rate(float rate);

    float process(float x) {
        // Off (and any unknown mode) passes the input and leaves the states alone.
        if (mode >= Off) return x;
        const float w = x - ic2eq;
        const float bp = a1 * ic1eq + a2 * w;
        const float lp = ic2eq + a2 * ic1eq + a3 * w;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        const float hp = x - k * bp - lp;
        switch (mode) {
        case HighPass:
            return hp;
        case BandPass:
            return bp;
        case BandReject:
            return hp + lp;
        default:
            return lp;
        }
    }

private:
    // From the tangent g and the resonance.
    static Coefficients coefficients(float g, float resonance) {
        // Only a rate that is not positive gives a g outside [0, max]; it
        // freezes the filter instead of filling its coefficients with NaN.
        // Both comparisons always run (& rather than &&), so a batch of these
        // stays free of branches and vectorises.
        if (!((g >= 0.0f) & (g <= 3.4028235e38f))) g = 0.0f;
        const auto c = coefficients_of(g, resonance);
        return {c.k, c.a1, c.a2, c.a3};
    }

    // pi × cutoff / sample_rate through the stored reciprocal.
    float tangent_argument() { return tangent_argument(cutoff, reciprocal_rate()); }

    // The coefficients are a function of cutoff, resonance and rate alone,
    // so the tangent is taken only when one of them has moved since the last
    // time: the owner copies its settings in every block.
    void update_coefficients() {
        if (cutoff == tuned_cutoff_ && resonance == tuned_resonance_ && sample_rate == tuned_rate_)
            return;
        take_coefficients(cutoff, coefficients(fast_tan(tangent_argument()), resonance));
    }

    float reciprocal_rate_for_ = 44100.0f;
    double reciprocal_rate_ = 1.0 / 44100.0;
    // What the coefficients were last computed from (the defaults' values).
    float tuned_cutoff_ = 1000.0f;
    float tuned_resonance_ = 0.0f;
    float tuned_rate_ = 44100.0f;
};

static_assert(Process<MultiModeFilter>);
static_assert(SampleRateDependent<MultiModeFilter>);

} // namespace quorvin::dsp
