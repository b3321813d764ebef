// Cost per sample of the kit's utilities.
#include "dsp/envelope.h"
#include "dsp/kit_lfo.h"
#include "dsp/ring_buffer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pellmor::dsp;

// Each iteration runs 4800 samples, and report turns that count into a time per sample.
constexpr int block = 4800;

void report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * block);
    // The count is multiplied by iterations and divided by elapsed time, and kInvert flips that
    // rate, so per_sample reads as seconds per sample rather than samples per second.
    state.counters["per_sample"] = benchmark::Counter(
        block, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RingBuffer(benchmark::State& state) {
    RingBuffer ring(48000);
    ring.set_delay(12345);
    float x = 0.25f;
    for (auto _ : state) {
        for (int n = 0; n < block; ++n)
            x = ring.process(x) * 0.5f + 0.25f;
        benchmark::DoNotOptimize(x);
    }
    report(state);
}
BENCHMARK(BM_RingBuffer);

void BM_EnvelopeFollower(benchmark::State& state) {
    EnvelopeFollower follower(48000.0f, 5.0f, 80.0f);
    Lfo source(220.0f, 48000.0f);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < block; ++n)
            sum += follower.process(source.process());
        benchmark::DoNotOptimize(sum);
    }
    report(state);
}
BENCHMARK(BM_EnvelopeFollower);

void BM_KitLfo(benchmark::State& state) {
    Lfo lfo(5.0f, 48000.0f);
    // The benchmark argument, 0 to 3 from DenseRange, picks the waveform.
    lfo.waveform = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < block; ++n)
            sum += lfo.process();
        benchmark::DoNotOptimize(sum);
    }
    report(state);
}
BENCHMARK(BM_KitLfo)->ArgName("waveform")->DenseRange(0, 3);

} // namespace
