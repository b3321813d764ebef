#pragma once

#include <cstdint>

namespace fw {

// What the host promises before processing starts: the rate and the range of block lengths.
struct BufferConfig {
    float sample_rate = 44100.0f;
    uint32_t min_frames = 1;
    uint32_t max_frames = 4096;
};

} // namespace fw
