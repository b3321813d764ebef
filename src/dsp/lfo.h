#pragma once

#include "synth/sine.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace quorvin::dsp {

// Free-running low-frequency oscillator. The owner writes `frequency` and
// `shape` once per block and `sample_rate` at initialise, and sets `phase`
// and `held_value` to 0 at initialise and reset; the seed carries on.
struct Lfo {
    enum Shape : uint8_t { Sine = 0, Triangle = 1, Sawtooth = 2, Square = 3, SampleAndHold = 4 };

    float phase = 0.0f;     // 0 <= phase < 1
    float frequency = 1.0f; // hertz, [0.01, 50] (the owner clamps it)
    float sample_rate = 44100.0f;
    float held_value = 0.0f; // -1 to 1
    uint32_t seed = 12345;   // xorshift state of the sample-and-hold
    uint8_t shape = Sine;

    // The value at the current phase, then the phase advance.
    float process() {
        const float p = phase;
        float value;
        switch (shape) {
        case Triangle:
            if (p < 0.25f) {
                value = 4.0f * p;
            } else if (p < 0.75f) {
                value = 1.0f - 4.0f * (p - 0.25f);
            } else {
                value = 4.0f * (p - 0.75f) - 1.0f;
            }
            break;
        case Sawtooth:
            value = 2.0f * p - 1.0f;
            break;
        case Square:
            value = p < 0.5f ? 1.0f : -1.0f;
            break;
        case SampleAndHold:
            value = held_value;
            break;
        default:
            value = pellmor::synth::precise_sin(2.0f * std::numbers::pi_v<float> * p);
            break;
        }

        advance();
        return value;
    }

    // The phase advance alone: what `process` does after taking the value.
    void advance() {
        const float p = phase;
        // fmod(q, 1) without the library call where it is a plain
        // subtraction: for q in [1, 2) q - 1 is exact, so the result is the same.
        float q = p + frequency / sample_rate;
        if (q >= 1.0f && q < 2.0f) {
            q -= 1.0f;
        } else if (!(q >= 0.0f && q < 1.0f)) {
            q = std::fmod(q, 1.0f);
        }
        if (q < 0.0f) q += 1.0f;
        phase = q;

        // A new held value one sample after each wrap.
        if (shape == SampleAndHold && p > q) {
            uint32_t x = seed;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            seed = x;
            held_value = static_cast<float>(x) * 0x1p-32f * 2.0f - 1.0f;
        }
    }
};

} // namespace quorvin::dsp
