/*
 * Builds a stereo 32-bit float WAV file in memory, a 44-byte header followed by interleaved
 * little-endian samples, and writes it with a single fwrite. Only as many frames as the shorter
 * channel holds are written. For example, 48000 frames at 48 kHz give 384000 data bytes, a RIFF
 * size of 384036 and a byte rate of 384000.
 */
#include "wav_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quorvin::host {
namespace {

// The least significant byte goes first, whatever the machine's byte order.
void put_u32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put_u16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void put_tag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

bool write_wav(const std::string& path, const std::vector<float>& left,
               const std::vector<float>& right, uint32_t sample_rate) {
    const size_t frames = std::min(left.size(), right.size());
    const uint32_t data_bytes = static_cast<uint32_t>(frames * 2 * sizeof(float));
    std::vector<unsigned char> bytes;
    bytes.reserve(44 + data_bytes);
    put_tag(bytes, "RIFF");
    put_u32(bytes, 36 + data_bytes);
    put_tag(bytes, "WAVE");
    put_tag(bytes, "fmt ");
    put_u32(bytes, 16);
    put_u16(bytes, 3); // IEEE float
    put_u16(bytes, 2);
    put_u32(bytes, sample_rate);
    put_u32(bytes, sample_rate * 2 * sizeof(float));
    put_u16(bytes, 2 * sizeof(float));
    put_u16(bytes, 32);
    put_tag(bytes, "data");
    put_u32(bytes, data_bytes);
    for (size_t i = 0; i < frames; ++i) {
        for (float sample : {left[i], right[i]}) {
            uint32_t bits;
            // memcpy takes the float's exact bit pattern, which put_u32 then writes out low byte
            // first.
            std::memcpy(&bits, &sample, sizeof bits);
            put_u32(bytes, bits);
        }
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    // The write succeeds only if every byte is written; the file is closed by the unique_ptr on
    // every path.
    return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

} // namespace quorvin::host
