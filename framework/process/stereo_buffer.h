#pragma once

#include <array>
#include <cstdint>

namespace fw {

// In-place view of the host's audio: channel 0 is left, channel 1 right. Only two channels are
// ever touched; a host that offers fewer leaves channel_count below two and the plug-in must
// then leave the buffer alone.
struct StereoBuffer {
    std::array<float*, 2> channels{};
    uint32_t channel_count = 0;
    uint32_t frame_count = 0;

    bool is_stereo() const { return channel_count >= 2; }

    // A view of frames [offset, offset + frames) of the same channels, for processing a block in
    // pieces without copying.
    StereoBuffer piece(uint32_t offset, uint32_t frames) const {
        StereoBuffer out;
        out.channel_count = channel_count;
        out.frame_count = frames;
        for (uint32_t c = 0; c < channel_count && c < 2; ++c)
            out.channels[c] = channels[c] + offset;
        return out;
    }
};

} // namespace fw
