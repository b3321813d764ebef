#include "dsp/filter.h"

namespace quorvin::dsp {

void MultiModeFilter::set_resonance(float value) {
    resonance = clamp_or_low(value, 0.0f, 1.0f);
    update_coefficients();
}

void MultiModeFilter::set_sample_rate(float rate) {
    sample_rate = rate;
    cutoff = clamp_cutoff(cutoff, rate);
    update_coefficients();
}

} // namespace quorvin::dsp
