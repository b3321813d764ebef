#pragma once

// What the CLAP and VST3 wrapper benchmarks share: one plug-in configuration, one input
// signal and the direct call of the plug-in's process that both wrappers are measured against.

#include "plugin/quorvin.h"

#include "params/enums.h"
#include "params/param_map.h"

#include <process/denormal_guard.h>
#include <process/note_queue.h>
#include <process/process_context.h>
#include <process/stereo_buffer.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvin::bench {

inline constexpr double sample_rate = 48000.0;

// Eight nodes under strong feedback, an impulse exciter and the LFO sweeping every cutoff,
// with the smoothers settled so every block does the same work.
inline void configure(params::QuorvinParams& p) {
    using namespace quorvin::params;
    auto set = [](fw::Param& param, double plain) {
        param.set_normalized(param.plain_to_normalized(plain));
    };
    set(p.node_count, 8);
    set(p.global_fb, 0.9);
    set(p.stereo_spread, 0.7);
    set(p.exciter.exc_source, to_index(ExciterSourceParam::Impulse));
    set(p.modulation.mod_target, to_index(ModulationTargetParam::FilterCutoffs));
    set(p.modulation.mod_depth, 0.6);
    set(p.modulation.mod_rate, 3.0);
    for (auto& param : p.param_map())
        param.param->reset_smoother();
}

inline std::vector<float> test_signal(uint32_t frames) {
    std::vector<float> signal(frames);
    for (uint32_t s = 0; s < frames; ++s)
        signal[s] = 0.1f * std::sin(0.01f * static_cast<float>(s));
    return signal;
}

// The plug-in's process called directly, in place, with flush-to-zero on and one note-on
// every 256 blocks: the baseline for each wrapper's process figures.
inline void direct_process(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    auto plugin = std::make_unique<quorvin::Quorvin>();
    configure(*plugin->shared_params);
    plugin->initialize({static_cast<float>(sample_rate), frames, frames});
    plugin->reset();
    std::vector<float> left = test_signal(frames), right = left;
    fw::NoteQueue notes;
    fw::DenormalGuard guard;
    int block = 0;
    for (auto _ : state) {
        if (++block % 256 == 1) notes.push({fw::NoteEventKind::NoteOn, 0, 60, 0.9f, 0});
        fw::StereoBuffer buffer{{left.data(), right.data()}, 2, frames};
        fw::ProcessContext context{notes, fw::Transport{120.0}};
        benchmark::DoNotOptimize(plugin->process(buffer, context));
        notes.clear();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

} // namespace quorvin::bench
