// Quorvin behind the generic VST3 wrapper and factory, as a VST3 host sees it.
#include "vst3_host_objects.h"
#include "vst3_instance.h"

#include "plugin/quorvin.h"
#include "vst3/entry.h"

#include <allocation_counter.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace quorvin::host {
namespace {

using namespace fw::vst3;
using QuorvinVst3 = Wrapper<Quorvin>;

// Fixture that gives each test a fresh, initialised Quorvin instance behind the VST3 wrapper, with
// a host application and a component handler that live as long as the instance.
struct QuorvinVst3Test : ::testing::Test {
    // Asks the wrapper directly for an IComponent, as a factory would; a failed create is
    // reported, and the null pointer is still returned to the caller.
    static IComponent* create() {
        void* obj = nullptr;
        EXPECT_EQ(QuorvinVst3::create(iid::IComponent.bytes, &obj), kResultOk);
        return static_cast<IComponent*>(obj);
    }

    HostApplication host;
    ComponentHandler handler;
    Vst3Instance instance{create()};
    // Members are built in declaration order, so instance exists before the controller is read
    // from it.
    IEditController* controller = instance.controller();

    void SetUp() override {
        // An ASSERT in SetUp keeps the test body from running when initialisation fails.
        ASSERT_EQ(instance.initialize(host.unknown(), handler.handler()), kResultOk);
    }

    // Parameter ids are the framework's hash of the parameter name, the same numbers the host
    // sees.
    ParamID id(const char* name) { return fw::param_hash(name); }

    // Widens the text into a String128 and runs it through the controller's string-to-value call;
    // returns nullopt when the controller rejects the text, otherwise the normalised value.
    std::optional<double> parse(const char* param, const char* text) {
        String128 wide{};
        copy_text(wide, text);
        double value = 0.0;
        if (controller->vtbl->get_param_value_by_string(controller, id(param), wide, value) !=
            kResultOk)
            return std::nullopt;
        return value;
    }
};

TEST_F(QuorvinVst3Test, FactoryDescribesTheQuorvinClass) {
    Factory* factory = make_factory<Quorvin>();
    IPluginFactory* face = factory->as_plugin_factory();
    auto* f2 = query<IPluginFactory2>(face, iid::IPluginFactory2);
    PClassInfo2 info{};
    // The factory is asked only about class index 0 here.
    ASSERT_EQ(f2->vtbl->get_class_info2(f2, 0, &info), kResultOk);
    EXPECT_STREQ(info.name, "Quorvin");
    EXPECT_STREQ(info.vendor, "Corvalent & Quill");
    EXPECT_STREQ(info.version, "0.2.1");
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.sub_categories, "Fx|Delay|Reverb|Stereo");
    EXPECT_STREQ(info.sdk_version, "VST 3.6.14");
    EXPECT_TRUE(Uid::from_text("CorvalentQuorvin").matches(info.cid));
    // In COM-compatible builds the first three fields of the class id are stored byte-swapped,
    // which is why the raw bytes read differently while from_text still matches.
    if constexpr (com_compatible)
        EXPECT_EQ(std::string(info.cid, 16), "vroClanetQuorvin");
    else
        EXPECT_EQ(std::string(info.cid, 16), "CorvalentQuorvin");
    release(f2);
    // query took its own reference, released above; the last release on the factory object brings
    // its count to zero.
    EXPECT_EQ(release(face), 0u);
}

TEST_F(QuorvinVst3Test, ParametersUnitsAndFlags) {
    // 121 parameters in 11 units; nodes 1 to 8 sit at unit indexes 1 to 8, followed by the exciter
    // at 9 and modulation at 10.
    ASSERT_EQ(controller->vtbl->get_parameter_count(controller), 121);
    auto* units = query<IUnitInfo>(instance.component(), iid::IUnitInfo);
    ASSERT_EQ(units->vtbl->get_unit_count(units), 11);
    std::vector<std::string> unit_names;
    for (int32_t u = 0; u < 11; ++u) {
        UnitInfo info{};
        ASSERT_EQ(units->vtbl->get_unit_info(units, u, info), kResultOk);
        unit_names.push_back(to_utf8(info.name, 128));
    }
    EXPECT_EQ(unit_names[1], "Node 1");
    EXPECT_EQ(unit_names[8], "Node 8");
    EXPECT_EQ(unit_names[9], "Exciter");
    EXPECT_EQ(unit_names[10], "Modulation");
    release(units);

    std::set<ParamID> ids;
    for (int32_t i = 0; i < 121; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(controller->vtbl->get_parameter_info(controller, i, info), kResultOk);
        ids.insert(info.id);
        // No parameter may be both automatable and read-only.
        EXPECT_FALSE((info.flags & kCanAutomate) && (info.flags & kIsReadOnly));
        if (info.id == id("node_links")) {
            // node_links is the one parameter that is not automatable; its step count of 268435455
            // is 2^28 − 1, so every one of 28 low bits can be set.
            EXPECT_EQ(info.flags, kIsHidden | kIsReadOnly);
            EXPECT_EQ(info.step_count, 268435455);
        } else {
            EXPECT_TRUE(info.flags & kCanAutomate) << to_utf8(info.title, 128);
        }
        if (info.id == id("delay_ms_3")) {
            EXPECT_EQ(unit_names[info.unit_id], "Node 3");
            // In VST3 a step count of zero marks a continuous parameter.
            EXPECT_EQ(info.step_count, 0);
        }
        if (info.id == id("mod_rate")) {
            EXPECT_EQ(unit_names[info.unit_id], "Modulation");
        }
        if (info.id == id("delay_division_1")) {
            // 13 steps give 14 selectable divisions.
            EXPECT_EQ(info.step_count, 13);
        }
        if (info.id == id("mix")) {
            EXPECT_EQ(info.unit_id, kRootUnitId);
        }
    }
    // A set drops duplicates, so fewer than 121 entries means that two names hashed to the same
    // id.
    EXPECT_EQ(ids.size(), 121u) << "two identifiers share a host number";
}

TEST_F(QuorvinVst3Test, HostTexts) {
    String128 text{};
    // A normalised value of 0.9 on the output parameter displays as "3.0".
    ASSERT_EQ(controller->vtbl->get_param_string_by_value(controller, id("output"), 0.9, text),
              kResultOk);
    EXPECT_EQ(to_utf8(text, 128), "3.0");

    // Every typed variant below must parse to the controller's own mapping of -6.0, within 1e-6.
    const double six_below =
        controller->vtbl->plain_param_to_normalized(controller, id("output"), -6.0);
    // The text must parse with or without the unit and with surrounding spaces.
    for (const char* typed : {"-6 dB", "-6", " -6 dB "}) {
        const auto value = parse("output", typed);
        ASSERT_TRUE(value.has_value()) << typed;
        EXPECT_NEAR(*value, six_below, 1e-6) << typed;
    }
    // The rate's own text reads back; other texts with its "Hz" do not.
    EXPECT_TRUE(parse("exc_retrig_rate", "4.0 Hz").has_value());
    EXPECT_FALSE(parse("exc_retrig_rate", "4 Hz").has_value());
    EXPECT_TRUE(parse("exc_retrig_rate", "4").has_value());
    // 150 lies above the mix range and is clamped to the top, normalised 1.0.
    EXPECT_EQ(parse("mix", "150"), 1.0);

    // Normalised mappings of stepped parameters.
    EXPECT_EQ(controller->vtbl->normalized_param_to_plain(controller, id("node_count"), 0.5), 5.0);
    EXPECT_EQ(controller->vtbl->normalized_param_to_plain(controller, id("freeze_mode"), 0.5), 2.0);
    // Plain to normalised and back must return 268435455 exactly, so no precision is lost at the
    // top of the 28-bit range.
    const double all_pairs =
        controller->vtbl->plain_param_to_normalized(controller, id("node_links"), 268435455.0);
    EXPECT_EQ(controller->vtbl->normalized_param_to_plain(controller, id("node_links"), all_pairs),
              268435455.0);
}

TEST_F(QuorvinVst3Test, PlaysNotesAndAutomationWithoutNaNAtAnyRateAndBlockSize) {
    // Each rate starts from a stopped instance; the stop at the end of the loop body lets the next
    // start apply a new sample rate.
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        ASSERT_EQ(instance.start(rate, 512), kResultOk);
        controller->vtbl->set_param_normalized(controller, id("exc_source"), 1.0 / 3.0); // Impulse
        controller->vtbl->set_param_normalized(controller, id("mix"), 1.0);
        std::vector<float> l(512, 0.0f), r(512, 0.0f);
        ParameterChanges changes;
        EventList events;
        double energy = 0.0;
        // Long enough for the excitation to travel the first delays (100 ms and more).
        for (int round = 0; round < 30; ++round)
            for (int32_t frames : {0, 1, 17, 255, 512, 3, 128}) {
                changes.clear();
                events.clear();
                // Events and changes go only into blocks of three frames or more, so every offset
                // (frames/2, frames/3, frames − 1) falls inside the block; for 3 frames these are
                // 1, 1 and 2.
                if (frames > 2) {
                    events.add_note_on(frames / 2, 60, 1.0f);
                    changes.add(id("global_fb"), frames / 3, 0.5);
                    changes.add(id("filter_freq_1"), frames - 1, 0.7);
                }
                Vst3Instance::Block block;
                // Processed in place: inputs and outputs share the buffers, so each block's output
                // is the next block's input.
                block.inputs[0] = block.outputs[0] = l.data();
                block.inputs[1] = block.outputs[1] = r.data();
                block.frames = frames;
                block.changes = changes.changes();
                block.events = events.list();
                block.tempo = 120.0;
                ASSERT_EQ(instance.process(block), kResultOk);
                for (int32_t s = 0; s < frames; ++s) {
                    // Stops at the first non-finite sample and names the rate and block size.
                    ASSERT_TRUE(std::isfinite(l[s]) && std::isfinite(r[s]))
                        << rate << " " << frames;
                    energy += double(l[s]) * l[s] + double(r[s]) * r[s];
                }
            }
        // 30 rounds of 0+1+17+255+512+3+128 = 916 frames make 27480 frames, about 0.57 s at 48 kHz
        // and 0.29 s at 96 kHz; any nonzero energy shows that the notes reached the output.
        EXPECT_GT(energy, 0.0) << "the notes excited the network at " << rate;
        instance.stop();
    }
}

TEST_F(QuorvinVst3Test, StateRoundTripIsIdentical) {
    // Two values are moved off their defaults, so the round trip proves more than defaults.
    controller->vtbl->set_param_normalized(controller, id("mix"), 0.25);
    controller->vtbl->set_param_normalized(controller, id("delay_division_3"), 1.0);
    const auto saved = instance.save_state();
    ASSERT_TRUE(saved.has_value());
    // The saved state is JSON text, with node_links stored as a 32-bit integer.
    EXPECT_NE(saved->find("\"node_links\":{\"i32\":1}"), std::string::npos);

    Vst3Instance other(create());
    // A second instance, started and without a component handler, loads the state and must save
    // back exactly the same text.
    ASSERT_EQ(other.initialize(host.unknown(), nullptr), kResultOk);
    ASSERT_EQ(other.start(48000.0, 256), kResultOk);
    ASSERT_EQ(other.load_state(*saved, 13), kResultOk);
    EXPECT_EQ(other.save_state(), saved);
    // A truncated document is refused with kResultFalse and leaves the loaded state untouched.
    EXPECT_EQ(other.load_state("{\"version\":"), kResultFalse);
    EXPECT_EQ(other.save_state(), saved);
}

TEST_F(QuorvinVst3Test, ProcessIsRealTimeSafe) {
    ASSERT_EQ(instance.start(48000.0, 256), kResultOk);
    std::vector<float> l(256, 0.1f), r(256, 0.1f);
    ParameterChanges changes;
    EventList events;
    // Changes at several offsets and a note pair, so the counted blocks exercise parameter, note
    // and tempo handling.
    changes.add(id("mix"), 5, 0.8);
    changes.add(id("node_count"), 100, 1.0);
    changes.add(id("mod_depth"), 7, 0.5);
    events.add_note_on(9, 64, 0.7f);
    events.add_note_off(200, 64);
    Vst3Instance::Block block;
    block.inputs[0] = block.outputs[0] = l.data();
    block.inputs[1] = block.outputs[1] = r.data();
    block.frames = 256;
    block.changes = changes.changes();
    block.events = events.list();
    block.tempo = 99.0;
    ASSERT_EQ(instance.process(block), kResultOk); // processing start
    // Counting starts only after the first block and covers eight repeats of the same block.
    test_support::AllocationCounter counter;
    for (int i = 0; i < 8; ++i)
        instance.process(block);
    EXPECT_EQ(counter.allocations(), 0u);
}

// The editor's window state is the plug-in's own, so the size survives closing the window.
TEST_F(QuorvinVst3Test, TheEditorViewHasTheEditorsSizeAndThePluginsWindowState) {
    // The view is requested by the name "editor"; a build without a GUI returns null.
    auto* view = reinterpret_cast<IPlugView*>(controller->vtbl->create_view(controller, "editor"));
    if constexpr (!QuorvinVst3::has_gui) {
        EXPECT_EQ(view, nullptr) << "a build without the editor offers no view";
        return;
    }
    ASSERT_NE(view, nullptr);
    ViewRect rect{};
    ASSERT_EQ(view->vtbl->get_size(view, &rect), kResultOk);
    EXPECT_EQ(rect.right - rect.left, 900);
    EXPECT_EQ(rect.bottom - rect.top, 580);
    // The view has a fixed size of 900 by 580 and does not let the host resize it.
    EXPECT_EQ(view->vtbl->can_resize(view), kResultFalse);
    // The test holds the only reference, so this release destroys the view.
    EXPECT_EQ(release(view), 0u);
#if QUORVIN_WITH_EDITOR
    const Quorvin& plugin = QuorvinVst3::of(instance.component()).plugin();
    // The editor's state must be the plug-in's editor_state, so what the editor changes outlives
    // the view.
    EXPECT_EQ(plugin.editor()->state(), plugin.editor_state);
#endif
}

} // namespace
} // namespace quorvin::host
