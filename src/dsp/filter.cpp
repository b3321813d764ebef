#include "dsp/filter.h"

#include <cmath>
#include <numbers>

namespace quorvin::dsp {

namespace {

float clamp_cutoff(float frequency, float rate) {
    const float low = frequency >= 20.0f ? frequency : 20.0f;
    const float high = 0.49f * rate;
    return low <= high ? low : high;
}

} // namespace

void MultiModeFilter::set_cutoff(float frequency) {
    cutoff = clamp_cutoff(frequency, sample_rate);
    update_coefficients();
}

void MultiModeFilter::set_resonance(float value) {
    resonance = clamp_or_low(value, 0.0f, 1.0f);
    update_coefficients();
}

void MultiModeFilter::set_sample_rate(float rate) {
    sample_rate = rate;
    cutoff = clamp_cutoff(cutoff, rate);
    update_coefficients();
}

void MultiModeFilter::update_coefficients() {
    float g = std::tan(std::numbers::pi_v<float> * cutoff / sample_rate);
    // Only a rate that is not positive gets here; it freezes the filter
    // instead of filling its coefficients with NaN.
    if (!(g >= 0.0f && g <= 3.4028235e38f)) g = 0.0f;
    k = 2.0f - 1.9f * resonance;
    a1 = 1.0f / ((k + g) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;
}

} // namespace quorvin::dsp
