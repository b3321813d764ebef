#pragma once

#include "sample/fft_resampler.h"
#include "sample/loaded_sample.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellmor::sample {

// Converts one mono signal of a known length from one rate to another, fed a sample at a time,
// so a file converts while it is read and its samples are never held whole. The input goes to
// the resampler in chunks of min(length, 1024) (the last one padded with zeros); the filter's
// delay is skipped from the front and zero chunks flush its tail, so the output has exactly
// floor(length * to / from) samples, sample j at input time j * from / to. The output is
// allocated once at that length; besides it only the resampler's fixed blocks are held.
class RateConversion {
public:
    // Fails with `ResampleError` for an output longer than the length limit (before anything
    // is allocated), rates the resampler refuses, or too little memory. `length` is at least 1.
    // Nothing after it allocates.
    static LoadResult<RateConversion> start(std::size_t length, uint32_t from, uint32_t to);

    // The next input sample; not-a-number and infinities count as silence, which the filter
    // would otherwise spread over a whole block.
    void add(float sample) {
        piece_[filled_] = std::isfinite(sample) ? sample : 0.0f;
        if (++filled_ == piece_.size()) step();
    }

    // The output, once every input sample has been added (missing ones count as silence).
    LoadResult<std::vector<float>> finish() &&;

private:
    RateConversion(FftResampler resampler, std::size_t expected);
    void step();

    FftResampler resampler_;
    std::size_t expected_;
    std::size_t delay_left_;
    std::vector<float> piece_; // one chunk of input
    std::size_t filled_ = 0;
    std::vector<float> produced_; // one step's output
    std::vector<float> output_;
    std::optional<LoadError> error_;
};

} // namespace pellmor::sample
