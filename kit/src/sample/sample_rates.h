#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellmor::sample {

// Rates a sample may have or be converted to. Outside them a header is taken as damaged: a rate
// of 0 would divide by zero, and a tiny or huge one makes the resampler's blocks absurd.
inline constexpr uint32_t MIN_SAMPLE_RATE = 1'000;
inline constexpr uint32_t MAX_SAMPLE_RATE = 768'000;

// Why `rate` cannot be used, or nothing when it can.
inline std::optional<std::string> sample_rate_problem(uint32_t rate) {
    if (rate >= MIN_SAMPLE_RATE && rate <= MAX_SAMPLE_RATE) return std::nullopt;
    return "sample rate " + std::to_string(rate) + " Hz is outside " +
           std::to_string(MIN_SAMPLE_RATE) + " to " + std::to_string(MAX_SAMPLE_RATE) + " Hz";
}

} // namespace pellmor::sample
