#pragma once

// Independent copies of the generators' random steps and envelope, written
// from the rules rather than taken from the kit, so that a test compares the
// generator with what the rules say.

#include <cmath>
#include <cstdint>

namespace pellmor::synth::testing {

// x ← x ^ (x << 13); x ← x ^ (x >> 17); x ← x ^ (x << 5); u = float(x) × 2^-32.
struct Xorshift {
    uint32_t x;
    float uniform() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<float>(x) / 4294967296.0f;
    }
    float bipolar() { return 2.0f * uniform() - 1.0f; }
    // The trigger's stir: x × 1103515245 + 12345.
    void stir() { x = x * 1103515245u + 12345u; }
};

inline double sine_of_cycles(double phase) {
    return std::sin(2.0 * 3.14159265358979323846 * phase);
}

// exp(-t (8 - 6 decay)) with t = position / length in float, as the rules give it.
inline double main_envelope(uint64_t position, uint64_t length, float decay) {
    const float t = static_cast<float>(position) / static_cast<float>(length);
    return std::exp(-static_cast<double>(t) * (8.0 - 6.0 * decay));
}

inline float normalised_time(uint64_t position, uint64_t length) {
    return static_cast<float>(position) / static_cast<float>(length);
}

} // namespace pellmor::synth::testing
