// Cost per sample of the exciter's sources while they sound: the decaying
// sine oscillator with its decay swept every sample (as the LFO does when it
// targets the exciter decay), the exponential noise burst, and the impulse
// ping, each retriggered so that it never falls silent.

#include "dsp/exciter.h"
#include "dsp/lfo.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using quorvin::dsp::Exciter;
using quorvin::dsp::Lfo;

constexpr float sample_rate = 48000.0f;
constexpr int block = 4800;

Exciter sounding_exciter(uint8_t source) {
    Exciter exciter;
    exciter.set_sample_rate(sample_rate);
    exciter.source = source;
    exciter.osc_waveform = Exciter::Sine;
    exciter.osc_frequency = 437.3f;
    exciter.set_osc_decay(2000.0f);
    exciter.set_noise_duration(500.0f);
    exciter.noise.decay = 0.4f;
    exciter.trigger_mode = Exciter::Retrigger;
    exciter.retrigger_rate = 5.0f;
    exciter.trigger_with_velocity_and_note(1.0f, 60);
    return exciter;
}

void report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["per_sample"] = benchmark::Counter(
        block, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ExciterOscillatorDecaySwept(benchmark::State& state) {
    Exciter exciter = sounding_exciter(Exciter::Oscillator);
    Lfo lfo;
    lfo.sample_rate = sample_rate;
    lfo.frequency = 3.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < block; ++n) {
            exciter.set_osc_decay(2000.0f + 1500.0f * lfo.process());
            sum += exciter.process();
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state);
}
BENCHMARK(BM_ExciterOscillatorDecaySwept);

void BM_ExciterSource(benchmark::State& state) {
    Exciter exciter = sounding_exciter(static_cast<uint8_t>(state.range(0)));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < block; ++n)
            sum += exciter.process();
        benchmark::DoNotOptimize(sum);
    }
    report(state);
}
BENCHMARK(BM_ExciterSource)
    ->ArgName("source")
    ->Arg(Exciter::Impulse)
    ->Arg(Exciter::NoiseBurst)
    ->Arg(Exciter::Oscillator);

} // namespace
