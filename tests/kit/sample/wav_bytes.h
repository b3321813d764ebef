/*
 * Builds RIFF/WAVE files as byte strings, writing every multi-byte value low byte first. chunk
 * wraps a body with its id and size, riff adds the outer header, and fmt_body encodes a Format as
 * a plain or extensible fmt body. wav joins one fmt and one data chunk into a file, and the pcm
 * and float helpers encode the data bodies. A declared size and the pad flag let tests make
 * headers that disagree with the bytes that follow.
 */
#pragma once

// Builds WAV files in memory for the tests, well-formed or damaged on purpose.

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wav_bytes {

inline void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
// Little-endian: for 0x11223344 the bytes are 44 33 22 11.
inline void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One chunk: id, size (the body's, unless `declared` says otherwise), body, pad byte when odd.
inline std::string chunk(const std::string& id, const std::string& body,
                         std::optional<uint32_t> declared = std::nullopt, bool pad = true) {
    std::string out = id;
    // With declared, a 4-byte body can claim 0xFFFFFFFF bytes, for example.
    put32(out, declared.value_or(static_cast<uint32_t>(body.size())));
    out += body;
    // The pad byte keeps the next chunk at an even offset and is not counted in the size.
    if (pad && body.size() % 2 == 1) out += '\0';
    return out;
}

inline std::string riff(const std::string& chunks) {
    std::string out = "RIFF";
    // The RIFF size counts "WAVE" plus all chunks, so riff("") declares 4.
    put32(out, static_cast<uint32_t>(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

struct Format {
    uint16_t tag = 1; // 1 PCM, 3 float, 0xFFFE extensible
    uint16_t channels = 1;
    uint32_t sample_rate = 44100;
    uint16_t bits = 16;
    uint16_t sub_format = 1; // extensible only
};

// The 16-byte body of a plain fmt chunk, or the 40-byte extensible one.
inline std::string fmt_body(const Format& f) {
    std::string out;
    put16(out, f.tag);
    put16(out, f.channels);
    put32(out, f.sample_rate);
    // Bytes per frame: 2 channels of 16 bits give 4, and the byte rate is rate × 4. Bit depths
    // below 8 divide down to 0.
    const uint32_t block = f.channels * (f.bits / 8u);
    put32(out, f.sample_rate * block);
    put16(out, static_cast<uint16_t>(block));
    put16(out, f.bits);
    if (f.tag == 0xFFFE) {
        // Extension size 22 makes the body 16 + 2 + 22 = 40 bytes. The sub-format field starts at
        // offset 24 with sub_format's two bytes, and the 14 fixed bytes complete it.
        put16(out, 22);
        put16(out, f.bits); // valid bits
        put32(out, 0);      // channel mask
        put16(out, f.sub_format);
        out += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return out;
}

inline std::string wav(const Format& f, const std::string& data) {
    return riff(chunk("fmt ", fmt_body(f)) + chunk("data", data));
}

inline std::string pcm8(const std::vector<uint8_t>& values) {
    return std::string(values.begin(), values.end());
}
inline std::string pcm16(const std::vector<int16_t>& values) {
    std::string out;
    for (int16_t v : values)
        put16(out, static_cast<uint16_t>(v));
    return out;
}
inline std::string pcm24(const std::vector<int32_t>& values) {
    std::string out;
    for (int32_t v : values) {
        // Unsigned so the shifts copy two's-complement bits; only the low three bytes are written,
        // so -2 becomes FE FF FF.
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 3; ++i)
            out += static_cast<char>((u >> (8 * i)) & 0xFF);
    }
    return out;
}
inline std::string pcm32(const std::vector<int32_t>& values) {
    std::string out;
    for (int32_t v : values)
        put32(out, static_cast<uint32_t>(v));
    return out;
}
inline std::string float32(const std::vector<float>& values) {
    std::string out;
    for (float v : values)
        put32(out, std::bit_cast<uint32_t>(v));
    return out;
}

} // namespace wav_bytes
