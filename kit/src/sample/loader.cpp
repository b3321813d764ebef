#include "sample/loader.h"

#include "sample/rate_conversion.h"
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

// A full-scale integer maps to +-1: s / 2^(bits - 1), an exact power-of-two scaling.
float integer_scale(uint16_t bits) {
    return std::ldexp(1.0f, -(static_cast<int>(bits) - 1));
}

// Not-a-number and infinities become silence, so they never reach the resampler's filter (which
// would spread one over a whole block) or a player.
float finite_or_zero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

// Mixes interleaved samples down to mono frame by frame, whatever blocks they arrive in, and
// hands each mono sample to `Sink`: each frame's sum, added in order from -0.0, divided by its
// length (a short final frame by its own). For one channel that is the sample itself, for two
// (left + right) * 0.5.
template <class Sink>
class MonoMix {
public:
    MonoMix(uint16_t channels, Sink sink) : channels_(channels), sink_(sink) {}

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
        sink_(std::isfinite(mixed)
                  ? mixed
                  : static_cast<float>(wide_sum_ / static_cast<double>(in_frame_)));
        in_frame_ = 0;
        sum_ = -0.0f;
        wide_sum_ = 0.0;
    }

private:
    std::size_t channels_;
    Sink sink_;
    std::size_t in_frame_ = 0;
    float sum_ = -0.0f;
    double wide_sum_ = 0.0;
};

// Reads every sample, scaled to floats, and hands it mixed down to mono to `sink` as it arrives:
// neither the interleaved channels nor, when the sink converts, the mono samples are held whole.
template <class Sink>
std::optional<LoadError> read_mono(WavReader& reader, Sink sink) {
    const WavHeader& header = reader.header();
    const bool integer = header.format == WavSampleFormat::Int;
    const float scale = integer_scale(header.bits_per_sample);
    std::vector<int32_t> integers(integer ? READ_BLOCK : 0);
    std::vector<float> floats(integer ? 0 : READ_BLOCK);
    MonoMix<Sink> mix(header.channels, sink);
    for (;;) {
        auto count = integer ? reader.read_int(integers) : reader.read_float(floats);
        if (!count) return LoadError::decode_error("Failed to read samples: " + count.error());
        const std::size_t read = count.value();
        if (read == 0) break;
        for (std::size_t i = 0; i < read; ++i)
            mix.add(integer ? static_cast<float>(integers[i]) * scale : finite_or_zero(floats[i]));
    }
    mix.end_frame();
    return std::nullopt;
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

LoadedSample make_sample(std::vector<float> samples, uint32_t source_rate, uint32_t rate,
                         std::string name, uint16_t channels) {
    LoadedSample sample;
    sample.samples = std::move(samples);
    sample.name = std::move(name);
    sample.source_sample_rate = source_rate;
    sample.sample_rate = rate;
    sample.duration = duration_of(sample.samples.size(), rate);
    sample.channels = channels;
    return sample;
}

// Mono samples at `rate` brought to `target` and kept as a sample of the source's `channels`.
LoadResult<LoadedSample> converted_sample(std::vector<float> samples, uint32_t rate,
                                          uint32_t target, std::string name, uint16_t channels) {
    auto converted = convert_rate(std::move(samples), rate, target);
    if (!converted) return converted.error();
    // The target is the source rate when nothing was converted.
    return make_sample(std::move(converted).value(), rate, target, std::move(name), channels);
}

// A file's sample is refused before anything is read when it would be too long, so the refusal
// costs no memory. One to convert is converted while it is read.
LoadResult<LoadedSample> load_opened(Result<WavReader, std::string> opened, std::string_view name,
                                     uint32_t target) {
    if (!opened) return LoadError::file_not_found(std::string(name) + ": " + opened.error());
    WavReader& reader = opened.value();
    const WavHeader header = reader.header();
    const uint32_t rate = header.sample_rate;
    const uint64_t frames = (reader.present_samples() + header.channels - 1) / header.channels;

    if (rate == target || frames == 0) {
        if (auto problem = sample_length_problem(frames, rate))
            return LoadError::decode_error(*problem);
        std::vector<float> mono;
        mono.reserve(static_cast<std::size_t>(frames)); // exactly: no spare room is cached
        if (auto error = read_mono(reader, [&mono](float sample) { mono.push_back(sample); }))
            return *error;
        return converted_sample(std::move(mono), rate, target, std::string(name), header.channels);
    }

    auto started = RateConversion::start(static_cast<std::size_t>(frames), rate, target);
    if (!started) return started.error();
    RateConversion& conversion = started.value();
    if (auto error = read_mono(reader, [&conversion](float sample) { conversion.add(sample); }))
        return *error;
    auto converted = std::move(conversion).finish();
    if (!converted) return converted.error();
    return make_sample(std::move(converted).value(), rate, target, std::string(name),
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
        if (samples.empty()) return std::vector<float>();
        auto started = RateConversion::start(samples.size(), from, to);
        if (!started) return started.error();
        RateConversion& conversion = started.value();
        for (const float sample : samples)
            conversion.add(sample);
        return std::move(conversion).finish();
    } catch (const std::bad_alloc&) {
        return LoadError::out_of_memory(LoadError::Kind::ResampleError,
                                        "converting the sample rate");
    }
}

} // namespace pellmor::sample
