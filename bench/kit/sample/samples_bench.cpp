#include "heap_peak.h"
#include "sample/loader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using pellmor::sample::SampleLoader;

std::vector<float> sine_seconds(double seconds, uint32_t rate) {
    std::vector<float> samples(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 997.0 * i / rate));
    return samples;
}

// Ten seconds of mono audio from one rate to another; the figure is input samples per second.
void resample(benchmark::State& state) {
    const auto from = static_cast<uint32_t>(state.range(0));
    const auto to = static_cast<uint32_t>(state.range(1));
    const auto input = sine_seconds(10.0, from);
    for (auto _ : state) {
        auto output = SampleLoader::resample(input, from, to);
        benchmark::DoNotOptimize(output.value().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(resample)
    ->Args({44100, 48000})
    ->Args({48000, 44100})
    ->Args({44100, 96000})
    ->Args({44101, 48000}) // no common factor: chirp-z transforms of long blocks
    ->Unit(benchmark::kMillisecond);

constexpr double MB = 1024.0 * 1024.0;

// Heap figures of what ran since `reset`, beside the time: the peak above what was held before
// (`start`), in MB and per byte of the output kept.
void report_peak(benchmark::State& state, std::size_t start, std::size_t output_bytes) {
    const auto peak = static_cast<double>(heap_peak::peak_bytes() - start);
    state.counters["output_MB"] = static_cast<double>(output_bytes) / MB;
    state.counters["peak_MB"] = peak / MB;
    state.counters["peak_per_output"] = peak / static_cast<double>(output_bytes);
}

// Memory of a conversion: the output alone is kept, sized exactly, and the peak stays near it
// (the input is the caller's). Converting up by more than 2x once let the output grow by
// doubling, so the cache kept twice what it needed.
void resample_memory(benchmark::State& state) {
    const auto from = static_cast<uint32_t>(state.range(0));
    const auto to = static_cast<uint32_t>(state.range(1));
    const std::vector<float> input(static_cast<size_t>(state.range(2)), 0.25f);
    std::size_t output_bytes = 0;
    std::size_t spare_bytes = 0;
    heap_peak::reset();
    const std::size_t start = heap_peak::bytes_in_use();
    for (auto _ : state) {
        auto output = SampleLoader::resample(input, from, to);
        const std::vector<float>& samples = output.value();
        output_bytes = samples.size() * sizeof(float);
        spare_bytes = (samples.capacity() - samples.size()) * sizeof(float);
        benchmark::DoNotOptimize(samples.data());
    }
    report_peak(state, start, output_bytes);
    state.counters["spare_MB"] = static_cast<double>(spare_bytes) / MB;
}
BENCHMARK(resample_memory)
    ->Args({11025, 48000, 1'000'000})
    ->Args({22050, 48000, 1'000'000})
    ->Args({44100, 192000, 1'000'000})
    ->Args({44100, 48000, 1'000'000})
    ->Args({48000, 44100, 1'000'000})
    ->Unit(benchmark::kMillisecond);

// A short one-shot (100 ms) converted: set-up and flush dominate.
void resample_one_shot(benchmark::State& state) {
    const auto input = sine_seconds(0.1, 44100);
    for (auto _ : state) {
        auto output = SampleLoader::resample(input, 44100, 48000);
        benchmark::DoNotOptimize(output.value().data());
    }
}
BENCHMARK(resample_one_shot)->Unit(benchmark::kMicrosecond);

void put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The 44-byte header of an integer PCM file whose data chunk holds `data_bytes`.
std::string pcm_header(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data_bytes) {
    const uint32_t frame_bytes = channels * (bits / 8u);
    std::string bytes = "RIFF";
    put(bytes, 36 + data_bytes, 4);
    bytes += "WAVEfmt ";
    put(bytes, 16, 4);
    put(bytes, 1, 2);
    put(bytes, channels, 2);
    put(bytes, rate, 4);
    put(bytes, rate * frame_bytes, 4);
    put(bytes, frame_bytes, 2);
    put(bytes, bits, 2);
    bytes += "data";
    put(bytes, data_bytes, 4);
    return bytes;
}

std::filesystem::path temporary_file(const char* name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Ten seconds of 24-bit stereo at 44.1 kHz in a temporary file.
std::filesystem::path stereo_24_bit_file() {
    const uint32_t frames = 441000;
    std::string bytes = pcm_header(2, 44100, 24, frames * 6);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int32_t>(4000000.0 * std::sin(i * 0.01));
        put(bytes, static_cast<uint32_t>(value), 3);
        put(bytes, static_cast<uint32_t>(-value), 3);
    }
    return temporary_file("pellmor_samples_bench.wav", bytes);
}

// Loading that file: decode and mix-down alone (target 44.1 kHz), and with conversion up to
// 48 kHz and down to 22.05 kHz. The peak is counted against the mono sample kept.
void load_wav(benchmark::State& state) {
    const auto path = stereo_24_bit_file();
    const SampleLoader loader{static_cast<uint32_t>(state.range(0))};
    std::size_t output_bytes = 0;
    heap_peak::reset();
    const std::size_t start = heap_peak::bytes_in_use();
    for (auto _ : state) {
        auto loaded = loader.load_wav(path, "bench");
        output_bytes = loaded.value().samples.size() * sizeof(float);
        benchmark::DoNotOptimize(loaded.value().samples.data());
    }
    state.SetItemsProcessed(state.iterations() * 441000);
    report_peak(state, start, output_bytes);
    std::filesystem::remove(path);
}
BENCHMARK(load_wav)->Arg(44100)->Arg(48000)->Arg(22050)->Unit(benchmark::kMillisecond);

// 8-bit mono samples of silence at 1 kHz in a temporary file.
std::filesystem::path low_rate_file(uint32_t samples) {
    std::string bytes = pcm_header(1, 1000, 8, samples);
    bytes.append(samples, '\x80');
    return temporary_file("pellmor_samples_low_rate.wav", bytes);
}

// A small file that declares 1 kHz, loaded at 48, 192 and 768 kHz. 1 MB (1,000 s) is longer
// than the loader's limit and refused before its memory is taken; 100 kB (100 s) converts, with
// a peak near its output. The figure is the file's bytes per second.
void load_low_rate_file(benchmark::State& state) {
    const auto file_samples = static_cast<uint32_t>(state.range(0));
    const auto path = low_rate_file(file_samples);
    const SampleLoader loader{static_cast<uint32_t>(state.range(1))};
    std::size_t output_bytes = 0;
    heap_peak::reset();
    const std::size_t start = heap_peak::bytes_in_use();
    for (auto _ : state) {
        auto loaded = loader.load_wav(path, "bench");
        output_bytes = loaded.ok() ? loaded.value().samples.size() * sizeof(float) : 0;
        benchmark::DoNotOptimize(loaded.ok());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file_samples));
    state.counters["refused"] = output_bytes == 0 ? 1.0 : 0.0;
    state.counters["peak_MB"] = static_cast<double>(heap_peak::peak_bytes() - start) / MB;
    state.counters["peak_per_file"] =
        static_cast<double>(heap_peak::peak_bytes() - start) / file_samples;
    if (output_bytes != 0) report_peak(state, start, output_bytes);
    std::filesystem::remove(path);
}
BENCHMARK(load_low_rate_file)
    ->Args({1'000'000, 48000})
    ->Args({1'000'000, 192000})
    ->Args({1'000'000, 768000})
    ->Args({100'000, 48000})
    ->Args({100'000, 192000})
    ->Unit(benchmark::kMillisecond);

} // namespace
