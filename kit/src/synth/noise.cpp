/*
 * Produces a noise burst. Trigger arms it, and each process call draws white noise from the LCG
 * seed, colours it and multiplies it by an envelope over the normalised position until `length`
 * samples are out. Both setters recompute `length` from duration and rate.
 */
#include "synth/noise.h"

#include "synth/count.h"
#include "synth/exp.h"

#include <algorithm>
#include <cmath>

namespace pellmor::synth {

NoiseBurst::NoiseBurst(float rate) : length(rounded_count(0.05f * rate)), sample_rate(rate) {}

void NoiseBurst::set_duration(float ms) {
    // A value that is not a number falls to the shortest burst.
    duration_ms = clamp_or_low(ms, 1.0f, 500.0f);
    length = rounded_count(duration_ms * 0.001f * sample_rate);
}

void NoiseBurst::set_sample_rate(float rate) {
    sample_rate = rate;
    length = rounded_count(duration_ms * 0.001f * rate);
}

float NoiseBurst::process() {
    if (!active) return 0.0f;
    // A length of 0, which a rate that is not positive gives, ends the burst on the first call.
    // Past this check the division below never sees 0.
    if (position >= length) {
        active = false;
        return 0.0f;
    }

    const float white = next_random();
    float noise = white;
    switch (color) {
    case 1: // pink: slower rows refreshed every 2 and every 4 samples
        pink_1 = white;
        if (position % 2 == 0) pink_2 = next_random();
        if (position % 4 == 0) pink_3 = next_random();
        // White noise counts twice, so it makes up half the mix and each held row a quarter.
        noise = (pink_2 + white + pink_3 + white) * 0.25f;
        break;
    case 2: // brown: leaky integrator of white noise
        brown = brown * 0.99f + white * 0.1f;
        noise = std::clamp(brown, -1.0f, 1.0f);
        break;
    default:
        break;
    }

    const float t = static_cast<float>(position) / static_cast<float>(length);
    float envelope;
    if (linear) {
        // The linear envelope reaches 0 at t = decay, floored at 0.1, so decay 0.5 is silent from
        // halfway.
        envelope = std::max(0.0f, 1.0f - t / std::max(decay, 0.1f));
    } else {
        // The exponential rate runs from 8 at decay 0.1 down to 8 - 7.2222223 × 0.9 = 1.5 at decay
        // 1.
        envelope = precise_exp(-t * (8.0f - 7.2222223f * (decay - 0.1f)));
    }
    position += 1;
    return noise * envelope;
}

} // namespace pellmor::synth
