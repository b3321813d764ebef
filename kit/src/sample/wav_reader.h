#pragma once

#include "sample/result.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace pellmor::sample {

enum class WavSampleFormat : uint8_t { Int, Float };

struct WavHeader {
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint16_t bits_per_sample = 0;
    WavSampleFormat format = WavSampleFormat::Int;
};

// Reads RIFF WAVE files: PCM integer samples of 8, 16, 24 or 32 bits, 32-bit float samples, and
// WAVE_FORMAT_EXTENSIBLE files holding either.
//
// A file is untrusted input. Every size is checked against the bytes the file really holds and
// nothing is allocated from a declared size: opening reads only chunk headers, and samples are
// read in pieces of a caller's buffer. Chunks may come in any order; the first "fmt " and the
// first "data" chunk count.
class WavReader {
public:
    // Opens a file and reads its header, or says in plain words why it cannot be read. Anything
    // but a plain file (a pipe, a device, a folder) is refused without waiting.
    static Result<WavReader, std::string> open(const std::filesystem::path& path);
    // The same over any seekable stream (tests and in-memory files).
    static Result<WavReader, std::string> from_stream(std::unique_ptr<std::istream> stream);

    WavReader(WavReader&&) noexcept;
    WavReader& operator=(WavReader&&) noexcept;
    ~WavReader();

    const WavHeader& header() const { return header_; }
    // Whole samples the data chunk declares, and how many of them the file holds.
    uint64_t declared_samples() const { return declared_samples_; }
    uint64_t present_samples() const { return present_samples_; }

    // Deliver the samples in file order, interleaved by channel, into `out`: the count written,
    // 0 once every declared sample has been read. Integer files only for `read_int` (8-bit bytes
    // minus 128, wider samples sign-extended), float files only for `read_float`. Fails when the
    // file ends before the declared data does.
    Result<std::size_t, std::string> read_int(std::span<int32_t> out);
    Result<std::size_t, std::string> read_float(std::span<float> out);

private:
    WavReader() = default;
    std::optional<std::string> parse();
    // Reads up to `count` whole samples' bytes into the byte buffer; the count read.
    Result<std::size_t, std::string> read_bytes(std::size_t count);

    std::unique_ptr<std::istream> stream_;
    WavHeader header_;
    uint64_t data_offset_ = 0;
    uint64_t declared_samples_ = 0;
    uint64_t present_samples_ = 0;
    uint64_t samples_read_ = 0;
    unsigned bytes_per_sample_ = 0;
    std::unique_ptr<uint8_t[]> bytes_; // one read's worth of raw sample bytes
    std::size_t bytes_capacity_ = 0;
};

} // namespace pellmor::sample
