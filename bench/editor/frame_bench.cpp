#include "editor/editor.h"
#include "framework/gui/testing/harness.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

struct Shared {
    std::shared_ptr<quorvin::params::QuorvinParams> params =
        std::make_shared<quorvin::params::QuorvinParams>();
    std::shared_ptr<quorvin::viz::VisualizationData> viz =
        std::make_shared<quorvin::viz::VisualizationData>();
    std::unique_ptr<fw::gui::Editor> editor =
        quorvin::editor::create(params, quorvin::editor::default_state(), viz);
};

// One editor frame: input, the whole draw_ui, ImGui's render into draw lists.
void BM_EditorFrame(benchmark::State& state) {
    Shared shared;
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
    Shared shared;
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
    Shared shared;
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
    Shared shared;
    for (auto _ : state) {
        fw::gui::Harness harness(*shared.editor);
        harness.run_frame();
        benchmark::DoNotOptimize(&harness.context());
    }
}
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);

} // namespace
