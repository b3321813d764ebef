// Timing through the whole chain (harness, dlopen, wrapper, block splitting) with the probe
// plug-in, whose output shows where each event landed.

#include "host_fixture.h"
#include "params/param_map.h"

namespace host_test {
namespace {

TEST(GainProbe, EventsLandOnTheirExactFrameWhateverTheBlocks) {
    const Loaded plugin = load(GAIN_TEST_CLAP);
    ASSERT_NE(plugin.module, nullptr);

    RenderSettings settings;
    settings.frames = 5000;
    settings.input = InputSignal::Silence;
    auto note = [](uint32_t frame, bool on, bool midi) {
        HostEvent e;
        e.kind = on ? HostEvent::Kind::NoteOn : HostEvent::Kind::NoteOff;
        e.frame = frame;
        e.velocity = 1.0;
        e.as_midi = midi;
        return e;
    };
    settings.events = {note(0, true, false), note(1023, true, true), note(1024, false, false),
                       note(4095, false, true), note(4999, true, false)};
    // A parameter change cuts the block where a note also falls: the note stays on its frame.
    HostEvent cut;
    cut.kind = HostEvent::Kind::Param;
    cut.frame = 2500;
    cut.param_id = fw::param_hash("steps");
    cut.value = 4.0;
    settings.events.push_back(cut);
    settings.events.push_back(note(2500, true, false));

    for (uint32_t block : {1u, 3u, 512u, 4096u}) {
        for (bool random : {false, true}) {
            SCOPED_TRACE(testing::Message() << "block " << block << (random ? " random" : ""));
            auto instance = plugin.create();
            ASSERT_TRUE(instance->activate(44100.0, block));
            settings.block_size = block;
            settings.random_block_seed = random ? std::optional<uint32_t>(block) : std::nullopt;
            const RenderResult r = render(*instance, settings);
            for (uint32_t f = 0; f < settings.frames; ++f) {
                const bool on = f == 0 || f == 1023 || f == 2500 || f == 4999;
                const bool off = f == 1024 || f == 4095;
                // The probe marks a note-on with +velocity on the left, a note-off with -1 on
                // the right.
                ASSERT_EQ(r.left[f], on ? 1.0f : 0.0f) << "frame " << f;
                ASSERT_EQ(r.right[f], off ? -1.0f : 0.0f) << "frame " << f;
            }
        }
    }
}

TEST(GainProbe, ValuesSetBeforeActivationApplyAndAreNotEchoed) {
    const Loaded plugin = load(GAIN_TEST_CLAP);
    auto instance = plugin.create();
    ASSERT_NE(instance, nullptr);
    instance->set_param(fw::param_hash("steps"), 5.0);
    EXPECT_TRUE(instance->take_reported_changes().empty());
    EXPECT_EQ(instance->param_value(fw::param_hash("steps")), 5.0);
}

} // namespace
} // namespace host_test
