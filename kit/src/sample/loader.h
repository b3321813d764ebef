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
//
// No sample it reads or converts is longer than MAX_SAMPLE_MINUTES at its rate
// (sample/sample_length.h); a longer one is refused before its memory is taken. Running out of
// memory is an error too ("out of memory while ..."), never an exception. Non-finite input
// samples become 0.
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
    // Taken over unchanged, apart from non-finite samples, they are not held to the length limit:
    // keeping them costs nothing.
    LoadResult<LoadedSample> load_raw(std::vector<float> samples, uint32_t sample_rate) const;

    // Converts mono samples from one rate to another, keeping their length and timing: the
    // result has floor(count * to / from) samples and sample j lies at input time j * from / to.
    // The result's capacity is its size. An empty input gives an empty output. Fails with
    // `ResampleError`.
    static LoadResult<std::vector<float>> resample(std::span<const float> samples, uint32_t from,
                                                   uint32_t to);
};

} // namespace pellmor::sample
