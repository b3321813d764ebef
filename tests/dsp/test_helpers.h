#pragma once

#include "dsp/delay.h"

#include <cstddef>

namespace quorvin::dsp::testing {

// The sample most recently written into a delay line: what its owner fed it.
inline float last_written(const InterpolatedDelay& delay) {
    const std::size_t length = delay.buffer.size();
    return delay.buffer[(delay.write_pos + length - 1) % length];
}

} // namespace quorvin::dsp::testing
