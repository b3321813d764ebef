#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellmor::sample {

// The longest sample the loader builds, in seconds at the sample's own rate. Ten minutes holds
// any one-shot or loop; without a limit a small file that declares a low rate (1 MB of 8-bit
// samples at 1 kHz) converts to gigabytes, and a huge file is read whole.
inline constexpr uint32_t MAX_SAMPLE_MINUTES = 10;

inline uint64_t max_sample_length(uint32_t rate) {
    return uint64_t{MAX_SAMPLE_MINUTES} * 60 * rate;
}

// The samples `count` samples at `from` make at `to`: the ratio to / from in double times the
// count, truncated. Saturates where that leaves the 64-bit range (a rate of 0 included).
inline uint64_t converted_length(uint64_t count, uint32_t from, uint32_t to) {
    const double ratio = static_cast<double>(to) / static_cast<double>(from);
    const double exact = ratio * static_cast<double>(count);
    if (!(exact < 18446744073709551616.0)) return UINT64_MAX; // 2^64, and not-a-number
    return exact > 0.0 ? static_cast<uint64_t>(exact) : 0;
}

// Why a sample of `length` samples at `rate` is too long, or nothing when it is not.
inline std::optional<std::string> sample_length_problem(uint64_t length, uint32_t rate) {
    const uint64_t limit = max_sample_length(rate);
    if (length <= limit) return std::nullopt;
    return "sample of " + std::to_string(length) + " samples at " + std::to_string(rate) +
           " Hz is longer than the limit of " + std::to_string(MAX_SAMPLE_MINUTES) + " minutes (" +
           std::to_string(limit) + " samples)";
}

} // namespace pellmor::sample
