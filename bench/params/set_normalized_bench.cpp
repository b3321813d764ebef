// Host automation sets values on the audio thread, one set per value event: the cost of a set
// on a linear range, a quartic skew and the LFO rate's skew, whose reported value most often
// needs a search beside the plain normalisation.

#include <params/param.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

void run_sets(benchmark::State& state, fw::FloatRange range) {
    fw::FloatParam param({.name = "Value",
                          .default_value = range.min,
                          .range = range,
                          .unit = "",
                          .smoothing = fw::Smoothing::exponential(20.0f),
                          .value_to_text = {},
                          .text_to_value = {}});
    param.set_sample_rate(48000.0f);
    // Values spread over the range, so searches and exact hits mix as in real automation.
    std::array<double, 256> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::fmod(0.01 + 0.6180339887 * static_cast<double>(i), 1.0);
    std::size_t next = 0;
    for (auto _ : state) {
        param.set_normalized(values[next]);
        next = (next + 1) % values.size();
        benchmark::DoNotOptimize(param.normalized());
    }
}

void BM_SetLinear(benchmark::State& state) {
    run_sets(state, fw::FloatRange::linear(-24.0f, 6.0f));
}
void BM_SetQuarticSkew(benchmark::State& state) {
    run_sets(state, fw::FloatRange::skewed(20.0f, 20000.0f, fw::skew_factor(-2.0f)));
}
void BM_SetRateSkew(benchmark::State& state) {
    run_sets(state, fw::FloatRange::skewed(0.1f, 20.0f, fw::skew_factor(-1.5f)));
}

} // namespace

BENCHMARK(BM_SetLinear);
BENCHMARK(BM_SetQuarticSkew);
BENCHMARK(BM_SetRateSkew);
