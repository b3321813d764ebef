// Cost per sample of each kit transient while it sounds: every generator is
// retriggered the moment it ends, so no sample of the run is a silent one.
#include "synth/additive.h"
#include "synth/fm.h"
#include "synth/granular.h"
#include "synth/spectral.h"
#include "synth/waveshape.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pellmor::synth;

constexpr float sample_rate = 48000.0f;
// 4800 samples at 48000 Hz, so each timed iteration covers 0.1 s of audio, and the items processed
// count samples.
constexpr int block = 4800;

void report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * block);
    // kIsIterationInvariantRate turns 4800 into samples per second over all iterations, and
    // kInvert reports its reciprocal, seconds per sample.
    state.counters["per_sample"] = benchmark::Counter(
        block, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class G>
void run(benchmark::State& state, G& g) {
    // The first trigger comes before timing starts; later ones happen inside the timed loop and
    // count toward the cost.
    g.trigger();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < block; ++n) {
            // Checking shot.active before every sample restarts an ended generator at once, so
            // process never runs on a finished shot.
            if (!g.shot.active) g.trigger();
            sum += g.process();
        }
        // Summing the output and handing it to DoNotOptimize keeps the compiler from removing the
        // process calls.
        benchmark::DoNotOptimize(sum);
    }
    report(state);
}

void BM_Additive(benchmark::State& state) {
    AdditiveTransient g(sample_rate);
    g.set_num_harmonics(static_cast<std::size_t>(state.range(0)));
    g.inharmonicity = 0.2f;
    g.set_duration(500.0f);
    run(state, g);
}
BENCHMARK(BM_Additive)->ArgName("harmonics")->Arg(8)->Arg(16);

void BM_Granular(benchmark::State& state) {
    GranularTransient g(sample_rate);
    g.density = 1.0f;
    g.grain_size_ms = 40.0f; // dense, long grains: all eight slots sounding
    g.set_duration(500.0f);
    run(state, g);
}
BENCHMARK(BM_Granular);

void BM_Spectral(benchmark::State& state) {
    SpectralTransient g(sample_rate);
    g.set_num_bands(static_cast<std::size_t>(state.range(0)));
    g.set_duration(500.0f);
    run(state, g);
}
BENCHMARK(BM_Spectral)->ArgName("bands")->Arg(4)->Arg(8);

void BM_Waveshape(benchmark::State& state) {
    WaveshapeTransient g(sample_rate);
    // The argument is cast straight to WaveshapeMode, so DenseRange(0, 3) runs enum values 0, 1, 2
    // and 3.
    g.shape = static_cast<WaveshapeMode>(state.range(0));
    g.set_duration(200.0f);
    run(state, g);
}
BENCHMARK(BM_Waveshape)->ArgName("shape")->DenseRange(0, 3);

void BM_Fm(benchmark::State& state) {
    FmTransient g(sample_rate);
    g.set_duration(200.0f);
    run(state, g);
}
BENCHMARK(BM_Fm);

} // namespace
