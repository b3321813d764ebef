// Quorvin rings on for seconds after its input and its notes stop. A VST3 host may stop calling
// process once the input has been silent for the tail the plug-in reports, so the built
// Quorvin.vst3 must report an infinite tail, and its output silence flags must tell the host
// when the ring-out is over: clear while any sound is left, set once the output is zero.

#include "vst3_host_objects.h"
#include "vst3_instance.h"
#include "vst3_module.h"

#include "params/param_map.h"
#include "vst3/abi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorvin::host {
namespace {

using namespace fw::vst3;

// kInfiniteTail = kMaxInt32u, as the VST3 SDK documentation publishes it.
constexpr uint32_t published_infinite_tail = 0xFFFFFFFFu;

constexpr double sample_rate = 48000.0;
constexpr int32_t block_frames = 480; // 10 ms

TEST(QuorvinVst3Tail, ReportsAnInfiniteTailAndFlagsSilenceOnlyOnceTheRingOutEnds) {
    std::string error;
    auto library = Vst3Library::open(vst3_library_path(QUORVIN_VST3_BUNDLE), error);
    ASSERT_NE(library, nullptr) << error;
    IPluginFactory* factory = library->factory();
    PClassInfo info{};
    ASSERT_EQ(factory->vtbl->get_class_info(factory, 0, &info), kResultOk);
    void* object = nullptr;
    ASSERT_EQ(factory->vtbl->create_instance(factory, info.cid, iid::IComponent.bytes, &object),
              kResultOk);
    HostApplication host;
    Vst3Instance instance(static_cast<IComponent*>(object));
    ASSERT_EQ(instance.initialize(host.unknown(), nullptr), kResultOk);
    IAudioProcessor* processor = instance.processor();
    EXPECT_EQ(processor->vtbl->get_tail_samples(processor), published_infinite_tail);

    // Default settings but for an exciter that sounds: a note and a burst of input, then
    // nothing but silent input.
    IEditController* controller = instance.controller();
    ASSERT_EQ(controller->vtbl->set_param_normalized(controller, fw::param_hash("exc_source"),
                                                     1.0 / 3.0), // Impulse
              kResultOk);
    ASSERT_EQ(instance.start(sample_rate, block_frames), kResultOk);
    EXPECT_EQ(processor->vtbl->get_tail_samples(processor), published_infinite_tail);

    std::vector<float> in_l(block_frames, 0.0f), in_r(block_frames, 0.0f);
    std::fill_n(in_l.begin(), 64, 0.5f);
    std::fill_n(in_r.begin(), 64, -0.5f);
    std::vector<float> out_l(block_frames), out_r(block_frames);
    EventList events;
    events.add_note_on(0, 60, 1.0f);
    events.add_note_off(block_frames / 2, 60);

    // Runs until three seconds have passed without sound (the first echoes take up to 450 ms to
    // come round, so shorter gaps may come first), or a minute.
    const int32_t limit = 60 * static_cast<int32_t>(sample_rate) / block_frames;
    const int32_t quiet_blocks_to_stop = 3 * static_cast<int32_t>(sample_rate) / block_frames;
    int32_t last_sounding_block = -1;
    int32_t b = 0;
    for (; b < limit && b - last_sounding_block <= quiet_blocks_to_stop; ++b) {
        Vst3Instance::Block block;
        if (b == 0) {
            block.inputs[0] = in_l.data();
            block.inputs[1] = in_r.data();
            block.events = events.list();
        } else {
            block.input_silence = 0x3; // the host's silent input, without buffers behind it
        }
        block.outputs[0] = out_l.data();
        block.outputs[1] = out_r.data();
        block.frames = block_frames;
        ASSERT_EQ(instance.process(block), kResultOk) << b;

        // Each flag says exactly whether its channel is all zeros: clear while any sound is
        // left, set once there is none.
        const auto zeros = [](const std::vector<float>& v) {
            return std::all_of(v.begin(), v.end(), [](float s) { return s == 0.0f; });
        };
        const uint64_t expected = (zeros(out_l) ? 1u : 0u) | (zeros(out_r) ? 2u : 0u);
        ASSERT_EQ(block.output_silence, expected) << "block " << b;
        if (block.output_silence != 0x3) last_sounding_block = b;
    }
    ASSERT_LT(b, limit) << "still sounding after a minute of silent input";
    // The ring-out, flagged as sound all along, lasts seconds past the input and the note.
    const double seconds = (last_sounding_block + 1) * block_frames / sample_rate;
    EXPECT_GT(seconds, 2.0);
    RecordProperty("ring_out_seconds", std::to_string(seconds));
    instance.stop();
}

} // namespace
} // namespace quorvin::host
