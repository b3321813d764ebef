// The gain probe's VST3 bundle loaded the way hosts load it, driven through the harness along
// the lines a strict VST3 validator checks: exports and factory, buses, parameter flags and
// ranges, valid state transitions, block sizes, silence, automation, notes, tempo and state.
#include "plugin_instance.h"
#include "vst3_host_objects.h"
#include "vst3_instance.h"
#include "vst3_module.h"

#include "params/param_map.h"
#include "vst3/abi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorvin::host {
namespace {

using namespace fw::vst3;

// The bundle path comes from the GAIN_TEST_VST3 build definition.
const std::string bundle = GAIN_TEST_VST3;
const std::string class_id = "4761696E54657374506C7567696E3031"; // "GainTestPlugin01"

// Loads the bundle as a host would; a failure is reported with the loader's message, and null is
// returned for the caller's ASSERT.
std::unique_ptr<PluginModule> open() {
    std::string error;
    auto module = open_module(bundle, error);
    EXPECT_NE(module, nullptr) << error;
    return module;
}

// Uses the same hash the plug-in uses for its parameter ids.
uint32_t id(const char* name) {
    return fw::param_hash(name);
}

// Stereo buffers with a constant input, and a block over them.
struct Buffers {
    // Outputs start at -9, so any sample the plug-in fails to write stands out against the
    // expected values.
    explicit Buffers(uint32_t frames, float level = 0.5f)
        : in_l(frames, level), in_r(frames, level), out_l(frames, -9.0f), out_r(frames, -9.0f) {}
    std::vector<float> in_l, in_r, out_l, out_r;
    // The pointer arrays are members so the returned block can point at them; a block stays valid
    // only while this Buffers object lives and stays in place.
    const float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};

    // Refills the channel pointers on each call; the frame count is the input length, and events
    // and tempo default to none.
    AudioBlock block(std::span<const HostEvent> events = {}, std::optional<double> tempo = {}) {
        in[0] = in_l.data();
        in[1] = in_r.data();
        out[0] = out_l.data();
        out[1] = out_r.data();
        return {in, out, static_cast<uint32_t>(in_l.size()), events, tempo};
    }
    // Checks both outputs for NaN or infinity.
    bool finite() const {
        for (const auto* v : {&out_l, &out_r})
            for (float s : *v)
                if (!std::isfinite(s)) return false;
        return true;
    }
};

TEST(Vst3Bundle, ExportsAndFactoryOfTheLoadedLibrary) {
    std::string error;
    auto library = Vst3Library::open(vst3_library_path(bundle), error);
    ASSERT_NE(library, nullptr) << error;

    // Each call hands out a new factory with one reference.
    IPluginFactory* second = library->get_factory()();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, library->factory());
    EXPECT_EQ(add_ref(second), 2u);
    EXPECT_EQ(release(second), 1u);
    EXPECT_EQ(release(second), 0u);

    IPluginFactory* f = library->factory();
    // The bundle holds a single class: index 0 succeeds, and index 1 is rejected with
    // kInvalidArgument.
    EXPECT_EQ(f->vtbl->count_classes(f), 1);
    PClassInfo info{};
    ASSERT_EQ(f->vtbl->get_class_info(f, 0, &info), kResultOk);
    EXPECT_EQ(f->vtbl->get_class_info(f, 1, &info), kInvalidArgument);
    // The factory gives no pointer for an interface it does not implement.
    EXPECT_EQ(query<FUnknown>(f, iid::IPlugView), nullptr);
    // IPluginFactory3 supplies the wide-character class info.
    auto* f3 = query<IPluginFactory3>(f, iid::IPluginFactory3);
    ASSERT_NE(f3, nullptr);
    PClassInfoW wide{};
    EXPECT_EQ(f3->vtbl->get_class_info_unicode(f3, 0, &wide), kResultOk);
    release(f3);

    void* obj = nullptr;
    ASSERT_EQ(f->vtbl->create_instance(f, info.cid, iid::IComponent.bytes, &obj), kResultOk);
    release(static_cast<FUnknown*>(obj));
    // obj is preset to a non-null value, so the check below proves that a refused create writes
    // null.
    obj = &obj;
    EXPECT_EQ(f->vtbl->create_instance(f, info.cid, iid::IPlugView.bytes, &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
}

TEST(Vst3Bundle, ListsItsClassWithItsPorts) {
    auto module = open();
    ASSERT_NE(module, nullptr);
    // The listing comes from the factory: the id as 32 hex digits, then name, vendor, version and
    // features.
    const auto listings = module->list();
    ASSERT_EQ(listings.size(), 1u);
    EXPECT_EQ(listings[0].id, class_id);
    EXPECT_EQ(listings[0].name, "Gain Test");
    EXPECT_EQ(listings[0].vendor, "Framework Tests");
    EXPECT_EQ(listings[0].version, "1.0.0");
    EXPECT_EQ(listings[0].features, std::vector<std::string>{"Fx"});
    EXPECT_EQ(module->create("00000000000000000000000000000000"), nullptr);

    auto plugin = module->create(class_id);
    ASSERT_NE(plugin, nullptr);
    // Two input channels, two output channels and one note input.
    const PortLayout ports = plugin->ports();
    EXPECT_EQ(ports.audio_input_channels, 2u);
    EXPECT_EQ(ports.audio_output_channels, 2u);
    EXPECT_EQ(ports.note_inputs, 1u);
}

TEST(Vst3Bundle, ParametersHaveStableIdsSaneFlagsAndRoundTripTheirTexts) {
    auto module = open();
    auto plugin = module->create(class_id);
    ASSERT_NE(plugin, nullptr);
    const auto params = plugin->params();
    // Parameters arrive in the order of ids[], gain first and mask last.
    ASSERT_EQ(params.size(), 6u);
    const char* ids[] = {"gain", "drive", "steps", "mode", "enabled", "mask"};
    for (size_t i = 0; i < params.size(); ++i) {
        const ParamInfo& p = params[i];
        EXPECT_EQ(p.id, id(ids[i]));
        EXPECT_GE(p.default_value, 0.0);
        EXPECT_LE(p.default_value, 1.0);
        // Every visible parameter is automatable, and no hidden one is.
        EXPECT_EQ(p.automatable, !p.hidden) << p.name;
        EXPECT_EQ(plugin->param_value(p.id), p.default_value) << p.name;
        // Each default must survive value to text and back within 1e-3.
        const auto text = plugin->value_to_text(p.id, p.default_value);
        ASSERT_TRUE(text.has_value()) << p.name;
        const auto back = plugin->text_to_value(p.id, *text);
        ASSERT_TRUE(back.has_value()) << p.name << ": " << *text;
        EXPECT_NEAR(*back, p.default_value, 1e-3) << p.name << ": " << *text;
    }
    EXPECT_TRUE(params[5].hidden);
    EXPECT_EQ(params[2].module, "Shape");
    // An id that no parameter has gives no value.
    EXPECT_FALSE(plugin->param_value(12345).has_value());
}

TEST(Vst3Bundle, ProcessesEveryBlockSizeAtEverySampleRate) {
    auto module = open();
    // A fresh instance for each rate, activated with a 512-frame maximum, then blocks from 0
    // frames up to that maximum.
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        auto plugin = module->create(class_id);
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->activate(rate, 512));
        for (uint32_t frames : {0u, 1u, 2u, 7u, 33u, 257u, 512u}) {
            Buffers buffers(frames);
            ASSERT_TRUE(plugin->process(buffers.block())) << rate << " Hz, " << frames;
            EXPECT_TRUE(buffers.finite());
            // At its default gain the plug-in passes the 0.5 input through unchanged.
            for (uint32_t s = 0; s < frames; ++s)
                ASSERT_EQ(buffers.out_l[s], 0.5f);
        }
    }
}

TEST(Vst3Bundle, AutomationNotesAndTempoLandAtTheirSamples) {
    auto module = open();
    auto plugin = module->create(class_id);
    ASSERT_TRUE(plugin->activate(48000.0, 128));
    Buffers buffers(64);
    // Events are ordered by sample offset: note-on at 5 with velocity 0.25, gain set to normalised
    // 1.0 at 10, note-off at 20.
    const HostEvent events[] = {
        {HostEvent::Kind::NoteOn, 5, 60, 0.25, false, 0, 0.0},
        {HostEvent::Kind::Param, 10, 60, 0.0, false, id("gain"), 1.0}, // gain 2 from sample 10
        {HostEvent::Kind::NoteOff, 20, 60, 0.0, false, 0, 0.0},
    };
    ASSERT_TRUE(plugin->process(buffers.block(events)));
    // Expected: 0.5 before sample 5; 0.75, that is 0.5 plus the velocity, at the note-on sample
    // only; 0.5 again by sample 9; the doubled 1.0 from sample 10.
    EXPECT_FLOAT_EQ(buffers.out_l[4], 0.5f);
    EXPECT_FLOAT_EQ(buffers.out_l[5], 0.75f);
    EXPECT_FLOAT_EQ(buffers.out_l[9], 0.5f);
    EXPECT_FLOAT_EQ(buffers.out_l[10], 1.0f);
    // On the right channel the note-off sample reads zero, and the next sample is back to the
    // doubled 1.0.
    EXPECT_FLOAT_EQ(buffers.out_r[20], 0.0f);
    EXPECT_FLOAT_EQ(buffers.out_r[21], 1.0f);

    // Mode "Tempo" writes the host tempo / 1000 to the right channel.
    ASSERT_TRUE(plugin->set_param(id("mode"), 0.5));
    ASSERT_TRUE(plugin->process(buffers.block({}, 140.0)));
    EXPECT_FLOAT_EQ(buffers.out_r[0], 0.14f);
    ASSERT_TRUE(plugin->process(buffers.block()));
    EXPECT_FLOAT_EQ(buffers.out_r[0], 0.0f);
}

TEST(Vst3Bundle, SuspendAndResumeResetTheEngine) {
    auto module = open();
    auto plugin = module->create(class_id);
    ASSERT_TRUE(plugin->set_param(id("mode"), 1.0)); // "Resets": right = resets so far
    Buffers buffers(8);
    float last = -1.0f;
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Each activation follows a deactivation, and the reset count on the right channel must
        // grow every cycle.
        ASSERT_TRUE(plugin->activate(44100.0, 64));
        ASSERT_TRUE(plugin->process(buffers.block()));
        EXPECT_GT(buffers.out_r[0], last) << "cycle " << cycle;
        last = buffers.out_r[0];
        plugin->deactivate();
        // Processing while deactivated must fail.
        EXPECT_FALSE(plugin->process(buffers.block()));
    }
}

TEST(Vst3Bundle, StateRoundTripsIdenticallyAndBadStateChangesNothing) {
    auto module = open();
    auto source = module->create(class_id);
    // Three parameters are moved so that the saved state differs from a fresh instance's.
    ASSERT_TRUE(source->set_param(id("gain"), 0.3));
    ASSERT_TRUE(source->set_param(id("steps"), 1.0));
    ASSERT_TRUE(source->set_param(id("mask"), 1.0));
    const auto state = source->save_state();
    ASSERT_TRUE(state.has_value());

    auto target = module->create(class_id);
    // The state is loaded into an instance that is already active.
    ASSERT_TRUE(target->activate(48000.0, 256));
    ASSERT_TRUE(target->load_state(*state));
    EXPECT_EQ(target->save_state(), state);
    EXPECT_DOUBLE_EQ(*target->param_value(id("mask")), 1.0);

    const std::vector<uint8_t> garbage = {'{', '"', 'x'};
    // A truncated JSON opening and an empty buffer are both refused, and the state saved
    // afterwards still equals the one loaded.
    EXPECT_FALSE(target->load_state(garbage));
    EXPECT_FALSE(target->load_state({}));
    EXPECT_EQ(target->save_state(), state);
    Buffers buffers(16);
    // After the refused loads, the instance still processes finite audio.
    ASSERT_TRUE(target->process(buffers.block()));
    EXPECT_TRUE(buffers.finite());
}

TEST(Vst3Bundle, InstantiatesManyTimes) {
    auto module = open();
    std::vector<std::unique_ptr<PluginInstance>> plugins;
    // 32 instances from one module, all active at the same time.
    for (int i = 0; i < 32; ++i) {
        plugins.push_back(module->create(class_id));
        ASSERT_NE(plugins.back(), nullptr);
        ASSERT_TRUE(plugins.back()->activate(44100.0, 64));
    }
    Buffers buffers(64);
    for (auto& plugin : plugins)
        ASSERT_TRUE(plugin->process(buffers.block()));
    // With every instance destroyed, the module must still create new ones.
    plugins.clear();
    // With every instance gone the module still creates new ones.
    EXPECT_NE(module->create(class_id), nullptr);
}

TEST(Vst3Bundle, SilentInputGivesSilentFlaggedOutput) {
    std::string error;
    auto library = Vst3Library::open(vst3_library_path(bundle), error);
    ASSERT_NE(library, nullptr) << error;
    IPluginFactory* f = library->factory();
    PClassInfo info{};
    ASSERT_EQ(f->vtbl->get_class_info(f, 0, &info), kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(f->vtbl->create_instance(f, info.cid, iid::IComponent.bytes, &obj), kResultOk);
    HostApplication host;
    // Built straight from the library's factory, so the raw block's silence flags can be set and
    // read.
    Vst3Instance instance(static_cast<IComponent*>(obj));
    ASSERT_EQ(instance.initialize(host.unknown(), nullptr), kResultOk);
    ASSERT_EQ(instance.start(48000.0, 64), kResultOk);

    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    Vst3Instance::Block block;
    block.inputs[0] = block.outputs[0] = l.data(); // in place, as many hosts process
    block.inputs[1] = block.outputs[1] = r.data();
    block.frames = 64;
    // Bit 0 marks the left channel silent and bit 1 the right, so 0x3 marks both.
    block.input_silence = 0x3;
    ASSERT_EQ(instance.process(block), kResultOk);
    // Silent input gives silent output: both output flags are set.
    EXPECT_EQ(block.output_silence, 0x3u);

    std::fill(l.begin(), l.end(), 0.25f);
    block.input_silence = 0;
    ASSERT_EQ(instance.process(block), kResultOk);
    // With 0.25 on the left only, only bit 1 (the right channel) stays set, and the left sample
    // comes out at unit gain.
    EXPECT_EQ(block.output_silence, 0x2u); // audio on the left only
    EXPECT_FLOAT_EQ(l[63], 0.25f);
}

} // namespace
} // namespace quorvin::host
