// The audio thread reads mix and output through their smoothers once per sample, so the cost
// of one step matters, both while gliding and once settled.

#include <params/param.h>

#include <benchmark/benchmark.h>

namespace {

fw::FloatParam make_param(fw::Smoothing smoothing) {
    return fw::FloatParam({.name = "Level",
                           .default_value = 100.0f,
                           .range = fw::FloatRange::linear(1.0f, 1000.0f),
                           .unit = "",
                           .smoothing = smoothing,
                           .value_to_text = {},
                           .text_to_value = {}});
}

void run_block(benchmark::State& state, fw::Smoothing smoothing, bool gliding) {
    auto param = make_param(smoothing);
    param.set_sample_rate(48000.0f);
    constexpr int block = 512;
    bool high = false;
    for (auto _ : state) {
        if (gliding) {
            // A fresh target every block keeps the smoother mid-glide throughout.
            high = !high;
            param.set_normalized(high ? 0.9 : 0.1);
        }
        float sum = 0.0f;
        for (int i = 0; i < block; ++i)
            sum += param.next_smoothed();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_ExponentialGliding(benchmark::State& state) {
    run_block(state, fw::Smoothing::exponential(50.0f), true);
}
void BM_LogarithmicGliding(benchmark::State& state) {
    run_block(state, fw::Smoothing::logarithmic(30.0f), true);
}
void BM_Settled(benchmark::State& state) {
    run_block(state, fw::Smoothing::exponential(50.0f), false);
}

BENCHMARK(BM_ExponentialGliding);
BENCHMARK(BM_LogarithmicGliding);
BENCHMARK(BM_Settled);

} // namespace
