// The CLAP wrapper's share of the audio callback. Both sides run the same plug-in, set up the
// same way, in place on the same buffers, with flush-to-zero on; the wrapper's extra work is
// the event walk, the buffer view, the transport, its own denormal guard and the check for
// main-thread changes. Compare BM_ClapProcess/N with BM_DirectProcess/N.

#include "wrapper_bench_setup.h"

#include "clap/entry.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace fw::clap;
using namespace quorvin::bench;
using Entry = fw::clap::Entry<quorvin::Quorvin>;

struct MinimalHost {
    MinimalHost() {
        host.clap_version = CLAP_VERSION;
        host.name = host.vendor = host.url = host.version = "bench";
        host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
        host.request_restart = host.request_process =
            host.request_callback = [](const clap_host_t*) {};
    }
    clap_host_t host{};
};

// An instance through the factory, as a host makes one.
const clap_plugin_t* create_initialized(MinimalHost& host) {
    const clap_plugin_t* plugin =
        Entry::factory.create_plugin(&Entry::factory, &host.host, Entry::descriptor()->id);
    plugin->init(plugin);
    return plugin;
}

struct NoEvents {
    clap_input_events_t in{
        nullptr, [](const clap_input_events_t*) { return 0u; },
        [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; }};
    clap_output_events_t out{
        nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
};

void BM_DirectProcess(benchmark::State& state) {
    quorvin::bench::direct_process(state);
}

void BM_ClapProcess(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    MinimalHost host;
    const clap_plugin_t* plugin = create_initialized(host);
    configure(*Wrapper<quorvin::Quorvin>::from(plugin)->plugin().shared_params);
    plugin->activate(plugin, sample_rate, frames, frames);
    plugin->start_processing(plugin);

    std::vector<float> left = test_signal(frames), right = left;
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t audio{channels, nullptr, 2, 0, 0};
    clap_event_transport_t transport{};
    transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 120.0;

    // One note-on every 256 blocks, as on the direct side.
    clap_event_note_t note{};
    note.header = {sizeof note, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
    note.key = 60;
    note.velocity = 0.9;
    struct Events {
        const clap_event_note_t* note;
        bool active = false;
    } events{&note};
    clap_input_events_t in{
        &events,
        [](const clap_input_events_t* l) { return static_cast<Events*>(l->ctx)->active ? 1u : 0u; },
        [](const clap_input_events_t* l, uint32_t) {
            return &static_cast<Events*>(l->ctx)->note->header;
        }};
    NoEvents none;

    clap_process_t process{};
    process.frames_count = frames;
    process.transport = &transport;
    process.audio_inputs = &audio;
    process.audio_outputs = &audio;
    process.audio_inputs_count = process.audio_outputs_count = 1;
    process.in_events = &in;
    process.out_events = &none.out;
    int block = 0;
    for (auto _ : state) {
        events.active = ++block % 256 == 1;
        benchmark::DoNotOptimize(plugin->process(plugin, &process));
    }
    state.SetItemsProcessed(state.iterations() * frames);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

// Creation through the factory: the plug-in object with its delay memory, the parameter map
// and the wrapper. The delay memory is zeroed by the allocator, so pages stay untouched.
void BM_CreateInstance(benchmark::State& state) {
    MinimalHost host;
    for (auto _ : state) {
        const clap_plugin_t* plugin = create_initialized(host);
        benchmark::DoNotOptimize(plugin);
        plugin->destroy(plugin);
    }
}

void BM_CreateAndActivate(benchmark::State& state) {
    MinimalHost host;
    for (auto _ : state) {
        const clap_plugin_t* plugin = create_initialized(host);
        plugin->activate(plugin, sample_rate, 1, 512);
        benchmark::DoNotOptimize(plugin);
        plugin->destroy(plugin);
    }
}

BENCHMARK(BM_DirectProcess)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_ClapProcess)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_CreateInstance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateAndActivate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
