/*
 * Sizes the delay buffer, raising or cutting each request to the range [min_capacity,
 * max_capacity].
 */
#include "dsp/delay.h"

#include <algorithm>

namespace quorvin::dsp {

InterpolatedDelay::InterpolatedDelay(std::size_t max_delay_samples)
    : buffer(std::clamp(max_delay_samples, min_capacity, max_capacity), mirrored) {}

} // namespace quorvin::dsp
