// Cost of one stereo sample through the feedback network at its heaviest
// setting: eight active nodes, every filter on, soft drive, freeze off, fed
// by the exciter and a stereo input. Reported per sample and as a real-time
// factor at 48 kHz (seconds of audio per second of one core).
#include "dsp/exciter.h"
#include "dsp/lfo.h"
#include "dsp/network.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using quorvin::dsp::Exciter;
using quorvin::dsp::FeedbackNetwork;
using quorvin::dsp::Lfo;
using quorvin::dsp::MultiModeFilter;

constexpr float sample_rate = 48000.0f;
constexpr int block = 4800; // samples per benchmark iteration (100 ms)

// The plug-in runs the engine with denormals flushed to zero.
void flush_denormals() {
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

struct Engine {
    std::unique_ptr<FeedbackNetwork> network = std::make_unique<FeedbackNetwork>(1'920'000);
    Exciter exciter;
    Lfo lfo;
    std::vector<float> input_left;
    std::vector<float> input_right;
    std::array<float, 8> base_cutoff{};

    Engine() {
        network->set_sample_rate(sample_rate);
        exciter.set_sample_rate(sample_rate);
        lfo.sample_rate = sample_rate;
        lfo.frequency = 0.5f;
        network->set_num_nodes(8);
        network->set_stereo_spread(1.0f);
        network->feedback = 0.95f;
        network->damping = 0.1f;
        const uint8_t modes[] = {MultiModeFilter::LowPass, MultiModeFilter::HighPass,
                                 MultiModeFilter::BandPass, MultiModeFilter::BandReject};
        for (std::size_t k = 0; k < 8; ++k) {
            auto& node = network->nodes[k];
            // Long, unrelated delays so the reads wander over the whole lines.
            node.delay.set_delay_samples(2400.0f + 3163.7f * static_cast<float>(k));
            node.filter.mode = modes[k % 4];
            base_cutoff[k] = 400.0f + 700.0f * static_cast<float>(k);
            node.filter.set_cutoff(base_cutoff[k]);
            node.filter.set_resonance(0.5f);
            node.drive.drive_type = quorvin::dsp::Drive::Soft;
            node.drive.amount = 0.4f;
            // Fault in every page now, as a running instance would have.
            std::memset(node.delay.buffer.data(), 0, node.delay.buffer.size() * sizeof(float));
        }
        network->reset();
        exciter.source = Exciter::Impulse;
        exciter.impulse.resonance = 0.8f;
        exciter.trigger_mode = Exciter::Retrigger;
        exciter.retrigger_rate = 5.0f;
        exciter.trigger_with_velocity_and_note(1.0f, 60);

        input_left.resize(block);
        input_right.resize(block);
        for (int n = 0; n < block; ++n) {
            input_left[n] = 0.1f * std::sin(0.031f * static_cast<float>(n));
            input_right[n] = 0.1f * std::sin(0.017f * static_cast<float>(n));
        }
    }
};

void report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["per_sample"] = benchmark::Counter(
        block, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(
        block / static_cast<double>(sample_rate), benchmark::Counter::kIsIterationInvariantRate);
}

// The blocks are functions of their own so that an instruction-count profiler
// (callgrind) can attribute one block's cost apart from the set-up. The
// network runs in pieces of a typical host block, the exciter's samples (and
// the moving cutoffs) made for each piece beforehand, as the plug-in does.
constexpr int piece = 128;

// One block in pieces; `moving` also moves every cutoff every sample by the
// LFO, as the plug-in's cutoff modulation does.
float run_pieces(Engine& engine, bool moving) {
    FeedbackNetwork& network = *engine.network;
    std::array<float, piece> excitation;
    std::array<float, piece * 8> cutoffs;
    std::array<float, piece> left;
    std::array<float, piece> right;
    float sum = 0.0f;
    for (int start = 0; start < block; start += piece) {
        const int m = std::min(piece, block - start);
        for (int n = 0; n < m; ++n) {
            if (moving) {
                const float factor = std::exp2(engine.lfo.process());
                for (std::size_t k = 0; k < 8; ++k)
                    cutoffs[n * 8 + k] = engine.base_cutoff[k] * factor;
            }
            excitation[n] = engine.exciter.process();
        }
        network.process_block({.in_left = engine.input_left.data() + start,
                               .in_right = engine.input_right.data() + start,
                               .exciter = excitation.data(),
                               .out_left = left.data(),
                               .out_right = right.data(),
                               .frames = static_cast<std::size_t>(m),
                               .exciter_spread = 0.5f,
                               .cutoffs = moving ? cutoffs.data() : nullptr});
        for (int n = 0; n < m; ++n)
            sum += left[n] + right[n];
    }
    return sum;
}

[[gnu::noinline]] float run_block(Engine& engine) {
    return run_pieces(engine, false);
}

[[gnu::noinline]] float run_block_moving_cutoffs(Engine& engine) {
    return run_pieces(engine, true);
}

// Long enough for every delay line to hold what the network wrote, as in a
// running instance.
void warm_up(Engine& engine) {
    for (int i = 0; i < 6; ++i)
        benchmark::DoNotOptimize(run_block(engine));
}

void BM_Network8Nodes(benchmark::State& state) {
    flush_denormals();
    Engine engine;
    warm_up(engine);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_block(engine));
    report(state);
}
BENCHMARK(BM_Network8Nodes);

// The same with every node's cutoff moved every sample, as the LFO's cutoff
// target does: one tangent per node per sample on top, the eight of them set
// as one batch like the plug-in's modulation does.
void BM_Network8NodesCutoffEverySample(benchmark::State& state) {
    flush_denormals();
    Engine engine;
    warm_up(engine);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_block_moving_cutoffs(engine));
    report(state);
}
BENCHMARK(BM_Network8NodesCutoffEverySample);

// A panic or a state load resets the network on the audio thread, after the
// delay lines have come round at least once. Each reset is timed alone: the
// lines are first brought to the last index and fed one sample, so they have
// just wrapped with every page of memory written.
void BM_NetworkResetAfterWrap(benchmark::State& state) {
    flush_denormals();
    Engine engine;
    FeedbackNetwork& network = *engine.network;
    for (auto _ : state) {
        for (auto& node : network.nodes) {
            node.delay.write_pos = node.delay.buffer.size() - 1;
            node.delay.process(0.5f);
        }
        const auto start = std::chrono::steady_clock::now();
        network.reset();
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_NetworkResetAfterWrap)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
