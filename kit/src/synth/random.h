#pragma once

#include <cstdint>

namespace pellmor::synth {

// The kit's two random steps. Each generator keeps its own 32-bit state and
// draws from it in a fixed order, so a seed replays the same sound.

// Xorshift (13, 17, 5): the new state, which is also stored.
inline uint32_t xorshift_step(uint32_t& state) {
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

// A state read as a float in [0, 1]: the conversion rounds to nearest, so the
// largest states reach 1.0 itself.
inline float unit_from(uint32_t x) {
    return static_cast<float>(x) * 0x1p-32f;
}

// One xorshift step as a uniform value in [0, 1].
inline float next_uniform(uint32_t& state) {
    return unit_from(xorshift_step(state));
}

// One xorshift step as a bipolar value in [-1, 1].
inline float next_bipolar(uint32_t& state) {
    return 2.0f * next_uniform(state) - 1.0f;
}

// Linear congruential step (wrapping at 32 bits): stirs a seed on a trigger.
inline uint32_t lcg_step(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return state;
}

// A state read as signed and scaled to [-1, 1).
inline float signed_unit_from(uint32_t x) {
    return static_cast<float>(static_cast<int32_t>(x)) * 0x1p-31f;
}

} // namespace pellmor::synth
