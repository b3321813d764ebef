#include "bench_editor.h"
#include "editor/memory_slots.h"
#include "framework/gui/testing/harness.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

// One editor frame: input, the whole draw_ui, ImGui's render into draw lists.
void BM_EditorFrame(benchmark::State& state) {
    BenchEditor shared;
    fw::gui::Harness harness(*shared.editor);
    harness.run_frames(10);
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 890.0f ? 0.0f : x + 7.0f; // a moving pointer, as while the user works
        harness.move_mouse(x, 300.0f);
        benchmark::DoNotOptimize(&harness.run_frame());
    }
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMicrosecond);

// A frame while the Mix knob is dragged: the set, the trail record and its dots.
void BM_EditorFrameDraggingAKnob(benchmark::State& state) {
    BenchEditor shared;
    fw::gui::Harness harness(*shared.editor);
    harness.run_frames(10);
    constexpr float knob_x = 16.0f + 29.0f + 28.0f; // the Mix knob's centre
    constexpr float knob_y = 154.0f;
    harness.move_mouse(knob_x, knob_y);
    harness.press();
    harness.run_frame();
    float dy = 0.0f;
    for (auto _ : state) {
        dy = dy > 150.0f ? -150.0f : dy + 3.0f; // up and down across the whole range
        harness.move_mouse(knob_x, knob_y - dy);
        benchmark::DoNotOptimize(&harness.run_frame());
    }
    state.counters["sets"] = static_cast<double>(harness.setter().calls.size());
    harness.setter().calls.clear();
}
BENCHMARK(BM_EditorFrameDraggingAKnob)->Unit(benchmark::kMicrosecond);

// The Nodes page with all eight nodes ringing at changing levels, pairs linked
// and one node muted: the graph's mesh, particles, links and halos at their most.
void BM_EditorFrameNodesRinging(benchmark::State& state) {
    BenchEditor shared;
    auto& params = *shared.params;
    params.node_count.set_normalized(1.0);
    params.node_links.set_normalized(double(0x5555555) / 268435455.0); // every other pair
    params.nodes[3].mute.set_normalized(1.0);
    fw::gui::Harness harness(*shared.editor);
    harness.run_frames(10);
    harness.move_mouse(450.0f, 250.0f); // over the graph
    std::array<float, 8> levels{};
    float phase = 0.0f;
    for (auto _ : state) {
        phase += 0.1f;
        for (std::size_t k = 0; k < levels.size(); ++k)
            levels[k] = 0.5f + 0.5f * std::sin(phase + float(k));
        shared.viz->update_node_levels(levels, 0.95f);
        benchmark::DoNotOptimize(&harness.run_frame());
    }
}
BENCHMARK(BM_EditorFrameNodesRinging)->Unit(benchmark::kMicrosecond);

// What each opening of the window costs before the first frame: a fresh
// context, the font atlas baked from the embedded fonts, the build callback.
void BM_EditorOpen(benchmark::State& state) {
    BenchEditor shared;
    for (auto _ : state) {
        fw::gui::Harness harness(*shared.editor);
        harness.run_frame();
        benchmark::DoNotOptimize(&harness.context());
    }
}
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A frame of the Exciter (argument 1) or the Modulation page (2) while the audio side
// publishes: the network view's meters and node cells move, the lamp flashes and fades,
// the LFO's playhead runs and the info panel shows the synced delay times.
void BM_EditorFramePageAnimating(benchmark::State& state) {
    BenchEditor shared;
    shared.params->exciter.exc_source.set_normalized(1.0 / 3.0);
    shared.params->modulation.mod_depth.set_plain(0.8);
    shared.params->node_count.set_normalized(1.0);
    for (auto& node : shared.params->nodes)
        node.delay_sync.set_normalized(1.0);
    shared.viz->set_tempo(120.0f);
    fw::gui::Harness harness(*shared.editor);
    harness.run_frame();
    quorvin::editor::slots::selected_tab.set(harness.context().memory(),
                                             static_cast<uint8_t>(state.range(0)));
    harness.run_frames(10);
    float phase = 0.0f;
    int block = 0;
    for (auto _ : state) {
        phase = phase >= 0.99f ? 0.0f : phase + 0.01f;
        shared.viz->set_lfo_phase(phase);
        const float level = 0.5f + 0.5f * phase;
        const float levels[8] = {level, 0.1f, level * 0.5f, 0.3f, level, 0.05f, 0.2f, level};
        shared.viz->update_node_levels(levels, 0.95f);
        shared.viz->set_exciter_level(level * 0.4f);
        shared.viz->set_output_levels(level, level * 0.9f);
        if (++block % 20 == 0)
            shared.viz->set_trigger();
        else
            shared.viz->decay_trigger(0.85f);
        benchmark::DoNotOptimize(&harness.run_frame());
    }
}
BENCHMARK(BM_EditorFramePageAnimating)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
