#pragma once

#include "synth/random.h"
#include "synth/traits.h"

#include <cstdint>

namespace pellmor::synth {

// A short burst of white, pink or brown noise under a decaying envelope.
struct NoiseBurst {
    uint64_t position = 0; // samples produced since the trigger
    uint64_t length = 0;   // burst length in samples
    float sample_rate = 44100.0f;
    float duration_ms = 50.0f; // 1 to 500
    float decay = 0.5f;        // envelope shape, 0.1 to 1 (larger is slower)
    float pink_1 = 0.0f;       // the three held rows of the pink generator
    float pink_2 = 0.0f;
    float pink_3 = 0.0f;
    float brown = 0.0f; // integrator of the brown noise, never clamped itself
    uint32_t seed = 12345;
    uint8_t color = 0; // 0 white, 1 pink, 2 brown
    bool linear = false;
    bool active = false;

    explicit NoiseBurst(float sample_rate);

    // Clamped to [1, 500] ms.
    void set_duration(float ms);
    void set_sample_rate(float sample_rate);

    // The seed carries on from burst to burst, so no two bursts are alike.
    void trigger() {
        active = true;
        position = 0;
        clear_rows();
    }

    void reset() {
        active = false;
        position = 0;
        clear_rows();
    }

    float process();

private:
    void clear_rows() {
        pink_1 = 0.0f;
        pink_2 = 0.0f;
        pink_3 = 0.0f;
        brown = 0.0f;
    }

    // Linear congruential step; the result is read as signed and scaled to [-1, 1).
    float next_random() { return signed_unit_from(lcg_step(seed)); }
};

static_assert(Synth<NoiseBurst>);

} // namespace pellmor::synth
