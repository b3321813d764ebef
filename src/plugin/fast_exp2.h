#pragma once

#include <bit>
#include <cstdint>

namespace quorvin {

// Cheap power of two for per-sample modulation: a cubic for the fraction times an exact power
// of two for the whole part. The fraction keeps the sign of x, so negative arguments are a
// little less accurate (0.4916 instead of 0.5 at -0.9999), which modulation never notices.
// Callers keep x within [-126, 127] (the modulation paths use at most +-4); a value that is
// not a number is the caller's to avoid.
inline float fast_exp2(float x) noexcept {
    const int32_t whole = static_cast<int32_t>(x); // toward zero
    const float fraction = x - static_cast<float>(whole);
    const float p =
        1.0f + fraction * (0.6931472f + fraction * (0.2402265f + fraction * 0.0554959f));
    const float scale = std::bit_cast<float>(static_cast<uint32_t>(whole + 127) << 23);
    return p * scale;
}

} // namespace quorvin
