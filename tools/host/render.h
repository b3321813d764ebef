#pragma once

// Drives an activated plug-in instance over a span of audio in blocks, delivering events that
// are given at absolute frames to the block that contains them.

#include "plugin_instance.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvin::host {

enum class InputSignal { Silence, Impulse, Noise };

struct RenderSettings {
    uint64_t frames = 48000;
    uint32_t block_size = 512;
    // When set, every block has a random length in 1..block_size from this seed.
    std::optional<uint32_t> random_block_seed;
    InputSignal input = InputSignal::Silence;
    std::optional<double> tempo;
    std::vector<HostEvent> events; // frames counted from the start of the render
};

struct RenderResult {
    std::vector<float> left;
    std::vector<float> right;
    bool ok = true; // false when a process call reported an error
};

RenderResult render(PluginInstance& instance, const RenderSettings& settings);

} // namespace quorvin::host
