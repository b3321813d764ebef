// The VST3 wrapper's share of the audio callback. Both sides run the same plug-in, set up the
// same way, in place on the same buffers, with flush-to-zero on; the wrapper's extra work is
// the gate, the buffer preparation, the event and parameter walk, its own denormal guard and
// the output silence scan. Compare BM_Vst3Process/N with BM_DirectProcess/N; the automated
// variant adds eight parameter points per block, which cut it into nine pieces.

#include "vst3_host_objects.h"
#include "wrapper_bench_setup.h"

#include "vst3/wrapper.h"

#include <benchmark/benchmark.h>

#include <type_traits>
#include <vector>

namespace {

using namespace fw::vst3;
using namespace quorvin::bench;
using QuorvinVst3 = Wrapper<quorvin::Quorvin>;

// A plug-in that only scales its input: what remains of the VST3 figures is the wrapper.
struct ScalePlugin {
    // Uses Quorvin's descriptor, so the wrapper creates this plug-in under the same descriptor as
    // the real one.
    static const fw::PluginDescriptor& descriptor() { return quorvin::Quorvin::descriptor(); }
    fw::FloatParam gain{fw::FloatParamSpec{.name = "Gain",
                                           .default_value = 1.0f,
                                           .range = fw::FloatRange::linear(0.0f, 2.0f),
                                           .unit = "",
                                           .smoothing = {},
                                           .value_to_text = {},
                                           .text_to_value = {}}};
    // Only "gain" is mapped, so of the ids the automated run sends, "mix", "damping" and
    // "global_fb" match nothing here.
    fw::ParamMap param_map() { return {{"gain", &gain, ""}}; }
    bool initialize(const fw::BufferConfig&) { return true; }
    void reset() {}
    fw::ProcessStatus process(fw::StereoBuffer& buffer, fw::ProcessContext& context) {
        fw::NoteEvent event;
        // Pops and discards every queued note event; notes have no other effect.
        while (context.notes.pop(event)) {
        }
        const float g = gain.value();
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t s = 0; s < buffer.frame_count; ++s)
                buffer.channels[c][s] *= g;
        return fw::ProcessStatus::Normal;
    }
};

// Direct baseline for BM_Vst3Scale: the same in-place buffers and flush-to-zero, with no wrapper.
void BM_DirectScale(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    ScalePlugin plugin;
    std::vector<float> left = test_signal(frames), right = left;
    fw::NoteQueue notes;
    fw::DenormalGuard guard;
    for (auto _ : state) {
        // Buffer and context are built inside the timed loop, so their construction is part of
        // each measured call.
        fw::StereoBuffer buffer{{left.data(), right.data()}, 2, frames};
        fw::ProcessContext context{notes, fw::Transport{120.0}};
        benchmark::DoNotOptimize(plugin.process(buffer, context));
        // ClobberMemory makes the in-place writes count as observable, so the scaling loop cannot
        // be optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_DirectProcess(benchmark::State& state) {
    quorvin::bench::direct_process(state);
}

template <class Plugin>
void run_vst3(benchmark::State& state, bool automated) {
    const auto frames = static_cast<int32_t>(state.range(0));
    void* obj = nullptr;
    // create writes the IComponent pointer through obj; the IAudioProcessor view is queried from
    // it, and both are released after teardown.
    Wrapper<Plugin>::create(iid::IComponent.bytes, &obj);
    auto* component = static_cast<IComponent*>(obj);
    auto* processor = query<IAudioProcessor>(component, iid::IAudioProcessor);
    component->vtbl->base.initialize(component, nullptr);
    // Only Quorvin is configured, through the plug-in held by the wrapper, after initialize and
    // before setup and activation; ScalePlugin keeps its defaults.
    if constexpr (std::is_same_v<Plugin, quorvin::Quorvin>)
        configure(*Wrapper<Plugin>::of(component).plugin().shared_params);
    // The maximum block equals the benchmark's frame count, the same num_samples that every
    // process call uses.
    ProcessSetup setup{kRealtime, kSample32, frames, sample_rate};
    processor->vtbl->setup_processing(processor, setup);
    component->vtbl->set_active(component, 1);
    // Setup, then activation, then processing on; the teardown below undoes them in reverse order.
    processor->vtbl->set_processing(processor, 1);

    std::vector<float> left = test_signal(static_cast<uint32_t>(frames)), right = left;
    float* channels[2] = {left.data(), right.data()};
    // One bus serves as both input and output, so the wrapper processes in place like the direct
    // baselines.
    AudioBusBuffers audio{};
    audio.num_channels = 2;
    audio.channel_buffers32 = channels;
    ProcessContext context{};
    context.state = kTempoValid;
    context.tempo = 120.0;

    quorvin::host::ParameterChanges changes;
    if (automated) {
        const char* ids[] = {"mix", "damping", "global_fb", "gain"};
        // Eight points at (point + 1) * frames / 9 in integer arithmetic: for 128 frames these are
        // 14, 28, 42, 56, 71, 85, 99 and 113, cycling twice through the four ids with values from
        // 0.30 up to 0.65.
        for (int point = 0; point < 8; ++point)
            changes.add(fw::param_hash(ids[point % 4]), (point + 1) * frames / 9,
                        0.3 + 0.05 * point);
    }
    quorvin::host::EventList note;
    note.add_note_on(0, 60, 0.9f);
    quorvin::host::EventList none;

    ProcessData data{};
    data.symbolic_sample_size = kSample32;
    data.num_samples = frames;
    data.num_inputs = data.num_outputs = 1;
    data.inputs = data.outputs = &audio;
    // The change list is set once, so every block carries the same eight points.
    data.input_parameter_changes = changes.changes();
    data.process_context = &context;
    int block = 0;
    for (auto _ : state) {
        // A note-on goes out on blocks 1, 257, 513 and so on, the same cadence as direct_process;
        // every other block gets the empty list.
        data.input_events = ++block % 256 == 1 ? note.list() : none.list();
        benchmark::DoNotOptimize(processor->vtbl->process(processor, data));
    }
    state.SetItemsProcessed(state.iterations() * frames);
    processor->vtbl->set_processing(processor, 0);
    component->vtbl->set_active(component, 0);
    component->vtbl->base.terminate(component);
    release(processor);
    release(component);
}

void BM_Vst3Process(benchmark::State& state) {
    run_vst3<quorvin::Quorvin>(state, false);
}
void BM_Vst3ProcessAutomated(benchmark::State& state) {
    run_vst3<quorvin::Quorvin>(state, true);
}
void BM_Vst3Scale(benchmark::State& state) {
    run_vst3<ScalePlugin>(state, false);
}
void BM_Vst3ScaleAutomated(benchmark::State& state) {
    run_vst3<ScalePlugin>(state, true);
}

// Every benchmark runs at 32, 128 and 512 frames, so each wrapper figure has a direct counterpart
// with the same N.
BENCHMARK(BM_DirectScale)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_Vst3Scale)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_Vst3ScaleAutomated)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_DirectProcess)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_Vst3Process)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_Vst3ProcessAutomated)->Arg(32)->Arg(128)->Arg(512);

} // namespace

BENCHMARK_MAIN();
