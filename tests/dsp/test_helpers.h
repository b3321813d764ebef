#pragma once

#include "dsp/delay.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quorvin::dsp::testing {

// The sample most recently written into a delay line: what its owner fed it.
inline float last_written(const InterpolatedDelay& delay) {
    const std::size_t length = delay.buffer.size();
    return delay.buffer[(delay.write_pos + length - 1) % length];
}

// Distance of two floats in units in the last place, across zero as well.
inline int64_t ulps_apart(float a, float b) {
    auto ordered = [](float x) {
        int32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits < 0 ? std::numeric_limits<int32_t>::min() - bits : bits;
    };
    return std::llabs(static_cast<int64_t>(ordered(a)) - ordered(b));
}

// The largest distance, in units in the last place, between `approximation`
// and the true value rounded to float (`exact`, computed in double) over
// every float from `low` to `high`.
template <class Approximation, class Exact>
int64_t worst_ulps_over(float low, float high, Approximation approximation, Exact exact) {
    int64_t worst = 0;
    for (float x = low; x <= high; x = std::nextafter(x, high + 1.0f)) {
        const float rounded = static_cast<float>(exact(static_cast<double>(x)));
        const int64_t apart = ulps_apart(approximation(x), rounded);
        worst = apart > worst ? apart : worst;
    }
    return worst;
}

} // namespace quorvin::dsp::testing
