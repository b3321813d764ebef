#include "synth/impulse.h"

#include "synth/sine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellmor::synth {

float FilteredImpulse::process() {
    if (!active) return 0.0f;

    // Recomputed every sample so that frequency changes take effect at once.
    float f = 2.0f * precise_sin(std::numbers::pi_v<float> * frequency / sample_rate);
    const float q = 1.0f - 0.99f * resonance;
    // This filter is stable only while f² + 2fq < 4. Up to f = 1 that always
    // holds; above it (high frequencies with little resonance, e.g. 10 kHz at
    // 44.1 kHz) the ping would grow without bound, so f stops just short of
    // the limit and the ping decays instead.
    if (f > 1.0f) f = std::min(f, 0.99f * (std::sqrt(q * q + 4.0f) - q));

    float x = 0.0f;
    if (pending) {
        pending = false;
        // Higher resonance rings quieter, so its impulse is made louder.
        x = 9.0f * resonance + 1.0f;
    }

    low += f * band;
    high = x - low - q * band;
    band += f * high;
    position += 1;

    float out;
    switch (mode) {
    case 0:
        out = low;
        break;
    case 2:
        out = high;
        break;
    default:
        out = band;
        break;
    }

    if (position > 100 && low * low + band * band + high * high < threshold) active = false;
    if (position >= max_length) active = false;
    return out;
}

} // namespace pellmor::synth
