#pragma once

#include <cmath>

namespace pellmor::synth {

// 2π as the float every oscillator in the kit multiplies by.
inline constexpr float two_pi = 6.2831855f;

// Brings a phase in cycles back into [0, 1) after an advance; true when it
// wrapped. The usual case, one step past 1, subtracts 1 exactly; a step of a
// whole cycle or more (a frequency above the sample rate) or a negative one
// wraps fully, so the phase never drifts without bound; NaN restarts at 0.
inline bool wrap_cycles(float& phase) {
    if (phase >= 0.0f && phase < 1.0f) return false;
    if (phase >= 1.0f) phase -= 1.0f;
    if (!(phase >= 0.0f && phase < 1.0f)) {
        phase -= std::floor(phase);
        if (!(phase >= 0.0f && phase < 1.0f)) phase = 0.0f; // NaN, or rounded up to 1
    }
    return true;
}

// The same for a phase in radians that wraps only once it is strictly above
// 2π, as the FM operators do.
inline void wrap_radians(float& phase) {
    if (phase > two_pi) phase -= two_pi;
    if (!(phase >= 0.0f && phase <= two_pi)) {
        phase -= two_pi * std::floor(phase / two_pi);
        if (!(phase >= 0.0f && phase <= two_pi)) phase = 0.0f;
    }
}

} // namespace pellmor::synth
