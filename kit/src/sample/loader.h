#pragma once

#include "sample/loaded_sample.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace pellmor::sample {

// Turns WAV files and raw sample arrays into mono 32-bit float samples at one target rate.
// Loading reads files and allocates: it belongs on a non-audio thread.
struct SampleLoader {
    uint32_t target_sample_rate = 44'100;

    // Opens and decodes a WAV file, mixes it to mono and converts it to the target rate. `name`
    // names the sample and prefixes the message of an open failure.
    LoadResult<LoadedSample> load_wav(const std::filesystem::path& path,
                                      std::string_view name) const;
    // The same for a WAV file already in a seekable stream.
    LoadResult<LoadedSample> load_wav(std::unique_ptr<std::istream> stream,
                                      std::string_view name) const;

    // Mono samples taken over at `sample_rate`, converted to the target rate when it differs.
    LoadResult<LoadedSample> load_raw(std::vector<float> samples, uint32_t sample_rate) const;

    // Converts mono samples from one rate to another, keeping their length and timing: the
    // result has floor(count * to / from) samples and sample j lies at input time j * from / to.
    // An empty input gives an empty output. Fails with `ResampleError`.
    static LoadResult<std::vector<float>> resample(std::span<const float> samples, uint32_t from,
                                                   uint32_t to);
};

} // namespace pellmor::sample
