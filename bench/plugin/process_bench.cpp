// Cost of the whole audio callback per host block: eight nodes, an impulse exciter retriggered
// by a held note, the LFO sweeping every filter cutoff, mix and output gliding. The
// "realtime_factor" counter is seconds of audio at 48 kHz per second of processing.

#include "plugin/quorvin.h"

#include "params/enums.h"

#include <process/denormal_guard.h>
#include <process/note_queue.h>
#include <process/process_context.h>
#include <process/stereo_buffer.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace quorvin::params;

constexpr float sample_rate = 48000.0f;

void set(fw::Param& param, double plain) {
    param.set_plain(plain);
    param.reset_smoother();
}

void BM_Process(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    auto plugin = std::make_unique<quorvin::Quorvin>();
    plugin->initialize({sample_rate, frames, frames});

    QuorvinParams& p = *plugin->shared_params;
    set(p.node_count, 8);
    set(p.global_fb, 0.9);
    set(p.stereo_spread, 0.7);
    set(p.exciter.exc_source, to_index(ExciterSourceParam::Impulse));
    set(p.exciter.exc_trigger_mode, to_index(TriggerModeParam::Retrigger));
    set(p.modulation.mod_target, to_index(ModulationTargetParam::FilterCutoffs));
    set(p.modulation.mod_depth, 0.6);
    set(p.modulation.mod_rate, 3.0);
    for (int k = 0; k < 8; ++k) {
        set(p.nodes[k].filter_reso, 0.3);
        set(p.nodes[k].drive, 0.2);
    }

    std::vector<float> left(frames), right(frames);
    for (uint32_t s = 0; s < frames; ++s)
        left[s] = right[s] = 0.1f * std::sin(0.01f * static_cast<float>(s));

    fw::NoteQueue notes;
    notes.push({fw::NoteEventKind::NoteOn, 0, 60, 0.9f, 0});
    int block = 0;
    fw::DenormalGuard guard;
    for (auto _ : state) {
        // Keep the mix gliding, as automation would.
        if (++block % 64 == 0) p.mix.set_normalized(block % 128 == 0 ? 0.4 : 0.6);
        fw::StereoBuffer buffer;
        buffer.channels = {left.data(), right.data()};
        buffer.channel_count = 2;
        buffer.frame_count = frames;
        fw::ProcessContext context{notes, {120.0}};
        benchmark::DoNotOptimize(plugin->process(buffer, context));
        benchmark::ClobberMemory();
    }

    const double samples = static_cast<double>(state.iterations()) * frames;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["realtime_factor"] =
        benchmark::Counter(samples / sample_rate, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Process)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

// Default settings, blocks of 128: one instance playing (a quiet sine at its input keeps the
// network busy) and one idle, a while after its last note died away. The idle one should cost
// a small fraction of the busy one.
void run_default(benchmark::State& state, bool idle) {
    constexpr uint32_t frames = 128;
    auto plugin = std::make_unique<quorvin::Quorvin>();
    plugin->initialize({sample_rate, frames, frames});
    std::vector<float> left(frames), right(frames);
    fw::NoteQueue notes;
    notes.push({fw::NoteEventKind::NoteOn, 0, 60, 0.9f, 0});
    notes.push({fw::NoteEventKind::NoteOff, 64, 60, 0.0f, 0});
    fw::DenormalGuard guard;
    uint64_t block = 0;
    auto process = [&] {
        for (uint32_t s = 0; s < frames; ++s) {
            const float t = static_cast<float>(block * frames + s);
            left[s] = right[s] = idle ? 0.0f : 0.1f * std::sin(0.01f * t);
        }
        ++block;
        fw::StereoBuffer buffer;
        buffer.channels = {left.data(), right.data()};
        buffer.channel_count = 2;
        buffer.frame_count = frames;
        fw::ProcessContext context{notes, {120.0}};
        plugin->process(buffer, context);
    };
    // The note dies away (at most a minute of audio).
    for (int i = 0; i < 60 * 48000 / static_cast<int>(frames); ++i) {
        process();
        if (idle && plugin->network.is_silent()) break;
    }
    if (idle && !plugin->network.is_silent()) state.SkipWithError("the network never fell silent");
    for (auto _ : state) {
        process();
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(state.iterations()) * frames;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["realtime_factor"] =
        benchmark::Counter(samples / sample_rate, benchmark::Counter::kIsRate);
}

void BM_ProcessDefaultBusy(benchmark::State& state) {
    run_default(state, false);
}
BENCHMARK(BM_ProcessDefaultBusy)->Unit(benchmark::kMicrosecond);

void BM_ProcessDefaultIdle(benchmark::State& state) {
    run_default(state, true);
}
BENCHMARK(BM_ProcessDefaultIdle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
