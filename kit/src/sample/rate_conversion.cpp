#include "sample/rate_conversion.h"

#include "sample/sample_length.h"
#include "sample/sample_rates.h"

#include <algorithm>
#include <new>
#include <utility>

namespace pellmor::sample {

namespace {

constexpr std::size_t CHUNK = 1024;
constexpr std::size_t SUB_CHUNKS = 2;

} // namespace

LoadResult<RateConversion> RateConversion::start(std::size_t length, uint32_t from, uint32_t to) {
    const uint64_t expected = converted_length(length, from, to);
    // Refused before the resampler or the output takes any memory. Unusable rates are left to
    // the resampler's construction to report.
    if (!sample_rate_problem(from) && !sample_rate_problem(to))
        if (auto problem = sample_length_problem(expected, to))
            return LoadError::resample_error(*problem);
    // Everything the conversion holds is allocated here, so running out of memory is reported
    // as this step's.
    try {
        auto made = FftResampler::create(from, to, std::min(length, CHUNK), SUB_CHUNKS);
        if (!made) return LoadError::resample_error("Failed to create resampler: " + made.error());
        return RateConversion(std::move(made).value(), static_cast<std::size_t>(expected));
    } catch (const std::bad_alloc&) {
        return LoadError::out_of_memory(LoadError::Kind::ResampleError,
                                        "converting the sample rate");
    }
}

RateConversion::RateConversion(FftResampler resampler, std::size_t expected)
    : resampler_(std::move(resampler)), expected_(expected), delay_left_(resampler_.delay()),
      piece_(resampler_.chunk(), 0.0f) {
    const std::size_t block = resampler_.block_input();
    produced_.reserve((block - 1 + resampler_.chunk()) / block * resampler_.block_output());
    // Once, exactly: the output never grows by doubling and keeps no spare room.
    output_.reserve(expected);
}

void RateConversion::step() {
    filled_ = 0;
    if (error_) return;
    produced_.clear();
    if (auto problem = resampler_.process(piece_, produced_)) {
        error_ = LoadError::resample_error("Resampling failed: " + *problem);
        return;
    }
    const std::size_t skipped = std::min(delay_left_, produced_.size());
    delay_left_ -= skipped;
    const std::size_t kept = std::min(produced_.size() - skipped, expected_ - output_.size());
    const auto first = produced_.begin() + static_cast<std::ptrdiff_t>(skipped);
    output_.insert(output_.end(), first, first + static_cast<std::ptrdiff_t>(kept));
}

LoadResult<std::vector<float>> RateConversion::finish() && {
    if (filled_ > 0) {
        std::fill(piece_.begin() + static_cast<std::ptrdiff_t>(filled_), piece_.end(), 0.0f);
        step();
    }
    // Zero chunks flush the filter until the output covers the whole length.
    std::fill(piece_.begin(), piece_.end(), 0.0f);
    while (!error_ && output_.size() < expected_)
        step();
    if (error_) return std::move(*error_);
    return std::move(output_);
}

} // namespace pellmor::sample
