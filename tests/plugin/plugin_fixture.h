#pragma once

#include "plugin/quorvin.h"

#include <process/note_queue.h>
#include <process/process_context.h>
#include <process/stereo_buffer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace plugin_test {

// Sets a parameter's plain value as a host state load would and snaps its smoother, so the
// next piece sees the value at once.
inline void set(fw::Param& param, double plain) {
    param.set_plain(plain);
    param.reset_smoother();
}

// Two channels of host audio.
struct StereoBlock {
    std::vector<float> left;
    std::vector<float> right;

    explicit StereoBlock(std::size_t frames, float value = 0.0f)
        : left(frames, value), right(frames, value) {}

    fw::StereoBuffer view() {
        fw::StereoBuffer buffer;
        buffer.channels = {left.data(), right.data()};
        buffer.channel_count = 2;
        buffer.frame_count = static_cast<uint32_t>(left.size());
        return buffer;
    }
};

// One initialised plug-in at 44.1 kHz with a piece-sized note queue and a transport. Mix and
// output start at fully wet and 0 dB, so the output is the network's own signal.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin->initialize({44100.0f, 1, 4096});
        set(params().mix, 1.0);
        set(params().output, 0.0);
    }

    quorvin::params::QuorvinParams& params() { return *plugin->shared_params; }
    quorvin::viz::VisualizationData& viz() { return *plugin->viz_data; }

    void note_on(uint32_t timing, uint8_t note = 60, float velocity = 1.0f) {
        notes.push({fw::NoteEventKind::NoteOn, timing, note, velocity, 0});
    }
    void note_off(uint32_t timing, uint8_t note = 60) {
        notes.push({fw::NoteEventKind::NoteOff, timing, note, 0.0f, 0});
    }

    // Processes the block in place as one piece.
    void process(StereoBlock& block) {
        fw::StereoBuffer buffer = block.view();
        process(buffer);
    }
    void process(fw::StereoBuffer& buffer) {
        fw::ProcessContext context{notes, {tempo}};
        EXPECT_EQ(plugin->process(buffer, context), fw::ProcessStatus::Normal);
    }
    // A silent piece of `frames` samples; returns what came out.
    StereoBlock run(std::size_t frames) {
        StereoBlock block(frames);
        process(block);
        return block;
    }

    std::unique_ptr<quorvin::Quorvin> plugin = std::make_unique<quorvin::Quorvin>();
    fw::NoteQueue notes;
    std::optional<double> tempo;
};

} // namespace plugin_test
