/*
 * Drives a ProbePlugin wrapped as a VST3 component through a host-side Vst3Instance, with host
 * application, component handler, parameter queue, event list and memory stream objects. The tests
 * cover interfaces, buses and arrangements, parameter info and text conversion, block splitting at
 * parameter points and note offsets, silence flags, state save and load, gestures reported to the
 * handler, echo handling and allocation-free processing. The fixture creates and initialises the
 * instance and reaches the plugin through Probe::of. Tests call instance.start before processing;
 * block() points at the fixture's buffers and lists, and run() clears the plugin's record first.
 */
#include "probe_plugin.h"

#include "vst3/wrapper.h"
#include "vst3_host_objects.h"
#include "vst3_instance.h"

#include <allocation_counter.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace fw::vst3 {
namespace {

using testing::ProbePlugin;
using Probe = Wrapper<ProbePlugin>;
using quorvin::host::ComponentHandler;
using quorvin::host::EventList;
using quorvin::host::HostApplication;
using quorvin::host::MemoryStream;
using quorvin::host::ParameterChanges;
using quorvin::host::Vst3Instance;

// EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in functions
// returning void. On failure, obj is returned unchanged.
IComponent* create_component() {
    void* obj = nullptr;
    EXPECT_EQ(Probe::create(iid::IComponent.bytes, &obj), kResultOk);
    return static_cast<IComponent*>(obj);
}

// The members are initialised in declaration order, so instance exists before plugin and
// controller read from it.
struct WrapperTest : ::testing::Test {
    HostApplication host;
    ComponentHandler handler;
    Vst3Instance instance{create_component()};
    ProbePlugin& plugin = Probe::of(instance.component()).plugin();
    IEditController* controller = instance.controller();

    // The inputs hold 1.0, so each output sample equals the gain applied to it. The outputs start
    // at -7, so a sample the wrapper never wrote stands out.
    std::vector<float> in_l = std::vector<float>(256, 1.0f), in_r = in_l;
    std::vector<float> out_l = std::vector<float>(256, -7.0f), out_r = out_l;
    ParameterChanges changes;
    EventList events;

    void SetUp() override {
        ASSERT_NE(instance.processor(), nullptr);
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(instance.initialize(host.unknown(), handler.handler()), kResultOk);
    }

    // The changes and events lists are attached to every block, so whatever was added before a run
    // is delivered, and again on later runs until it is cleared.
    Vst3Instance::Block block(int32_t frames) {
        Vst3Instance::Block b;
        b.inputs[0] = in_l.data();
        b.inputs[1] = in_r.data();
        b.outputs[0] = out_l.data();
        b.outputs[1] = out_r.data();
        b.frames = frames;
        b.changes = changes.changes();
        b.events = events.list();
        return b;
    }

    // Clearing the record first makes the piece and note counts describe this block only.
    tresult run(int32_t frames) {
        plugin.clear_record();
        auto b = block(frames);
        return instance.process(b);
    }

    ParamID id(const char* name) { return param_hash(name); }
};

TEST_F(WrapperTest, OffersEveryFaceOfOneObject) {
    const Uid* offered[] = {&iid::FUnknown,
                            &iid::IPluginBase,
                            &iid::IComponent,
                            &iid::IAudioProcessor,
                            &iid::IEditController,
                            &iid::IMidiMapping,
                            &iid::INoteExpressionController,
                            &iid::IProcessContextRequirements,
                            &iid::IUnitInfo};
    for (const Uid* iid : offered) {
        auto* face = query<FUnknown>(instance.component(), *iid);
        ASSERT_NE(face, nullptr);
        // Any face leads back to the same object: asking it for IComponent gives the same face.
        auto* component = query<IComponent>(face, iid::IComponent);
        EXPECT_EQ(component, instance.component());
        // Both faces are released, because each successful query adds a reference.
        release(component);
        release(face);
    }
    for (const Uid* missing : {&iid::IPlugView, &iid::IConnectionPoint, &iid::IBStream})
        EXPECT_EQ(query<FUnknown>(instance.component(), *missing), nullptr);

    // obj starts non-null, pointing at itself, so the expectation below shows that a refused
    // create resets it to null.
    void* obj = &obj;
    EXPECT_EQ(Probe::create(iid::IPlugView.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST_F(WrapperTest, BusesAreOneStereoInputOneStereoOutputAndOneNoteInput) {
    IComponent* c = instance.component();
    EXPECT_EQ(c->vtbl->get_bus_count(c, kAudio, kInput), 1);
    EXPECT_EQ(c->vtbl->get_bus_count(c, kAudio, kOutput), 1);
    EXPECT_EQ(c->vtbl->get_bus_count(c, kEvent, kInput), 1);
    EXPECT_EQ(c->vtbl->get_bus_count(c, kEvent, kOutput), 0);

    struct Case {
        MediaType type;
        BusDirection dir;
        int32_t channels;
        const char* name;
    };
    // The audio buses have 2 channels and the note bus has 16. All three are main buses, active by
    // default, and can be activated.
    for (const Case& k : {Case{kAudio, kInput, 2, "Input"}, Case{kAudio, kOutput, 2, "Output"},
                          Case{kEvent, kInput, 16, "Note Input"}}) {
        BusInfo bus{};
        ASSERT_EQ(c->vtbl->get_bus_info(c, k.type, k.dir, 0, bus), kResultOk);
        EXPECT_EQ(bus.media_type, k.type);
        EXPECT_EQ(bus.direction, k.dir);
        EXPECT_EQ(bus.channel_count, k.channels);
        EXPECT_EQ(to_utf8(bus.name, 128), k.name);
        EXPECT_EQ(bus.bus_type, kMain);
        EXPECT_EQ(bus.flags, kDefaultActive);
        EXPECT_EQ(c->vtbl->activate_bus(c, k.type, k.dir, 0, 1), kResultOk);
    }
    BusInfo bus{};
    // An index past the single bus, a direction with no bus, and a negative index are all argument
    // errors.
    EXPECT_EQ(c->vtbl->get_bus_info(c, kAudio, kInput, 1, bus), kInvalidArgument);
    EXPECT_EQ(c->vtbl->get_bus_info(c, kEvent, kOutput, 0, bus), kInvalidArgument);
    EXPECT_EQ(c->vtbl->get_bus_info(c, kAudio, kOutput, -1, bus), kInvalidArgument);
    EXPECT_EQ(c->vtbl->activate_bus(c, kAudio, kInput, 1, 1), kInvalidArgument);
}

TEST_F(WrapperTest, AcceptsOnlyStereoThirtyTwoBitProcessingWithoutLatencyAndWithAnOpenTail) {
    IAudioProcessor* p = instance.processor();
    struct Case {
        std::vector<SpeakerArrangement> ins, outs;
        tresult expected;
    };
    // Only one stereo input with one stereo output is accepted. An empty input list, mono and
    // extra buses are all refused.
    const Case cases[] = {
        {{kStereo}, {kStereo}, kResultTrue}, {{kMono}, {kMono}, kResultFalse},
        {{kStereo}, {kMono}, kResultFalse},  {{kStereo, kStereo}, {kStereo}, kResultFalse},
        {{}, {kStereo}, kResultFalse},       {{0x3F}, {0x3F}, kResultFalse}, // 5.1
    };
    for (Case k : cases)
        EXPECT_EQ(p->vtbl->set_bus_arrangements(p, k.ins.data(), int32_t(k.ins.size()),
                                                k.outs.data(), int32_t(k.outs.size())),
                  k.expected);
    SpeakerArrangement arr = 0;
    // After the refused arrangements, the output still reports stereo.
    EXPECT_EQ(p->vtbl->get_bus_arrangement(p, kOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, kStereo);
    EXPECT_EQ(p->vtbl->get_bus_arrangement(p, kInput, 1, arr), kInvalidArgument);

    EXPECT_EQ(p->vtbl->can_process_sample_size(p, kSample32), kResultTrue);
    EXPECT_EQ(p->vtbl->can_process_sample_size(p, kSample64), kResultFalse);
    ProcessSetup setup64{kRealtime, kSample64, 512, 48000.0};
    // A setup asking for 64-bit samples is refused, matching can_process_sample_size.
    EXPECT_EQ(p->vtbl->setup_processing(p, setup64), kResultFalse);
    EXPECT_EQ(p->vtbl->get_latency_samples(p), 0u);
    EXPECT_EQ(p->vtbl->get_tail_samples(p), 0xFFFFFFFFu); // kInfiniteTail, as published

    auto* requirements =
        query<IProcessContextRequirements>(instance.component(), iid::IProcessContextRequirements);
    // Tempo is the only context field the wrapper asks for.
    EXPECT_EQ(requirements->vtbl->get_process_context_requirements(requirements), kNeedTempo);
    release(requirements);
}

TEST_F(WrapperTest, ParameterInfosCarryStableIdsFlagsStepsAndUnits) {
    struct Case {
        const char* id;
        const char* title;
        const char* units;
        int32_t steps;
        int32_t flags;
        const char* unit_name;
    };
    // The rows are in parameter index order, 0 to 4. The hidden mask has 268435455 steps, which is
    // 2^28 - 1.
    const Case cases[] = {
        {"gain", "Gain", "x", 0, kCanAutomate, "Root"},
        {"steps", "Steps", "", 6, kCanAutomate, "Group A"},
        {"mode", "Mode", "", 2, kCanAutomate | kIsList, "Group A"},
        {"flag", "Flag", "", 1, kCanAutomate, "Group B"},
        {"secret", "Secret", "", 268435455, kIsHidden | kIsReadOnly, "Root"},
    };
    auto* units = query<IUnitInfo>(instance.component(), iid::IUnitInfo);
    ASSERT_EQ(controller->vtbl->get_parameter_count(controller), 5);
    ASSERT_EQ(units->vtbl->get_unit_count(units), 3);
    for (int32_t i = 0; i < 5; ++i) {
        const Case& k = cases[i];
        ParameterInfo info{};
        ASSERT_EQ(controller->vtbl->get_parameter_info(controller, i, info), kResultOk);
        EXPECT_EQ(info.id, param_hash(k.id)) << k.id;
        // Every id is checked to stay below 0x80000000.
        EXPECT_LT(info.id, 0x80000000u);
        EXPECT_EQ(to_utf8(info.title, 128), k.title);
        EXPECT_EQ(to_utf8(info.units, 128), k.units) << k.id;
        EXPECT_EQ(info.step_count, k.steps) << k.id;
        EXPECT_EQ(info.flags, k.flags) << k.id;
        // No parameter may be automatable and read-only at once.
        EXPECT_FALSE((info.flags & kCanAutomate) && (info.flags & kIsReadOnly));
        EXPECT_GE(info.default_normalized_value, 0.0);
        EXPECT_LE(info.default_normalized_value, 1.0);
        UnitInfo unit{};
        ASSERT_EQ(units->vtbl->get_unit_info(units, info.unit_id, unit), kResultOk);
        EXPECT_EQ(to_utf8(unit.name, 128), k.unit_name) << k.id;
        // The root unit has no parent, and every other unit's parent is the root.
        EXPECT_EQ(unit.parent_unit_id, unit.id == kRootUnitId ? kNoParentUnitId : kRootUnitId);
    }
    ParameterInfo info{};
    EXPECT_EQ(controller->vtbl->get_parameter_info(controller, 5, info), kInvalidArgument);
    EXPECT_EQ(controller->vtbl->get_parameter_info(controller, -1, info), kInvalidArgument);
    UnitInfo unit{};
    EXPECT_EQ(units->vtbl->get_unit_info(units, 3, unit), kInvalidArgument);
    EXPECT_EQ(units->vtbl->get_program_list_count(units), 0);
    release(units);
}

TEST_F(WrapperTest, ValueTextsAndNormalisedValues) {
    String128 text{};
    auto& c = *controller->vtbl;
    // With three variants, normalised 1.0 is the last one, "Three".
    ASSERT_EQ(c.get_param_string_by_value(controller, id("mode"), 1.0, text), kResultOk);
    EXPECT_EQ(to_utf8(text, 128), "Three");
    ASSERT_EQ(c.get_param_string_by_value(controller, id("flag"), 1.0, text), kResultOk);
    EXPECT_EQ(to_utf8(text, 128), "On");

    String128 input{};
    // The surrounding spaces are ignored. "Two" is index 1 of 3, so its normalised value is 1 / (3
    // - 1) = 0.5.
    copy_text(input, " Two ");
    ParamValue value = -1.0;
    ASSERT_EQ(c.get_param_value_by_string(controller, id("mode"), input, value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 0.5);
    copy_text(input, "Four");
    // An unknown text gives kResultFalse, while an unknown id is an argument error in both
    // directions.
    EXPECT_EQ(c.get_param_value_by_string(controller, id("mode"), input, value), kResultFalse);
    EXPECT_EQ(c.get_param_value_by_string(controller, 12345, input, value), kInvalidArgument);
    EXPECT_EQ(c.get_param_string_by_value(controller, 12345, 0.5, text), kInvalidArgument);

    // The hidden 28-bit mask survives the normalised round trip exactly.
    const double mask = (1 << 27) + 1;
    // The mask (1 << 27) + 1 = 134217729 must come back from normalised form as exactly the same
    // double.
    const double n = c.plain_param_to_normalized(controller, id("secret"), mask);
    EXPECT_EQ(c.normalized_param_to_plain(controller, id("secret"), n), mask);

    // 0.5 sets steps to 5 and reads back as 0.5.
    EXPECT_EQ(c.set_param_normalized(controller, id("steps"), 0.5), kResultOk);
    EXPECT_EQ(plugin.steps.value(), 5);
    EXPECT_DOUBLE_EQ(c.get_param_normalized(controller, id("steps")), 0.5);
    EXPECT_EQ(c.set_param_normalized(controller, 12345, 0.5), kInvalidArgument);
}

TEST_F(WrapperTest, ActivationInitialisesWithTheHostSetupAndProcessingStartResets) {
    // start passes the sample rate and maximum block length, and the plugin's initialize sees
    // both.
    ASSERT_EQ(instance.start(96000.0, 333), kResultOk);
    EXPECT_EQ(plugin.initialize_calls, 1);
    EXPECT_FLOAT_EQ(plugin.last_config.sample_rate, 96000.0f);
    EXPECT_EQ(plugin.last_config.max_frames, 333u);
    const int resets = plugin.reset_calls;
    ASSERT_EQ(run(16), kResultOk);
    // The reset happens on the first processed block rather than at activation, and only once.
    EXPECT_EQ(plugin.reset_calls, resets + 1); // processing start, taken at the first block
    ASSERT_EQ(run(16), kResultOk);
    EXPECT_EQ(plugin.reset_calls, resets + 1);
}

TEST_F(WrapperTest, ProcessBeforeActivationIsRefusedWithSilence) {
    // Before activation the plugin runs no piece, and the first 32 outputs are zeroed over their
    // starting -7.
    EXPECT_EQ(run(32), kNotInitialized);
    EXPECT_EQ(plugin.piece_count, 0u);
    EXPECT_TRUE(std::all_of(out_l.begin(), out_l.begin() + 32, [](float s) { return s == 0; }));
}

TEST_F(WrapperTest, ParameterPointsCutTheBlockAndNotesLandAtTheirOffsets) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    // Gain's plain value is twice its normalised value, so 0.25 gives 0.5 and 1.0 gives 2.
    changes.add(id("gain"), 0, 0.25);  // gain 0.5 from the start
    changes.add(id("gain"), 40, 1.0);  // gain 2 from sample 40
    changes.add(id("steps"), 10, 1.0); // another queue cuts at 10
    changes.add(id("flag"), 10, 1.0);  // a second point at 10 makes no extra piece
    events.add_note_on(5, 60, 0.8f);
    events.add_note_on(10, 62, 0.5f); // same sample as a cut: sounds with the new values
    events.add_note_off(63, 60);
    ASSERT_EQ(run(64), kResultOk);

    // The cuts fall at 0, 10 and 40, giving pieces of 10, 30 and 24 samples, 64 in all. Two points
    // at sample 10 make a single cut.
    ASSERT_EQ(plugin.piece_count, 3u);
    const uint32_t starts[] = {0, 10, 40};
    const uint32_t lengths[] = {10, 30, 24};
    const float gains[] = {0.5f, 0.5f, 2.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(plugin.pieces[i].start, starts[i]);
        EXPECT_EQ(plugin.pieces[i].frames, lengths[i]);
        EXPECT_FLOAT_EQ(plugin.pieces[i].gain, gains[i]);
    }
    // steps at normalised 1.0 reads as 8.
    EXPECT_EQ(plugin.steps.value(), 8);
    EXPECT_TRUE(plugin.flag.value());

    ASSERT_EQ(plugin.note_count, 3u);
    EXPECT_EQ(plugin.notes[0].at, 5u);
    EXPECT_EQ(plugin.notes[0].event.kind, NoteEventKind::NoteOn);
    EXPECT_EQ(plugin.notes[0].event.note, 60);
    EXPECT_FLOAT_EQ(plugin.notes[0].event.velocity, 0.8f);
    // The note at 10 falls on a cut and is delivered with the second piece's offset.
    EXPECT_EQ(plugin.notes[1].at, 10u);
    EXPECT_EQ(plugin.notes[2].at, 63u);
    EXPECT_EQ(plugin.notes[2].event.kind, NoteEventKind::NoteOff);

    // The audio followed the gain of each piece, in place on the output.
    EXPECT_FLOAT_EQ(out_l[0], 0.5f);
    EXPECT_FLOAT_EQ(out_r[39], 0.5f);
    EXPECT_FLOAT_EQ(out_l[40], 2.0f);
    // The result is written to the output buffers, and the input stays at 1.0.
    EXPECT_EQ(in_l[40], 1.0f); // the input is left alone
}

TEST_F(WrapperTest, HostileOffsetsAreClampedIntoTheBlock) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    // -5 is clamped to 0 and 99 to the last sample, 15, so the block splits into pieces of 15 and
    // 1. Normalised 0.5 gives gain 1.
    changes.add(id("gain"), -5, 0.5);  // before the block: from the start
    changes.add(id("steps"), 99, 1.0); // past the end: at the last sample
    events.add_note_on(200, 60, 1.0f);
    events.add_note_on(-3, 61, 1.0f);   // out of order and negative
    events.add_note_on(3, 62, 1.0f, 1); // a bus the plug-in does not have
    ASSERT_EQ(run(16), kResultOk);
    ASSERT_EQ(plugin.piece_count, 2u);
    EXPECT_EQ(plugin.pieces[0].frames, 15u);
    EXPECT_EQ(plugin.pieces[1].frames, 1u);
    EXPECT_FLOAT_EQ(plugin.pieces[0].gain, 1.0f);
    // The notes at 200 and -3 are clamped into the block, and the note on bus 1 is dropped,
    // leaving two.
    ASSERT_EQ(plugin.note_count, 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT(plugin.notes[i].at, 16u);
}

TEST_F(WrapperTest, LongBlocksAreCutToThePreparedLength) {
    // The prepared maximum is 32, so a 100-sample block is processed in pieces of at most 32.
    ASSERT_EQ(instance.start(48000.0, 32), kResultOk);
    changes.add(id("gain"), 50, 0.0);
    events.add_note_on(70, 60, 1.0f);
    ASSERT_EQ(run(100), kResultOk);
    uint32_t total = 0;
    for (size_t i = 0; i < plugin.piece_count; ++i) {
        EXPECT_LE(plugin.pieces[i].frames, 32u);
        // The pieces are contiguous, and each piece's start is the sum of the earlier lengths.
        // Gain 0 applies from sample 50 onward.
        EXPECT_EQ(plugin.pieces[i].start, total);
        EXPECT_FLOAT_EQ(plugin.pieces[i].gain, plugin.pieces[i].start >= 50 ? 0.0f : 1.0f);
        total += plugin.pieces[i].frames;
    }
    EXPECT_EQ(total, 100u);
    ASSERT_EQ(plugin.note_count, 1u);
    // The note offset is still reported as 70 from the block's start.
    EXPECT_EQ(plugin.notes[0].at, 70u);
}

#if defined(__x86_64__) || defined(_M_X64)
TEST_F(WrapperTest, DenormalsAreFlushedDuringProcessAndTheHostModeRestored) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    constexpr uint32_t flush_bits = 0x8040; // flush-to-zero and denormals-are-zero
    const uint32_t host_mode = _mm_getcsr();
    // Flushing is cleared before the run so that the plugin setting it is visible. The host mode
    // is restored before any assertion, so a failure cannot leave the thread's mode changed.
    _mm_setcsr(host_mode & ~flush_bits);
    const tresult result = run(8);
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(host_mode);
    ASSERT_EQ(result, kResultOk);
    EXPECT_EQ(plugin.mxcsr_in_process & flush_bits, flush_bits);
    EXPECT_EQ(after & flush_bits, 0u);
}
#endif

TEST_F(WrapperTest, ASetupWhileActiveWaitsForTheNextActivation) {
    ASSERT_EQ(instance.start(48000.0, 32), kResultOk);
    ProcessSetup bigger{kRealtime, kSample32, 4096, 96000.0};
    ASSERT_EQ(instance.processor()->vtbl->setup_processing(instance.processor(), bigger),
              kResultOk);
    // While active, blocks still use the 32-sample maximum, and the new setup takes effect only on
    // reactivation.
    ASSERT_EQ(run(100), kResultOk);
    for (size_t i = 0; i < plugin.piece_count; ++i)
        EXPECT_LE(plugin.pieces[i].frames, 32u);
    IComponent* c = instance.component();
    c->vtbl->set_active(c, 0);
    c->vtbl->set_active(c, 1);
    EXPECT_FLOAT_EQ(plugin.last_config.sample_rate, 96000.0f);
    EXPECT_EQ(plugin.last_config.max_frames, 4096u);
}

TEST_F(WrapperTest, TempoComesFromAValidProcessContextOnly) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    auto b = block(8);
    b.tempo = 133.0;
    ASSERT_EQ(instance.process(b), kResultOk);
    // The plugin sees the tempo when the block carries it.
    EXPECT_EQ(plugin.pieces[0].tempo, 133.0);
    plugin.clear_record();
    b.tempo.reset();
    ASSERT_EQ(instance.process(b), kResultOk);
    // Without a tempo in the block, the plugin gets no value rather than a default.
    EXPECT_FALSE(plugin.pieces[0].tempo.has_value());
}

TEST_F(WrapperTest, EmptyAndIncompleteBlocks) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);

    // Zero frames: the changes still land and the plug-in runs its per-piece work once.
    changes.add(id("gain"), 0, 0.0);
    // Even with zero frames, one empty piece runs and the gain change lands.
    ASSERT_EQ(run(0), kResultOk);
    EXPECT_EQ(plugin.piece_count, 1u);
    EXPECT_EQ(plugin.pieces[0].frames, 0u);
    EXPECT_FLOAT_EQ(plugin.gain.value(), 0.0f);
    changes.clear();

    // No buffers at all (a parameter flush).
    plugin.clear_record();
    ProcessData data{};
    data.symbolic_sample_size = kSample32;
    data.num_samples = 0;
    // ProcessData with no buffers, with zero samples and with 64 announced, both succeed, and
    // every piece sees zero channels.
    EXPECT_EQ(instance.processor()->vtbl->process(instance.processor(), data), kResultOk);
    data.num_samples = 64; // frames announced but no buffers: nothing is touched
    EXPECT_EQ(instance.processor()->vtbl->process(instance.processor(), data), kResultOk);
    for (size_t i = 0; i < plugin.piece_count; ++i)
        EXPECT_EQ(plugin.pieces[i].channels, 0u);

    // A mono output: the plug-in leaves the buffer alone and the channel is silenced.
    float mono[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    float* mono_channels[] = {mono};
    AudioBusBuffers out{};
    out.num_channels = 1;
    out.channel_buffers32 = mono_channels;
    data.num_samples = 8;
    data.num_outputs = 1;
    data.outputs = &out;
    // A single mono output is zeroed and flagged silent in bit 0.
    EXPECT_EQ(instance.processor()->vtbl->process(instance.processor(), data), kResultOk);
    EXPECT_TRUE(std::all_of(mono, mono + 8, [](float s) { return s == 0.0f; }));
    EXPECT_EQ(out.silence_flags, 1u);

    // 64-bit samples are refused without touching the buffers.
    auto b = block(8);
    b.symbolic_sample_size = kSample64;
    std::fill(out_l.begin(), out_l.end(), 3.0f);
    // 64-bit samples give kInvalidArgument, and the output keeps the 3.0 written before.
    EXPECT_EQ(instance.process(b), kInvalidArgument);
    EXPECT_EQ(out_l[0], 3.0f);
}

TEST_F(WrapperTest, SilenceFlagsFollowTheAudio) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    auto b = block(32);
    // Bits 0 and 1 flag the two input channels silent. The output is then zeroed and flagged
    // silent although the input buffers hold ones.
    b.input_silence = 0x3; // flagged silent, although the buffers hold ones
    ASSERT_EQ(instance.process(b), kResultOk);
    EXPECT_EQ(out_l[0], 0.0f);
    EXPECT_EQ(out_r[31], 0.0f);
    EXPECT_EQ(b.output_silence, 0x3u);

    b.input_silence = 0x2; // only the right channel is silent
    // Only the flagged channel is silenced, and the left channel passes 1.0 through.
    ASSERT_EQ(instance.process(b), kResultOk);
    EXPECT_EQ(out_l[0], 1.0f);
    EXPECT_EQ(b.output_silence, 0x2u);

    // Odd block lengths, one frame included.
    for (int32_t frames : {1, 3, 17, 255}) {
        b = block(frames);
        ASSERT_EQ(instance.process(b), kResultOk) << frames;
        // Unflagged input of 1.0 gives unflagged output for each length.
        EXPECT_EQ(b.output_silence, 0u) << frames;
    }
}

TEST_F(WrapperTest, StateRoundTripsThroughStreamsInPieces) {
    // These set gain 1.5, mode index 2 and the mask 268435455.
    controller->vtbl->set_param_normalized(controller, id("gain"), 0.75);
    controller->vtbl->set_param_normalized(controller, id("mode"), 1.0);
    controller->vtbl->set_param_normalized(controller, id("secret"), 1.0);
    const auto saved = instance.save_state();
    ASSERT_TRUE(saved.has_value());

    Vst3Instance other(create_component());
    ASSERT_EQ(other.initialize(host.unknown(), nullptr), kResultOk);
    // Reads of 7 bytes at a time must reassemble the same state.
    ASSERT_EQ(other.load_state(*saved, 7), kResultOk); // a stream that moves 7 bytes per read
    ProbePlugin& copy = Probe::of(other.component()).plugin();
    EXPECT_FLOAT_EQ(copy.gain.value(), 1.5f);
    EXPECT_EQ(copy.mode.index(), 2);
    EXPECT_EQ(copy.secret.value(), 268435455);
    EXPECT_EQ(other.save_state(), saved);

    // Writing through a stream that takes 5 bytes per call gives the same bytes.
    MemoryStream narrow;
    narrow.max_piece = 5;
    IComponent* c = instance.component();
    ASSERT_EQ(c->vtbl->get_state(c, narrow.stream()), kResultOk);
    // Writing 5 bytes per call must give the same bytes as save_state.
    EXPECT_EQ(narrow.bytes, *saved);
}

TEST_F(WrapperTest, AnEnumeratedIndexLoadedOutOfRangeShowsTheHostTheFirstVariant) {
    // The plug-in reads an index outside its enumeration as the first variant; the host's
    // normalised value and its text must say the same, not the nearest end of the range.
    auto& c = *controller->vtbl;
    // mode has indices 0 to 2, so -4, 3 and 77 are all out of range. Each loads as index 0,
    // normalised 0.0 and the text "One".
    for (const int stored : {-4, 3, 77}) {
        SCOPED_TRACE(stored);
        const std::string state =
            "{\"version\":\"1.0.0\",\"params\":{\"mode\":{\"i32\":" + std::to_string(stored) +
            "}},\"fields\":{}}";
        ASSERT_EQ(instance.load_state(state), kResultOk);
        EXPECT_EQ(plugin.mode.checked_index(), 0);
        const ParamValue value = c.get_param_normalized(controller, id("mode"));
        EXPECT_EQ(value, 0.0);
        String128 text{};
        ASSERT_EQ(c.get_param_string_by_value(controller, id("mode"), value, text), kResultOk);
        EXPECT_EQ(to_utf8(text, 128), "One");
    }
}

TEST_F(WrapperTest, BadStateLoadsNothingAndReportsAnError) {
    controller->vtbl->set_param_normalized(controller, id("gain"), 0.75);
    const auto before = instance.save_state();
    IComponent* c = instance.component();

    // Half the saved state is invalid JSON.
    const std::string truncated = before->substr(0, before->size() / 2);
    // The empty, non-JSON and truncated states are all refused with kResultFalse.
    for (const std::string& bad : {std::string(), std::string("not json"), truncated})
        EXPECT_EQ(instance.load_state(bad), kResultFalse) << bad;
    MemoryStream failing(*before);
    failing.fail = true;
    // A stream whose reads and writes fail gives kResultFalse both ways, and a null stream is an
    // argument error.
    EXPECT_EQ(c->vtbl->set_state(c, failing.stream()), kResultFalse);
    EXPECT_EQ(c->vtbl->get_state(c, failing.stream()), kResultFalse);
    EXPECT_EQ(c->vtbl->set_state(c, nullptr), kInvalidArgument);
    EXPECT_EQ(c->vtbl->get_state(c, nullptr), kInvalidArgument);
    // None of the refused loads changed the state.
    EXPECT_EQ(instance.save_state(), before);
}

TEST_F(WrapperTest, StateLoadIntoARunningInstanceStartsTheNextBlockFromAFreshEngine) {
    ASSERT_EQ(instance.start(44100.0, 256), kResultOk);
    run(16);
    const auto saved = instance.save_state();
    const int initializes = plugin.initialize_calls;
    const int resets = plugin.reset_calls;
    // The main thread only sets the values; the engine is the audio thread's to renew.
    ASSERT_EQ(instance.load_state(*saved), kResultOk);
    EXPECT_EQ(plugin.initialize_calls, initializes);
    EXPECT_EQ(plugin.reset_calls, resets);
    run(16);
    EXPECT_EQ(plugin.initialize_calls, initializes + 1);
    EXPECT_EQ(plugin.reset_calls, resets + 1);
    EXPECT_FLOAT_EQ(plugin.last_config.sample_rate, 44100.0f);
    run(16);
    // A second block after the same load does not initialise again.
    EXPECT_EQ(plugin.initialize_calls, initializes + 1) << "once per load";

    // Loaded into an inactive instance, the state waits for the activation's own renewal.
    ASSERT_EQ(instance.component()->vtbl->set_active(instance.component(), 0), kResultOk);
    // A load while inactive marks nothing extra: the activation's own initialize covers it, and
    // the next block adds none.
    ASSERT_EQ(instance.load_state(*saved), kResultOk);
    ASSERT_EQ(instance.component()->vtbl->set_active(instance.component(), 1), kResultOk);
    const int activated = plugin.initialize_calls;
    run(16);
    EXPECT_EQ(plugin.initialize_calls, activated);
}

TEST_F(WrapperTest, StateLoadsWhileProcessingNeitherOverlapNorSilenceTheAudioCallback) {
    ASSERT_EQ(instance.start(48000.0, 64), kResultOk);
    const auto saved = instance.save_state();
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<int> silent_blocks{0};
    // The audio thread processes in place on 0.5-filled buffers as fast as it can, while the main
    // thread keeps loading state.
    std::thread audio([&] {
        std::vector<float> l(64), r(64);
        while (!done) {
            std::fill(l.begin(), l.end(), 0.5f);
            std::fill(r.begin(), r.end(), 0.5f);
            Vst3Instance::Block b;
            b.inputs[0] = b.outputs[0] = l.data();
            b.inputs[1] = b.outputs[1] = r.data();
            b.frames = 64;
            instance.process(b);
            // The gain the states hold passes the input on: no block has a reason to be silent.
            if (std::all_of(l.begin(), l.end(), [](float x) { return x == 0.0f; })) ++silent_blocks;
            ++blocks;
        }
    });
    // Loads go on until the audio thread has run a good number of blocks beside them.
    for (int loads = 0; loads < 200 || blocks.load() < 2000; ++loads)
        ASSERT_EQ(instance.load_state(*saved), kResultOk);
    done = true;
    audio.join();
    // overlapped is the plugin's record of a load and a process running at the same time.
    EXPECT_FALSE(plugin.overlapped.load());
    EXPECT_EQ(silent_blocks.load(), 0) << "of " << blocks.load() << " blocks";
}

TEST_F(WrapperTest, ProcessAllocatesNothing) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    // These include a point past the 16-frame warm-up, an id no parameter has, and notes. The
    // lists are not cleared, so every measured block delivers them again.
    changes.add(id("gain"), 3, 0.3);
    changes.add(id("steps"), 30, 0.7);
    changes.add(id("secret"), 100, 0.2);
    changes.add(12345, 4, 0.2); // a number no parameter has
    events.add_note_on(7, 60, 0.9f);
    events.add_note_off(90, 60);
    // The first block takes the processing-start reset before the counter starts.
    run(16); // processing start
    auto b = block(256);
    b.tempo = 120.0;
    test_support::AllocationCounter counter;
    // Ten 256-frame blocks with tempo, changes and notes must make no allocation.
    for (int i = 0; i < 10; ++i)
        instance.process(b);
    EXPECT_EQ(counter.allocations(), 0u);
}

TEST_F(WrapperTest, EditorSetsReachTheHostAsOneGesturePerParameterUntilTheHandlerGoes) {
    // The editor makes one plain set per change; hosts record touch automation only inside a
    // gesture, so a run of sets of one parameter is one beginEdit, its performEdits and, once
    // the sets stop or the handler goes, one endEdit.
    ParamSetter& setter = Probe::of(instance.component()).param_setter();
    // Both writes go through the plugin's setter. 0.25 then 0.5 gives gain 1.0, and mode 1.0 gives
    // index 2.
    setter.set_normalized(plugin.gain, 0.25);
    setter.set_normalized(plugin.mode, 1.0);
    setter.set_normalized(plugin.gain, 0.5);
    EXPECT_FLOAT_EQ(plugin.gain.value(), 1.0f);
    EXPECT_EQ(plugin.mode.index(), 2);
    // Dropping the handler (terminate does it too) ends both gestures on it, in table order.
    controller->vtbl->set_component_handler(controller, nullptr);

    using Call = ComponentHandler::Call;
    struct Expected {
        Call call;
        ParamID id;
        double value;
    };
    // The second gain set is only a PerformEdit, because its gesture is still open. Dropping the
    // handler ends gain before mode.
    const Expected expected[] = {
        {Call::BeginEdit, id("gain"), 0.0},    {Call::PerformEdit, id("gain"), 0.25},
        {Call::BeginEdit, id("mode"), 0.0},    {Call::PerformEdit, id("mode"), 1.0},
        {Call::PerformEdit, id("gain"), 0.5},  {Call::EndEdit, id("gain"), 0.0},
        {Call::EndEdit, id("mode"), 0.0},
    };
    ASSERT_EQ(handler.calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(handler.calls[i].call, expected[i].call) << "call " << i;
        EXPECT_EQ(handler.calls[i].id, expected[i].id) << "call " << i;
        EXPECT_DOUBLE_EQ(handler.calls[i].value, expected[i].value) << "call " << i;
    }

    // Without a handler the value still changes, and nothing is reported.
    setter.set_normalized(plugin.gain, 1.0);
    EXPECT_FLOAT_EQ(plugin.gain.value(), 2.0f);
    EXPECT_EQ(handler.calls.size(), std::size(expected));
    // Only the test's own reference to the handler remains.
    EXPECT_EQ(handler.refs, 1u); // the wrapper gave its reference back

    // A gesture begun without a handler is not ended on one set later.
    controller->vtbl->set_component_handler(controller, handler.handler());
    // Reinstalling the handler does not end a gesture begun without it, and terminate does not
    // either.
    EXPECT_EQ(handler.calls.size(), std::size(expected));
    EXPECT_EQ(controller->vtbl->base.terminate(controller), kResultOk);
    EXPECT_EQ(handler.calls.size(), std::size(expected));
}

// A global, so a plain function pointer can serve as the setter's clock.
int64_t fake_now = 0;
int64_t fake_clock() {
    return fake_now;
}

TEST(HostParamSetterGestures, AHeldDragIsOneGestureEndedByTheTimerOnceItsSetsStop) {
    constexpr int64_t ms = 1'000'000;
    ProbePlugin plugin;
    const ParamMap map = plugin.param_map();
    const ParamTable table(map);
    EditEchoes echoes(static_cast<std::size_t>(table.count()));
    ComponentHandler handler;
    IComponentHandler* const host_handler = handler.handler();
    fake_now = 0;
    // The idle time is 100 ms, expressed in the clock's nanosecond units.
    HostParamSetter setter(table, host_handler, echoes, &fake_clock, 100 * ms);

    // Frames of 15 ms: a set in each of the first ten, the pointer still in the last five; the
    // timer ticks after every frame.
    const ParamID gain = param_hash("gain");
    int64_t end_time = -1;
    for (int frame = 0; frame < 30; ++frame) {
        fake_now = frame * 15 * ms;
        // The values are 0, 0.1 and up to 0.5, then 0.5 for frames 5 to 9. Repeated values are
        // still sets, so there are ten PerformEdits.
        if (frame < 10) setter.set_normalized(plugin.gain, std::min(frame, 5) / 10.0);
        setter.end_idle_gestures();
        if (end_time < 0 && !handler.calls.empty() &&
            handler.calls.back().call == ComponentHandler::Call::EndEdit)
            end_time = fake_now / ms;
    }
    using Call = ComponentHandler::Call;
    ASSERT_EQ(handler.calls.size(), 12u);
    EXPECT_EQ(handler.calls.front().call, Call::BeginEdit);
    for (size_t i = 1; i <= 10; ++i) {
        EXPECT_EQ(handler.calls[i].call, Call::PerformEdit) << i;
        EXPECT_EQ(handler.calls[i].id, gain);
    }
    EXPECT_EQ(handler.calls.back().call, Call::EndEdit);
    // The last set is at frame 9, 135 ms. The tick at 225 ms is 90 ms after it and keeps the
    // gesture open; the tick at 240 ms is 105 ms after it and ends it.
    EXPECT_EQ(end_time, 240) << "the first tick 100 ms after the last set, at 135 ms";
    EXPECT_EQ(setter.open_gestures(), 0u);
}

TEST_F(WrapperTest, HostEchoesOfOlderEditorEditsNeverUndoTheLatest) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    ParamSetter& setter = Probe::of(instance.component()).param_setter();
    // A drag: three sets, each reported with performEdit; the host hands them back a block later.
    for (double v : {0.25, 0.5, 0.75})
        setter.set_normalized(plugin.gain, v);
    // These are the host's queued echoes of the first two sets, 0.25 and 0.5, which are older than
    // the latest edit of 0.75.
    changes.add(id("gain"), 0, 0.25);
    changes.add(id("gain"), 20, 0.5);
    ASSERT_EQ(run(64), kResultOk);
    // 0.75 gives gain 1.5, and every piece keeps it despite the older points.
    EXPECT_FLOAT_EQ(plugin.gain.value(), 1.5f) << "still the latest edit";
    for (uint32_t i = 0; i < plugin.piece_count; ++i)
        EXPECT_FLOAT_EQ(plugin.pieces[i].gain, 1.5f) << "piece " << i;
    // The host's controller-side echo of an older value is no undo either.
    EXPECT_EQ(controller->vtbl->set_param_normalized(controller, id("gain"), 0.5), kResultOk);
    EXPECT_FLOAT_EQ(plugin.gain.value(), 1.5f);

    changes.clear();
    // The echo of the latest value lands on the value already set.
    changes.add(id("gain"), 0, 0.75); // the latest edit's own echo
    ASSERT_EQ(run(64), kResultOk);
    EXPECT_FLOAT_EQ(plugin.gain.value(), 1.5f);

    changes.clear();
    // With the latest echo received, a later 0.5 in the queue is treated as automation and gives
    // gain 1.0.
    changes.add(id("gain"), 0, 0.5); // now the host's automation: it applies
    ASSERT_EQ(run(64), kResultOk);
    EXPECT_FLOAT_EQ(plugin.gain.value(), 1.0f);
}

// A host that keeps values as 32-bit floats echoes a rounded copy through the controller, then
// through the next block's queue; a mask past 2^24 has no float of its own, and each path keeps
// the mask the editor set.
TEST_F(WrapperTest, EchoesOfTheLatestEditKeepTheEditorsValueOnEitherPath) {
    ASSERT_EQ(instance.start(48000.0, 512), kResultOk);
    ParamSetter& setter = Probe::of(instance.component()).param_setter();
    for (const int32_t mask : {16777217, 67125249, 268435454}) {
        SCOPED_TRACE(mask);
        // Each mask is above 2^24, and its normalised value over 268435455 does not survive
        // rounding to float.
        const double normalized = mask / 268435455.0;
        setter.set_normalized(plugin.secret, normalized);
        // The handler receives the exact double, not a rounded copy.
        ASSERT_EQ(handler.calls.back().value, normalized) << "reported as set";
        const double echo = static_cast<float>(normalized);
        ASSERT_NE(plugin.secret.normalized_to_plain(echo), mask) << "the echo alone loses it";
        for (const bool queue : {false, true}) {
            changes.clear();
            if (queue)
                changes.add(id("secret"), 0, echo);
            else
                controller->vtbl->set_param_normalized(controller, id("secret"), echo);
            ASSERT_EQ(run(64), kResultOk);
            // After either echo the plain mask stays exact, and the controller reports the double
            // the editor set.
            EXPECT_EQ(plugin.secret.value(), mask) << (queue ? "queue" : "controller");
            EXPECT_EQ(controller->vtbl->get_param_normalized(controller, id("secret")), normalized);
        }
    }
}

TEST(WrapperLifetime, ManyInstancesComeAndGo) {
    for (int i = 0; i < 50; ++i) {
        Vst3Instance instance(create_component());
        HostApplication host;
        ASSERT_EQ(instance.initialize(host.unknown(), nullptr), kResultOk);
        ASSERT_EQ(instance.start(44100.0 + i, 64), kResultOk);
        // After initialize and start, the host's count is 2 in every round.
        EXPECT_EQ(host.refs, 2u);
    }
}

} // namespace
} // namespace fw::vst3
