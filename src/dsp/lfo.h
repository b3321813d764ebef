#pragma once

#include "synth/sine.h"

#include <bit>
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

    // `count` phase advances at once, leaving exactly the state `count` calls
    // of advance() leave: for an instance that sits idle, whose LFO moves on
    // without its values being used.
    void advance(uint32_t count) {
        while (count > 0) {
            const uint32_t glided = glide(count);
            if (glided == 0) {
                advance();
                --count;
            } else {
                count -= glided;
            }
        }
    }

private:
    // Takes up to `most` advances in one go while the phase neither wraps nor
    // leaves its binade [2^e, 2^(e+1)); returns how many (0 where that is not
    // at least two). There every float is a whole multiple of the binade's
    // ulp u, so each step adds increment / u rounded to a whole number of
    // ulps, which is the same for every step, except on a tie, where the
    // even result wins. That one depends on the parity of phase / u, and one
    // step within the binade settles it for good: the steps from the first
    // step's end on are all equal. On the bits of positive floats within a
    // binade, adding k ulps adds k.
    uint32_t glide(uint32_t most) {
        const float increment = frequency / sample_rate;
        const float p0 = phase;
        if (most < 2 || !(p0 >= 0x1p-126f && p0 < 1.0f) || !(increment >= 0.0f)) return 0;
        const uint32_t top = (std::bit_cast<uint32_t>(p0) & 0x7f800000u) + 0x00800000u;
        // Two steps as advance() takes them, both staying below the top (so
        // below 1: no wrap, and no new held value).
        const float p1 = p0 + increment;
        const float p2 = p1 + increment;
        if (!(std::bit_cast<uint32_t>(p2) < top)) return 0;
        const uint32_t at = std::bit_cast<uint32_t>(p2);
        const uint32_t step = at - std::bit_cast<uint32_t>(p1);
        // A step that rounds to nothing leaves the phase where it is.
        uint32_t more = most - 2;
        if (step != 0 && more > (top - 1 - at) / step) more = (top - 1 - at) / step;
        phase = std::bit_cast<float>(at + more * step);
        return more + 2;
    }
};

} // namespace quorvin::dsp
