#include "dsp/delay.h"

#include <algorithm>

namespace quorvin::dsp {

InterpolatedDelay::InterpolatedDelay(std::size_t max_delay_samples)
    : buffer(std::clamp(max_delay_samples, min_capacity, max_capacity), mirrored) {}

void InterpolatedDelay::set_delay_samples(float samples) {
    delay_samples = clamp_or_low(samples, 1.0f, static_cast<float>(buffer.size() - 4));
}

} // namespace quorvin::dsp
