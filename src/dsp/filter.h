#pragma once

#include "dsp/interfaces.h"

#include <cstdint>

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
    void set_cutoff(float frequency);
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
    void update_coefficients();
};

static_assert(Process<MultiModeFilter>);
static_assert(SampleRateDependent<MultiModeFilter>);

} // namespace quorvin::dsp
