#include "sample/loader.h"

#include "sample/fft_resampler.h"
#include "sample/sample_rates.h"
#include "sample/wav_reader.h"

#include <algorithm>
#include <cmath>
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

// Not-a-number and infinities in a float file become silence, so they never reach a player.
float finite_or_zero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

// Pulls blocks of raw samples from `read` until it reports the end, appending each converted.
template <class Raw, class Read, class Convert>
std::optional<LoadError> read_blocks(std::vector<float>& samples, Read read, Convert convert) {
    std::vector<Raw> block(READ_BLOCK);
    for (;;) {
        auto count = read(std::span<Raw>(block));
        if (!count) return LoadError::decode_error("Failed to read samples: " + count.error());
        if (count.value() == 0) return std::nullopt;
        for (std::size_t i = 0; i < count.value(); ++i)
            samples.push_back(convert(block[i]));
    }
}

// Reads every sample, scaled to floats.
LoadResult<std::vector<float>> read_all(WavReader& reader) {
    const WavHeader& header = reader.header();
    std::vector<float> samples;
    // At most what the file holds, whatever the header declares.
    samples.reserve(static_cast<std::size_t>(reader.present_samples()));
    std::optional<LoadError> error;
    if (header.format == WavSampleFormat::Int) {
        const float scale = integer_scale(header.bits_per_sample);
        error = read_blocks<int32_t>(
            samples, [&](std::span<int32_t> out) { return reader.read_int(out); },
            [scale](int32_t value) { return static_cast<float>(value) * scale; });
    } else {
        error = read_blocks<float>(
            samples, [&](std::span<float> out) { return reader.read_float(out); }, finite_or_zero);
    }
    if (error) return *error;
    return samples;
}

// The mean of finite samples whose float sum overflows, summed in double where it cannot.
float wide_mean(const float* frame, std::size_t count) {
    double sum = 0.0;
    for (std::size_t c = 0; c < count; ++c)
        sum += frame[c];
    return static_cast<float>(sum / static_cast<double>(count));
}

// Mixes interleaved frames of `channels` samples down to mono, in place. A short final frame is
// averaged over the samples it has.
void mix_to_mono(std::vector<float>& samples, uint16_t channels) {
    if (channels <= 1) return;
    const std::size_t count = samples.size();
    std::size_t out = 0;
    for (std::size_t start = 0; start < count; start += channels, ++out) {
        const std::size_t frame = std::min<std::size_t>(channels, count - start);
        float mixed = 0.0f;
        if (channels == 2) {
            mixed = frame == 2 ? (samples[start] + samples[start + 1]) * 0.5f : samples[start];
        } else {
            float sum = -0.0f;
            for (std::size_t c = 0; c < frame; ++c)
                sum += samples[start + c];
            mixed = sum / static_cast<float>(frame);
        }
        // The samples are finite, so only a sum near the largest float overflows.
        if (!std::isfinite(mixed)) mixed = wide_mean(samples.data() + start, frame);
        samples[out] = mixed;
    }
    samples.resize(out);
    samples.shrink_to_fit(); // a cached sample keeps no room for the other channels
}

float duration_of(std::size_t count, uint32_t rate) {
    return static_cast<float>(count) / static_cast<float>(rate);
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
    auto samples = read_all(reader);
    if (!samples) return samples.error();
    mix_to_mono(samples.value(), header.channels);
    return converted_sample(std::move(samples).value(), header.sample_rate, target,
                            std::string(name), header.channels);
}

} // namespace

LoadResult<LoadedSample> SampleLoader::load_wav(const std::filesystem::path& path,
                                                std::string_view name) const {
    return load_opened(WavReader::open(path), name, target_sample_rate);
}

LoadResult<LoadedSample> SampleLoader::load_wav(std::unique_ptr<std::istream> stream,
                                                std::string_view name) const {
    return load_opened(WavReader::from_stream(std::move(stream)), name, target_sample_rate);
}

LoadResult<LoadedSample> SampleLoader::load_raw(std::vector<float> samples,
                                                uint32_t sample_rate) const {
    return converted_sample(std::move(samples), sample_rate, target_sample_rate, "<raw>", 1);
}

LoadResult<std::vector<float>> SampleLoader::resample(std::span<const float> samples, uint32_t from,
                                                      uint32_t to) {
    if (samples.empty()) return std::vector<float>();
    const std::size_t length = samples.size();
    const std::size_t chunk = std::min(length, RESAMPLE_CHUNK);
    auto made = FftResampler::create(from, to, chunk, RESAMPLE_SUB_CHUNKS);
    if (!made) return LoadError::resample_error("Failed to create resampler: " + made.error());
    FftResampler& resampler = made.value();

    const double ratio = static_cast<double>(to) / static_cast<double>(from);
    const auto expected =
        static_cast<std::size_t>(std::max(ratio * static_cast<double>(length), 0.0));
    const std::size_t delay = resampler.delay();
    std::vector<float> output;
    output.reserve(delay + expected + resampler.block_output() + chunk);

    std::vector<float> piece(chunk, 0.0f);
    const auto step = [&]() -> std::optional<LoadError> {
        if (auto problem = resampler.process(piece, output))
            return LoadError::resample_error("Resampling failed: " + *problem);
        return std::nullopt;
    };
    for (std::size_t start = 0; start < length; start += chunk) {
        const std::size_t count = std::min(chunk, length - start);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(start), count, piece.begin());
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(count), piece.end(), 0.0f);
        if (auto error = step()) return *error;
    }
    // Zero chunks flush the filter until the output covers its delay and the whole length; the
    // delay is then cut from the front so the timing matches the input's.
    std::fill(piece.begin(), piece.end(), 0.0f);
    while (output.size() < delay + expected)
        if (auto error = step()) return *error;
    output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(delay));
    output.resize(expected);
    return output;
}

} // namespace pellmor::sample
