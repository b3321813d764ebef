#include "sample/loader.h"

#include "sample/fft_resampler.h"
#include "sample/sample_length.h"
#include "sample/sample_rates.h"
#include "sample/wav_reader.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <span>

namespace pellmor::sample {

namespace {

// Samples read per pass of the reader.
constexpr std::size_t READ_BLOCK = 4096;
constexpr std::size_t RESAMPLE_CHUNK = 1024;
constexpr std::size_t RESAMPLE_SUB_CHUNKS = 2;

// A full-scale integer maps to +-1: s / 2^(bits - 1), an exact power-of-two scaling.
float integer_scale(uint16_t bits) {
    return std::ldexp(1.0f, -(static_cast<int>(bits) - 1));
}

// Not-a-number and infinities become silence, so they never reach the resampler's filter (which
// would spread one over a whole block) or a player.
float finite_or_zero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

// Mixes interleaved samples down to mono frame by frame, whatever blocks they arrive in: each
// frame's sum, added in order from -0.0, divided by its length (a short final frame by its own).
// For one channel that is the sample itself, for two (left + right) * 0.5.
class MonoMix {
public:
    MonoMix(uint16_t channels, std::vector<float>& mono) : channels_(channels), mono_(mono) {}

    void add(float sample) {
        sum_ += sample;
        wide_sum_ += sample;
        if (++in_frame_ == channels_) end_frame();
    }

    // The last frame, when the samples ran out inside it.
    void end_frame() {
        if (in_frame_ == 0) return;
        const float mixed = sum_ / static_cast<float>(in_frame_);
        // The samples are finite, so only a sum near the largest float overflows.
        mono_.push_back(std::isfinite(mixed)
                            ? mixed
                            : static_cast<float>(wide_sum_ / static_cast<double>(in_frame_)));
        in_frame_ = 0;
        sum_ = -0.0f;
        wide_sum_ = 0.0;
    }

private:
    std::size_t channels_;
    std::vector<float>& mono_;
    std::size_t in_frame_ = 0;
    float sum_ = -0.0f;
    double wide_sum_ = 0.0;
};

// Reads every sample, scaled to floats and mixed down to mono as it arrives, so the interleaved
// channels are never held all at once. `frames` is what the file holds.
LoadResult<std::vector<float>> read_mono(WavReader& reader, uint64_t frames) {
    const WavHeader& header = reader.header();
    const bool integer = header.format == WavSampleFormat::Int;
    const float scale = integer_scale(header.bits_per_sample);
    std::vector<int32_t> integers(integer ? READ_BLOCK : 0);
    std::vector<float> floats(integer ? 0 : READ_BLOCK);
    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(frames)); // exactly: a cached sample keeps no spare room
    MonoMix mix(header.channels, mono);
    for (;;) {
        auto count = integer ? reader.read_int(integers) : reader.read_float(floats);
        if (!count) return LoadError::decode_error("Failed to read samples: " + count.error());
        const std::size_t read = count.value();
        if (read == 0) break;
        for (std::size_t i = 0; i < read; ++i)
            mix.add(integer ? static_cast<float>(integers[i]) * scale : finite_or_zero(floats[i]));
    }
    mix.end_frame();
    return mono;
}

float duration_of(std::size_t count, uint32_t rate) {
    return static_cast<float>(count) / static_cast<float>(rate);
}

// Refuses a file whose sample, `frames` mono samples at `rate` converted to `target`, would be
// too long, before anything is read: the refusal costs no memory.
std::optional<LoadError> length_error(uint64_t frames, uint32_t rate, uint32_t target) {
    if (rate == target || frames == 0) {
        if (auto problem = sample_length_problem(frames, rate))
            return LoadError::decode_error(*problem);
        return std::nullopt;
    }
    // An unusable target is left to the resampler's construction to report.
    if (sample_rate_problem(target)) return std::nullopt;
    if (auto problem = sample_length_problem(converted_length(frames, rate, target), target))
        return LoadError::resample_error(*problem);
    return std::nullopt;
}

// Samples at `rate` brought to `target`: through the resampler, whose construction refuses
// unusable rates, or unchanged when the rates agree or there is nothing to convert. Then an
// unusable target is refused here, as the sample's duration would divide by it.
LoadResult<std::vector<float>> convert_rate(std::vector<float> samples, uint32_t rate,
                                            uint32_t target) {
    if (rate != target && !samples.empty()) return SampleLoader::resample(samples, rate, target);
    if (auto problem = sample_rate_problem(target))
        return LoadError::resample_error("Unsupported sample rate: target " + *problem);
    return samples;
}

// Mono samples at `rate` brought to `target` and kept as a sample of the source's `channels`.
LoadResult<LoadedSample> converted_sample(std::vector<float> samples, uint32_t rate,
                                          uint32_t target, std::string name, uint16_t channels) {
    auto converted = convert_rate(std::move(samples), rate, target);
    if (!converted) return converted.error();

    LoadedSample sample;
    sample.samples = std::move(converted).value();
    sample.name = std::move(name);
    sample.source_sample_rate = rate;
    sample.sample_rate = target; // equal to the source rate when nothing was converted
    sample.duration = duration_of(sample.samples.size(), sample.sample_rate);
    sample.channels = channels;
    return sample;
}

LoadResult<LoadedSample> load_opened(Result<WavReader, std::string> opened, std::string_view name,
                                     uint32_t target) {
    if (!opened) return LoadError::file_not_found(std::string(name) + ": " + opened.error());
    WavReader& reader = opened.value();
    const WavHeader header = reader.header();
    const uint64_t frames = (reader.present_samples() + header.channels - 1) / header.channels;
    if (auto error = length_error(frames, header.sample_rate, target)) return *error;
    auto mono = read_mono(reader, frames);
    if (!mono) return mono.error();
    return converted_sample(std::move(mono).value(), header.sample_rate, target, std::string(name),
                            header.channels);
}

// Whatever fails to allocate while loading becomes an error: a plug-in must not end its host.
template <class Load>
LoadResult<LoadedSample> guarded_load(Load load) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        return LoadError::out_of_memory(LoadError::Kind::DecodeError, "loading the sample");
    }
}

LoadResult<std::vector<float>> resample_unguarded(std::span<const float> samples, uint32_t from,
                                                  uint32_t to) {
    if (samples.empty()) return std::vector<float>();
    const std::size_t length = samples.size();
    const uint64_t expected_length = converted_length(length, from, to);
    // Refused before the resampler or the output takes any memory. Unusable rates are left to
    // the resampler's construction to report.
    if (!sample_rate_problem(from) && !sample_rate_problem(to))
        if (auto problem = sample_length_problem(expected_length, to))
            return LoadError::resample_error(*problem);
    const auto expected = static_cast<std::size_t>(expected_length);

    const std::size_t chunk = std::min(length, RESAMPLE_CHUNK);
    auto made = FftResampler::create(from, to, chunk, RESAMPLE_SUB_CHUNKS);
    if (!made) return LoadError::resample_error("Failed to create resampler: " + made.error());
    FftResampler& resampler = made.value();

    // The output takes its exact length once, so it never grows by doubling and keeps no spare
    // room. Each step's blocks land in a small buffer first; the filter's delay is skipped from
    // the front so the timing matches the input's.
    std::vector<float> output;
    output.reserve(expected);
    const std::size_t blocks_per_step =
        (resampler.block_input() - 1 + chunk) / resampler.block_input();
    std::vector<float> produced;
    produced.reserve(blocks_per_step * resampler.block_output());
    std::size_t delay_left = resampler.delay();

    std::vector<float> piece(chunk, 0.0f);
    const auto step = [&]() -> std::optional<LoadError> {
        produced.clear();
        if (auto problem = resampler.process(piece, produced))
            return LoadError::resample_error("Resampling failed: " + *problem);
        const std::size_t skipped = std::min(delay_left, produced.size());
        delay_left -= skipped;
        const std::size_t kept = std::min(produced.size() - skipped, expected - output.size());
        const auto first = produced.begin() + static_cast<std::ptrdiff_t>(skipped);
        output.insert(output.end(), first, first + static_cast<std::ptrdiff_t>(kept));
        return std::nullopt;
    };
    for (std::size_t start = 0; start < length; start += chunk) {
        const std::size_t count = std::min(chunk, length - start);
        const auto from_here = samples.begin() + static_cast<std::ptrdiff_t>(start);
        std::transform(from_here, from_here + static_cast<std::ptrdiff_t>(count), piece.begin(),
                       finite_or_zero);
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(count), piece.end(), 0.0f);
        if (auto error = step()) return *error;
    }
    // Zero chunks flush the filter until the output covers the whole length.
    std::fill(piece.begin(), piece.end(), 0.0f);
    while (output.size() < expected)
        if (auto error = step()) return *error;
    return output;
}

} // namespace

LoadResult<LoadedSample> SampleLoader::load_wav(const std::filesystem::path& path,
                                                std::string_view name) const {
    return guarded_load(
        [&] { return load_opened(WavReader::open(path), name, target_sample_rate); });
}

LoadResult<LoadedSample> SampleLoader::load_wav(std::unique_ptr<std::istream> stream,
                                                std::string_view name) const {
    return guarded_load([&] {
        return load_opened(WavReader::from_stream(std::move(stream)), name, target_sample_rate);
    });
}

LoadResult<LoadedSample> SampleLoader::load_raw(std::vector<float> samples,
                                                uint32_t sample_rate) const {
    std::transform(samples.begin(), samples.end(), samples.begin(), finite_or_zero);
    return guarded_load([&] {
        return converted_sample(std::move(samples), sample_rate, target_sample_rate, "<raw>", 1);
    });
}

LoadResult<std::vector<float>> SampleLoader::resample(std::span<const float> samples, uint32_t from,
                                                      uint32_t to) {
    try {
        return resample_unguarded(samples, from, to);
    } catch (const std::bad_alloc&) {
        return LoadError::out_of_memory(LoadError::Kind::ResampleError,
                                        "converting the sample rate");
    }
}

} // namespace pellmor::sample
