// Quorvin behind each host wrapper, driven as hosts drive it: the audio thread's calls stay free
// of allocations and locks, and state loads on the main thread run beside processing.
#include "lock_counter.h"

#include "allocation_counter.h"
#include "clap/entry.h"
#include "clap_event_list.h"
#include "params/param_map.h"
#include "plugin/quorvin.h"
#include "vst3/entry.h"
#include "vst3_host_objects.h"
#include "vst3_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace plugin_test {
namespace {

using namespace fw::clap;
using ClapEntry = Entry<quorvin::Quorvin>;
using ClapWrapper = Wrapper<quorvin::Quorvin>;

// Returns false at the first NaN or infinity; an empty vector counts as finite.
bool all_finite(const std::vector<float>& samples) {
    for (float x : samples)
        if (!std::isfinite(x)) return false;
    return true;
}

// A block in which neither channel holds anything but zeros.
bool all_silent(const std::vector<float>& left, const std::vector<float>& right) {
    // The test uses ==, so -0.0f also counts as silence.
    auto zero = [](float x) { return x == 0.0f; };
    return std::all_of(left.begin(), left.end(), zero) &&
           std::all_of(right.begin(), right.end(), zero);
}

// A host that offers no extensions.
struct BareHost {
    // Every callback is filled in, so the plugin can call any of them: get_extension answers
    // nullptr for each id and the request callbacks do nothing.
    BareHost() {
        host.clap_version = CLAP_VERSION;
        host.name = "bare host";
        host.vendor = host.url = host.version = "";
        host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
        host.request_restart = host.request_process =
            host.request_callback = [](const clap_host_t*) {};
    }
    // Value-initialised, so any field not set in the constructor stays zero.
    clap_host_t host{};
};

// The host's state streams over one text in memory.
struct MemoryStream {
    // out fills this and in drains it; loads build the stream with the saved text already in it.
    std::string bytes;
    std::size_t position = 0;

    // The callbacks find the stream through ctx, which is this, so a copied MemoryStream would
    // still point at the original. out appends every byte it is given and reports the full size,
    // so a write is never short.
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* data, uint64_t size) {
                           auto* self = static_cast<MemoryStream*>(s->ctx);
                           self->bytes.append(static_cast<const char*>(data), size);
                           return static_cast<int64_t>(size);
                       }};
    clap_istream_t in{this, [](const clap_istream_t* s, void* data, uint64_t size) {
                          auto* self = static_cast<MemoryStream*>(s->ctx);
                          // Copies at most what is left after position. For example, with 10
                          // bytes, position 8 and a request of 4, it copies 2; the next call
                          // copies 0, which ends the stream. position never passes the size, so
                          // the subtraction cannot wrap.
                          const std::size_t n =
                              std::min<std::size_t>(size, self->bytes.size() - self->position);
                          std::memcpy(data, self->bytes.data() + self->position, n);
                          self->position += n;
                          return static_cast<int64_t>(n);
                      }};
};

// One CLAP instance of Quorvin, active and processing, with stereo blocks in place.
class ClapQuorvin : public ::testing::Test {
protected:
    // Steps run in this order: create the plugin from the factory, init it, fetch the state
    // extension, activate at 48 kHz for 1 to 512 frames, then start processing. A failed ASSERT
    // ends SetUp early.
    void SetUp() override {
        const auto* factory = static_cast<const clap_plugin_factory_t*>(
            ClapEntry::get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin = factory->create_plugin(factory, &host.host, "com.corvalent.quorvin");
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->init(plugin));
        state =
            static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
        ASSERT_TRUE(plugin->start_processing(plugin));
    }
    void TearDown() override {
        // Nothing is undone when creation failed.
        if (plugin == nullptr) return;
        // Stops, deactivates and destroys in the reverse order of SetUp.
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }

    // Reaches the plugin object inside the CLAP wrapper, so tests can touch its parameters,
    // network and visual data directly.
    quorvin::Quorvin& quorvin() { return ClapWrapper::from(plugin)->plugin(); }

    std::string save() {
        MemoryStream stream;
        // EXPECT rather than ASSERT, so a failed save is recorded and whatever was written is
        // still returned.
        EXPECT_TRUE(state->save(plugin, &stream.out));
        return stream.bytes;
    }

    // Processes `frames` of the given channels in place with the events of `in`.
    clap_process_status run(std::vector<float>& left, std::vector<float>& right, uint32_t frames,
                            const quorvin::host::ClapEventList& in,
                            const clap_event_transport_t* transport = nullptr) {
        // The same two vectors serve as input and output, so each block is processed in place.
        float* channels[2] = {left.data(), right.data()};
        clap_audio_buffer_t audio{channels, nullptr, 2, 0, 0};
        // Accepts and discards every event the plugin sends back.
        clap_output_events_t out{
            nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
        clap_process_t process{};
        process.frames_count = frames;
        // A null transport gives the plugin no tempo for that block.
        process.transport = transport;
        process.audio_inputs = process.audio_outputs = &audio;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = in.get();
        process.out_events = &out;
        return plugin->process(plugin, &process);
    }

    BareHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_state_t* state = nullptr;
};

TEST_F(ClapQuorvin, ProcessAndResetNeitherAllocateNorLock) {
    // Taken before the loop, so each load inside the loop restores the starting state.
    const std::string saved = save();
    std::vector<float> left(512), right(512);
    quorvin::host::ClapEventList in;
    clap_event_transport_t transport{};
    // Only the tempo flag is set, at 126 BPM; the tempo event at frame 200 changes it partway
    // through the block.
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 126.0;

    std::size_t allocations = 0;
    std::size_t locks = 0;
    for (int block = 0; block < 120; ++block) {
        // The sine index continues across blocks (s + 512 * block), so the input has no jump at
        // block edges.
        for (std::size_t s = 0; s < left.size(); ++s)
            left[s] = right[s] = 0.2f * std::sin(0.01f * static_cast<float>(s + 512 * block));
        // Automation of every kind of parameter, notes in both dialects and tempo changes, all
        // cutting the block; stepped parameters travel as plain values, floats normalised.
        in.clear();
        // Event times rise from 0 to 400 within the 512 frames, because CLAP expects input events
        // sorted by time.
        in.param(0, fw::param_hash("mod_depth"), block % 3 ? 0.7 : 0.0);
        // mod_target goes as a plain step from 0 to 3, and mod_sync as 0 or 1.
        in.param(3, fw::param_hash("mod_target"), block % 4);
        in.param(5, fw::param_hash("mod_sync"), block % 2);
        in.note(9, true, static_cast<int16_t>(40 + block % 40), 0.9);
        in.param(40, fw::param_hash("exc_source"), 1 + block % 3);
        // exc_source runs from 1 to 3 and node_count from 2 to 8, both as plain values.
        in.param(77, fw::param_hash("node_count"), 2 + block % 7);
        in.midi(100, 0x90, 64, 0); // a MIDI note-on at velocity 0: a note-off
        // Freeze is on for the first 5 of every 30 blocks.
        in.param(130, fw::param_hash("freeze_mode"), block % 30 < 5 ? 1 : 0);
        in.tempo(200, 90.0 + block);
        in.param(311, fw::param_hash("mix"), block % 2 ? 0.4 : 1.0);
        // Notes go on at keys 40 to 79, so this note-off at key 60 meets a held key only when
        // block % 40 is 20.
        in.note(400, false, 60, 0.0);
        // A panic request comes every 17th block, before the counters exist.
        if (block % 17 == 0) quorvin().viz_data->trigger_panic();
        // Built each block outside the counted scope, so copying the saved text is not measured.
        MemoryStream stream{saved};
        // Loads happen at blocks 10, 30, ..., 110, on the test thread and before processing.
        if (block % 20 == 10) {
            ASSERT_TRUE(state->load(plugin, &stream.in)); // the reset is left to the next block
        }

        {
            test_support::AllocationCounter allocation_counter;
            LockCounter lock_counter;
            EXPECT_EQ(run(left, right, 512, in, &transport), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
            // Reset runs at blocks 0, 25, 50, 75 and 100, inside the counted scope, so it is
            // measured together with process.
            if (block % 25 == 0) plugin->reset(plugin);
            allocations += allocation_counter.allocations();
            locks += lock_counter.locks();
        }
        // The block number in the message names the block whose output went non-finite.
        ASSERT_TRUE(all_finite(left) && all_finite(right)) << block;
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
}

TEST_F(ClapQuorvin, StateLoadsOnTheMainThreadRunBesideProcessing) {
    const std::string first = save();
    // Setting the shared parameters directly changes what the next save writes.
    quorvin::params::QuorvinParams& p = *quorvin().shared_params;
    p.mix.set_normalized(0.25);
    p.node_count.set_normalized(1.0);
    // The two states differ in mix and in node count, which is set to its maximum.
    const std::string second = save();

    // The input goes on through the dry path of both states: no block has a reason to be
    // silent while states load.
    std::atomic<bool> stop{false};
    // These are shared between the audio thread and the test thread, hence atomic.
    std::atomic<int> blocks{0};
    std::atomic<int> silent_blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        quorvin::host::ClapEventList in;
        // in is never cleared, so the same note-on at frame 3 is sent with every block.
        in.note(3, true, 60, 1.0);
        while (!stop.load()) {
            // The input is a constant nonzero value, so any dry path gives nonzero output.
            std::fill(left.begin(), left.end(), 0.1f);
            std::fill(right.begin(), right.end(), -0.1f);
            run(left, right, 256, in);
            if (!all_finite(left) || !all_finite(right)) finite = false;
            if (all_silent(left, right)) silent_blocks.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 100; ++i) {
        // Even i loads second and odd i loads first, so the last load, i = 99, leaves first in
        // place.
        MemoryStream stream{i % 2 ? first : second};
        EXPECT_TRUE(state->load(plugin, &stream.in));
    }
    // The last load is the first state; let the audio thread pick it up.
    const int seen = blocks.load();
    // A block already under way when the last load returned may have started before it; waiting
    // for two more blocks guarantees at least one block began after the load.
    while (blocks.load() < seen + 2)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_TRUE(finite.load());
    EXPECT_EQ(silent_blocks.load(), 0) << "of " << blocks.load() << " blocks";
    // The saved text must match first exactly, so the final load replaced everything the second
    // state changed.
    EXPECT_EQ(save(), first);
    // The engine's node count must follow the loaded parameter, not a value left over from an
    // earlier load.
    EXPECT_EQ(quorvin().network.num_nodes, static_cast<std::size_t>(p.node_count.value()));
}

TEST_F(ClapQuorvin, StateLoadIntoAnActiveInstanceStartsTheNextBlockFromSilence) {
    const std::string saved = save();
    std::vector<float> left(1024), right(1024);
    quorvin::host::ClapEventList in;
    // Sent only with the first block, because in is cleared after each run.
    in.param(0, fw::param_hash("exc_source"), 1); // Impulse
    in.note(0, true, 60, 1.0);
    for (int block = 0; block < 12; ++block) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        // The input is silent, so everything in the output comes from the struck note.
        run(left, right, 1024, in);
        in.clear();
    }
    // The tail must still sound after 12 blocks of 1024 frames, or the silence check below would
    // prove nothing.
    ASSERT_NE(left.back(), 0.0f) << "the note should still ring";

    MemoryStream stream{saved};
    ASSERT_TRUE(state->load(plugin, &stream.in));
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    // in is empty here, so no new note can sound; any output would be left over from before the
    // load.
    run(left, right, 1024, in);
    EXPECT_EQ(left, std::vector<float>(1024, 0.0f));
    EXPECT_EQ(right, std::vector<float>(1024, 0.0f));
}

// An open editor learns of every state the host loads, and of nothing else.
TEST_F(ClapQuorvin, EachStateLoadIsCountedForTheEditor) {
    // A good load raises the count by exactly one; a rejected load leaves it unchanged.
    const uint32_t before = quorvin().viz_data->host_state_loads();
    MemoryStream stream{save()};
    ASSERT_TRUE(state->load(plugin, &stream.in));
    EXPECT_EQ(quorvin().viz_data->host_state_loads(), before + 1);
    // A cut-off text that the state load must reject.
    MemoryStream broken{"{\"version\""};
    EXPECT_FALSE(state->load(plugin, &broken.in));
    EXPECT_EQ(quorvin().viz_data->host_state_loads(), before + 1);
}

// ---- VST3 ----

using namespace fw::vst3;
using Vst3Wrapper = fw::vst3::Wrapper<quorvin::Quorvin>;

// Runs the same checks through the VST3 wrapper, using a helper instance that builds each process
// call.
class Vst3Quorvin : public ::testing::Test {
protected:
    // Asks the wrapper for a new component by its interface id; on failure, obj stays null and
    // that null goes on to the instance.
    static IComponent* create() {
        void* obj = nullptr;
        EXPECT_EQ(Vst3Wrapper::create(iid::IComponent.bytes, &obj), kResultOk);
        return static_cast<IComponent*>(obj);
    }

    void SetUp() override {
        // Initialises with the host application's unknown, then starts at 48 kHz with 512-frame
        // blocks.
        ASSERT_EQ(instance.initialize(host.unknown(), nullptr), kResultOk);
        ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    }

    quorvin::Quorvin& quorvin() { return Vst3Wrapper::of(instance.component()).plugin(); }

    tresult run(std::vector<float>& left, std::vector<float>& right, int32_t frames,
                IParameterChanges* changes = nullptr, IEventList* events = nullptr) {
        quorvin::host::Vst3Instance::Block block;
        // Input and output share the vectors, so each block is processed in place.
        block.inputs[0] = block.outputs[0] = left.data();
        block.inputs[1] = block.outputs[1] = right.data();
        block.frames = frames;
        block.changes = changes;
        block.events = events;
        // Every block reports the same fixed tempo of 117.
        block.tempo = 117.0;
        return instance.process(block);
    }

    quorvin::host::HostApplication host;
    // Declared after host, so host is built first and destroyed last; the instance takes the
    // component created when the fixture is constructed.
    quorvin::host::Vst3Instance instance{create()};
};

TEST_F(Vst3Quorvin, ProcessNeitherAllocatesNorLocksAcrossRestartsAndStateLoads) {
    // Taken before the loop, so each load inside the loop restores the starting state.
    const auto saved = instance.save_state();
    ASSERT_TRUE(saved.has_value());
    std::vector<float> left(512), right(512);
    quorvin::host::ParameterChanges changes;
    quorvin::host::EventList events;
    // Kept so processing can be switched off and on directly through its vtable.
    IAudioProcessor* processor = instance.processor();

    std::size_t allocations = 0;
    std::size_t locks = 0;
    for (int block = 0; block < 120; ++block) {
        std::fill(left.begin(), left.end(), 0.1f);
        std::fill(right.begin(), right.end(), 0.1f);
        changes.clear();
        events.clear();
        // VST3 changes are all normalised: mod_target moves in thirds, node_count in sixths, and
        // freeze is 1/3 for the first 5 of every 30 blocks.
        changes.add(fw::param_hash("mod_depth"), 0, block % 3 ? 0.7 : 0.0);
        changes.add(fw::param_hash("mod_target"), 4, (block % 4) / 3.0);
        changes.add(fw::param_hash("node_count"), 90, (block % 7) / 6.0);
        changes.add(fw::param_hash("freeze_mode"), 300, block % 30 < 5 ? 1.0 / 3.0 : 0.0);
        // The note-on at offset 7 uses keys 40 to 79; the note-off at offset 250 is always on key
        // 60.
        events.add_note_on(7, static_cast<int16_t>(40 + block % 40), 0.8f);
        events.add_note_off(250, 60);
        if (block % 17 == 0) quorvin().viz_data->trigger_panic();
        // Processing switched off and on again: the next block starts with a reset.
        if (block % 10 == 5) {
            // At blocks 5, 15, ..., 115, processing is turned off and on before the counted call.
            processor->vtbl->set_processing(processor, 0);
            processor->vtbl->set_processing(processor, 1);
        }
        // A state load leaves the engine's re-initialise and reset to the next block.
        if (block % 20 == 10) {
            // Loads happen at blocks 10, 30, ..., 110, before the counted call.
            ASSERT_EQ(instance.load_state(*saved), kResultOk);
        }

        {
            test_support::AllocationCounter allocation_counter;
            LockCounter lock_counter;
            // Only the process call sits inside the counters.
            EXPECT_EQ(run(left, right, 512, changes.changes(), events.list()), kResultOk);
            allocations += allocation_counter.allocations();
            locks += lock_counter.locks();
        }
        ASSERT_TRUE(all_finite(left) && all_finite(right)) << block;
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
}

TEST_F(Vst3Quorvin, StateLoadsOnTheMainThreadRunBesideProcessing) {
    const auto first = instance.save_state();
    ASSERT_TRUE(first.has_value());
    quorvin::params::QuorvinParams& p = *quorvin().shared_params;
    p.mix.set_normalized(0.25);
    p.node_count.set_normalized(1.0);
    const auto second = instance.save_state();
    ASSERT_TRUE(second.has_value());

    // The input goes on through the dry path of both states: no block has a reason to be
    // silent while states load.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> silent_blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        quorvin::host::EventList events;
        // Never cleared, so this note-on is sent with every block.
        events.add_note_on(3, 60, 1.0f);
        while (!stop.load()) {
            std::fill(left.begin(), left.end(), 0.1f);
            std::fill(right.begin(), right.end(), -0.1f);
            run(left, right, 256, nullptr, events.list());
            if (!all_finite(left) || !all_finite(right)) finite = false;
            if (all_silent(left, right)) silent_blocks.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(instance.load_state(i % 2 ? *first : *second, 97), kResultOk);
    // The last load is the first state; let the audio thread pick it up.
    const int seen = blocks.load();
    // Waiting for two more blocks guarantees at least one block started after the last load.
    while (blocks.load() < seen + 2)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_TRUE(finite.load());
    EXPECT_EQ(silent_blocks.load(), 0) << "of " << blocks.load() << " blocks";
    // Compares the optional returned by save with first, so the save must succeed and match
    // exactly.
    EXPECT_EQ(instance.save_state(), first);
    EXPECT_EQ(quorvin().network.num_nodes, static_cast<std::size_t>(p.node_count.value()));
}

TEST_F(Vst3Quorvin, EachStateLoadIsCountedForTheEditor) {
    const uint32_t before = quorvin().viz_data->host_state_loads();
    const auto saved = instance.save_state();
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(instance.load_state(*saved), kResultOk);
    EXPECT_EQ(quorvin().viz_data->host_state_loads(), before + 1);
    // The same cut-off text must fail and leave the count unchanged.
    EXPECT_NE(instance.load_state("{\"version\""), kResultOk);
    EXPECT_EQ(quorvin().viz_data->host_state_loads(), before + 1);
}

TEST_F(Vst3Quorvin, StateLoadIntoAnActiveInstanceStartsTheNextBlockFromSilence) {
    const auto saved = instance.save_state();
    ASSERT_TRUE(saved.has_value());
    std::vector<float> left(1024), right(1024);
    quorvin::host::ParameterChanges changes;
    quorvin::host::EventList events;
    // 1/3 is the normalised value for the step named in the comment.
    changes.add(fw::param_hash("exc_source"), 0, 1.0 / 3.0); // Impulse
    events.add_note_on(0, 60, 1.0f);
    for (int block = 0; block < 12; ++block) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        run(left, right, 1024, changes.changes(), events.list());
        // Changes and events go only with the first block.
        changes.clear();
        events.clear();
    }
    ASSERT_NE(left.back(), 0.0f) << "the note should still ring";

    ASSERT_EQ(instance.load_state(*saved), kResultOk);
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    // No changes or events are sent, so only state left from before the load could make sound.
    run(left, right, 1024);
    EXPECT_EQ(left, std::vector<float>(1024, 0.0f));
    EXPECT_EQ(right, std::vector<float>(1024, 0.0f));
}

} // namespace
} // namespace plugin_test
