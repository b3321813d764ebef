/*
 * Writes interleaved stereo floats as a 16-bit PCM WAV file, streaming a 44-byte header and then
 * each converted sample through an ofstream. Each sample is taken as 0 if not finite, clamped to
 * the range -1 to 1, scaled by 32767 and rounded, so 0.5 becomes 16384 and -1 becomes -32767. At
 * 48000 Hz the byte rate is 192000 and each frame is 4 bytes. Success is the stream's state after
 * the last write.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace quorvin::render {

namespace {

// WAV is little-endian whatever the host's byte order.
void put_u32(std::ofstream& out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out.write(bytes, 4);
}

void put_u16(std::ofstream& out, uint16_t v) {
    const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}

} // namespace

bool write_wav_16(const std::string& path, const std::vector<float>& interleaved,
                  unsigned sample_rate) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    constexpr uint16_t channels = 2;
    constexpr uint16_t bits = 16;
    // Two bytes per interleaved sample; the channel count is fixed at 2, so the vector is read as
    // left/right pairs.
    const uint32_t data_bytes = static_cast<uint32_t>(interleaved.size() * sizeof(int16_t));

    out.write("RIFF", 4);
    put_u32(out, 36 + data_bytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    put_u32(out, 16);
    put_u16(out, 1); // PCM
    put_u16(out, channels);
    put_u32(out, sample_rate);
    put_u32(out, sample_rate * channels * bits / 8);
    put_u16(out, channels * bits / 8);
    put_u16(out, bits);
    out.write("data", 4);
    put_u32(out, data_bytes);
    for (float sample : interleaved) {
        const float clipped = std::clamp(std::isfinite(sample) ? sample : 0.0f, -1.0f, 1.0f);
        // The value goes through int16_t before uint16_t so that negative samples keep their
        // two's-complement bits.
        put_u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clipped * 32767.0f))));
    }
    return static_cast<bool>(out);
}

} // namespace quorvin::render
