#pragma once

#include "dsp/interfaces.h"
#include "dsp/tan.h"

#include <cmath>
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
    // Clamped to [0, 1].
    void set_resonance(float value);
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
    static float clamp_cutoff(float frequency, float rate) {
        const float low = frequency >= 20.0f ? frequency : 20.0f;
        const float high = 0.49f * rate;
        return low <= high ? low : high;
    }

    void update_coefficients() {
        float g = precise_tan(std::numbers::pi_v<float> * cutoff / sample_rate);
        // Only a rate that is not positive gets here; it freezes the filter
        // instead of filling its coefficients with NaN.
        if (!(g >= 0.0f && g <= 3.4028235e38f)) g = 0.0f;
        k = 2.0f - 1.9f * resonance;
        a1 = 1.0f / ((k + g) * g + 1.0f);
        a2 = a1 * g;
        a3 = a2 * g;
    }
};

static_assert(Process<MultiModeFilter>);
static_assert(SampleRateDependent<MultiModeFilter>);

} // namespace quorvin::dsp
