/*
 * Stores the new rate, re-clamps the cutoff to it, then retunes.
 */
#include "dsp/filter.h"

namespace quorvin::dsp {

void MultiModeFilter::set_sample_rate(float rate) {
    sample_rate = rate;
    cutoff = clamp_cutoff(cutoff, rate);
    update_coefficients();
}

} // namespace quorvin::dsp
