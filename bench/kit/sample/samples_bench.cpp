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

// Ten seconds of 24-bit stereo at 44.1 kHz in a temporary file.
std::filesystem::path stereo_24_bit_file() {
    const uint32_t frames = 441000;
    std::string bytes = "RIFF";
    put(bytes, 36 + frames * 6, 4);
    bytes += "WAVEfmt ";
    put(bytes, 16, 4);
    put(bytes, 1, 2);
    put(bytes, 2, 2);
    put(bytes, 44100, 4);
    put(bytes, 44100 * 6, 4);
    put(bytes, 6, 2);
    put(bytes, 24, 2);
    bytes += "data";
    put(bytes, frames * 6, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int32_t>(4000000.0 * std::sin(i * 0.01));
        put(bytes, static_cast<uint32_t>(value), 3);
        put(bytes, static_cast<uint32_t>(-value), 3);
    }
    const auto path = std::filesystem::temp_directory_path() / "pellmor_samples_bench.wav";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Loading that file: decode and mix-down alone (target 44.1 kHz), and with conversion to 48 kHz.
void load_wav(benchmark::State& state) {
    const auto path = stereo_24_bit_file();
    const SampleLoader loader{static_cast<uint32_t>(state.range(0))};
    for (auto _ : state) {
        auto loaded = loader.load_wav(path, "bench");
        benchmark::DoNotOptimize(loaded.value().samples.data());
    }
    state.SetItemsProcessed(state.iterations() * 441000);
    std::filesystem::remove(path);
}
BENCHMARK(load_wav)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

} // namespace
