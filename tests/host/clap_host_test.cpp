// Every built plug-in library, driven through the host harness as a host would.

#include "host_fixture.h"
#include "test_plugins.h"

#include <algorithm>
#include <random>

namespace host_test {
namespace {

class ClapLibraryTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test before its body runs, so no test ever calls create() on
        // a library that failed to load.
        plugin = load(GetParam());
        ASSERT_NE(plugin.module, nullptr);
    }

    // A few notes and a mid-render change of every automatable parameter.
    RenderSettings busy_settings(PluginInstance& instance, uint64_t frames) {
        RenderSettings s;
        s.frames = frames;
        s.input = InputSignal::Noise;
        s.tempo = 120.0;
        for (uint32_t f : {0u, 777u, 2049u}) {
            HostEvent on;
            on.kind = HostEvent::Kind::NoteOn;
            on.frame = f;
            on.key = static_cast<int16_t>(48 + f % 24);
            on.velocity = 0.8;
            s.events.push_back(on);
            HostEvent off = on;
            off.kind = HostEvent::Kind::NoteOff;
            off.frame = f + 500;
            s.events.push_back(off);
        }
        // Parameter changes start at frame 100 and step by 37 frames, wrapping modulo `frames`;
        // with 6000 frames they fall at 100, 137, 174 and so on. They are pushed after the notes,
        // not merged into frame order.
        uint32_t frame = 100;
        for (const ParamInfo& p : instance.params()) {
            if (!p.automatable) continue;
            HostEvent change;
            change.kind = HostEvent::Kind::Param;
            change.frame = frame;
            change.param_id = p.id;
            // A stepped parameter takes its rounded midpoint: min 0 and max 3 give round(1.5) = 2.
            // Every other parameter gets 0.4 whatever its range.
            change.value = p.stepped ? std::round((p.min + p.max) / 2) : 0.4;
            s.events.push_back(change);
            frame = (frame + 37) % static_cast<uint32_t>(frames);
        }
        return s;
    }

    // The loaded library is shared by every instance a test creates, so it must outlive them.
    Loaded plugin;
};

// Each parameter's id must be below 0x80000000, and exactly one of hidden and automatable must be
// set. A new instance must report its default value and be able to render that value as text.
// Duplicate ids are found by sorting and then checking neighbours.
TEST_P(ClapLibraryTest, DescribesItsPortsAndParameters) {
    auto instance = plugin.create();
    ASSERT_NE(instance, nullptr);
    const PortLayout ports = instance->ports();
    EXPECT_EQ(ports.audio_input_channels, 2u);
    EXPECT_EQ(ports.audio_output_channels, 2u);
    EXPECT_EQ(ports.note_inputs, 1u);
    const auto params = instance->params();
    ASSERT_FALSE(params.empty());
    std::vector<uint32_t> ids;
    for (const auto& p : params) {
        SCOPED_TRACE(p.name);
        ids.push_back(p.id);
        EXPECT_LT(p.id, 0x80000000u);
        EXPECT_LE(p.min, p.default_value);
        EXPECT_LE(p.default_value, p.max);
        EXPECT_NE(p.hidden, p.automatable);
        const auto value = instance->param_value(p.id);
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, p.default_value);
        EXPECT_TRUE(instance->value_to_text(p.id, *value).has_value());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "duplicate parameter ids";
}

TEST_P(ClapLibraryTest, SurvivesManyInstances) {
    std::vector<std::unique_ptr<PluginInstance>> alive;
    // Every third instance (i = 0, 3, …, 21, eight in all) stays alive, so eight live together
    // while the other sixteen are destroyed at the end of their own iteration.
    for (int i = 0; i < 24; ++i) {
        auto instance = plugin.create();
        ASSERT_NE(instance, nullptr) << i;
        ASSERT_TRUE(instance->activate(44100.0, 256));
        RenderSettings s;
        s.frames = 256;
        s.block_size = 256;
        EXPECT_TRUE(render(*instance, s).ok);
        if (i % 3 == 0) alive.push_back(std::move(instance)); // some live on together
    }
    // Clearing destroys the survivors explicitly, before the fixture's `plugin` can go away.
    alive.clear();
}

TEST_P(ClapLibraryTest, OutputDoesNotDependOnTheHostsBlockSizes) {
    auto reference_instance = plugin.create();
    ASSERT_TRUE(reference_instance->activate(48000.0, 512));
    RenderSettings settings = busy_settings(*reference_instance, 6000);
    settings.block_size = 512;
    // The reference run uses 512-frame blocks, and its output must hold no bad sample before it
    // serves as ground truth.
    const RenderResult reference = render(*reference_instance, settings);
    ASSERT_EQ(first_bad_sample(reference), -1);

    struct Blocks {
        uint32_t size;
        std::optional<uint32_t> random_seed;
    };
    // Sizes 1 and 3 test tiny and odd blocks. 4096 splits 6000 frames into 4096 and 1904. The
    // seeded cases let render choose block lengths, and each case activates with `size` as the
    // block size.
    for (const Blocks blocks :
         {Blocks{1, {}}, Blocks{3, {}}, Blocks{4096, {}}, Blocks{700, 7u}, Blocks{64, 99u}}) {
        SCOPED_TRACE(testing::Message()
                     << "block " << blocks.size << (blocks.random_seed ? " random" : ""));
        auto instance = plugin.create();
        // Each case gets a fresh instance, so it starts from the same state as the reference.
        ASSERT_TRUE(instance->activate(48000.0, blocks.size));
        settings.block_size = blocks.size;
        settings.random_block_seed = blocks.random_seed;
        const RenderResult result = render(*instance, settings);
        ASSERT_TRUE(result.ok);
        float worst = 0.0f;
        size_t worst_at = 0;
        // The difference per frame is the larger of the two channels' absolute differences. The
        // run fails if its worst difference exceeds 1e-5.
        for (size_t i = 0; i < result.left.size(); ++i) {
            const float d = std::max(std::fabs(result.left[i] - reference.left[i]),
                                     std::fabs(result.right[i] - reference.right[i]));
            // The comma operator updates both the worst difference and its frame in one statement.
            if (d > worst) worst = d, worst_at = i;
        }
        EXPECT_LE(worst, 1e-5f) << "at frame " << worst_at;
    }
}

TEST_P(ClapLibraryTest, RunsCleanAtEverySampleRate) {
    for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
        SCOPED_TRACE(rate);
        auto instance = plugin.create();
        ASSERT_TRUE(instance->activate(rate, 1024));
        // Each rate renders a tenth of a second, so 22050 Hz gives 2205 frames. The last note-on
        // (2049) and its note-off (2549) straddle that end.
        RenderSettings settings = busy_settings(*instance, static_cast<uint64_t>(rate / 10));
        settings.block_size = 1024;
        const RenderResult result = render(*instance, settings);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(first_bad_sample(result), -1);
    }
}

// All parameters are swept in turn on one instance.
TEST_P(ClapLibraryTest, SweepsOfEveryParameterStayClean) {
    auto instance = plugin.create();
    ASSERT_TRUE(instance->activate(48000.0, 128));
    for (const ParamInfo& p : instance->params()) {
        SCOPED_TRACE(p.name);
        RenderSettings settings;
        settings.frames = 1024;
        settings.block_size = 128;
        settings.input = InputSignal::Noise;
        constexpr int steps = 9;
        for (int k = 0; k < steps; ++k) {
            HostEvent change;
            change.kind = HostEvent::Kind::Param;
            change.frame = static_cast<uint32_t>(k * 100 + 5);
            change.param_id = p.id;
            // The nine steps go from min to max: with a range of 0..1, k = 4 gives 0.5 and k = 8
            // gives exactly max. The changes land at frames 5, 105, …, 805.
            change.value = p.min + (p.max - p.min) * k / (steps - 1);
            if (p.stepped) change.value = std::round(change.value);
            settings.events.push_back(change);
        }
        // Only the frame is set; every other field keeps its default.
        HostEvent note;
        note.frame = 50;
        settings.events.push_back(note);
        const RenderResult result = render(*instance, settings);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(first_bad_sample(result), -1);
        // The last change set the parameter to max, so its reported value must equal max.
        EXPECT_NEAR(instance->param_value(p.id).value_or(-1.0), p.max, 1e-9);
        // Resetting to the default keeps one sweep from carrying into the next parameter's run.
        instance->set_param(p.id, p.default_value);
    }
}

TEST_P(ClapLibraryTest, StateRoundTripIsByteForByte) {
    auto source = plugin.create();
    // A fixed seed gives the same random parameter values on every run.
    std::minstd_rand random(5);
    for (const ParamInfo& p : source->params()) {
        double value = p.min + (p.max - p.min) * std::uniform_real_distribution<>(0, 1)(random);
        if (p.stepped) value = std::round(value);
        source->set_param(p.id, value);
    }
    const auto saved = source->save_state();
    ASSERT_TRUE(saved.has_value());
    ASSERT_FALSE(saved->empty());

    // Into an idle instance and into one that is processing.
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "active" : "idle");
        auto target = plugin.create();
        if (active) {
            ASSERT_TRUE(target->activate(48000.0, 64));
            RenderSettings s;
            s.frames = 64;
            s.block_size = 64;
            // One block is rendered first, so the load happens on an instance that is already
            // processing. That render's result is ignored.
            render(*target, s);
        }
        ASSERT_TRUE(target->load_state(*saved));
        // The state holds plain values; a float's normalised value is recomputed from it.
        for (const ParamInfo& p : source->params())
            EXPECT_NEAR(target->param_value(p.id).value_or(-1.0),
                        source->param_value(p.id).value_or(-2.0), p.stepped ? 0.0 : 1e-5)
                << p.name;
        // Saving again must give exactly the bytes that were loaded.
        EXPECT_EQ(target->save_state(), saved);
        if (active) {
            RenderSettings s;
            s.frames = 256;
            s.block_size = 64;
            s.input = InputSignal::Noise;
            EXPECT_EQ(first_bad_sample(render(*target, s)), -1);
        }
    }

    auto untouched = plugin.create();
    const auto defaults = untouched->save_state();
    // A two-byte truncated input must be rejected and must leave the default state unchanged.
    EXPECT_FALSE(untouched->load_state(std::vector<uint8_t>{'{', 'x'}));
    EXPECT_EQ(untouched->save_state(), defaults);
}

INSTANTIATE_TEST_SUITE_P(BuiltPlugins, ClapLibraryTest, ::testing::ValuesIn(test_plugin_files),
                         [](const auto& info) {
                             // A test's name is the file's base name cut at its first dot:
                             // "/x/foo.clap" becomes "foo". A path with no slash gives npos + 1 =
                             // 0, which keeps the whole path.
                             std::string name = info.param;
                             name = name.substr(name.find_last_of('/') + 1);
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

} // namespace
} // namespace host_test
