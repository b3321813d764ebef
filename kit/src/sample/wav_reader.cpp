/*
 * Parses a RIFF WAVE header from a seekable stream, then hands out the sample data in caller-sized
 * pieces. open wraps a regular-file stream and passes it to from_stream, which runs parse once.
 * parse walks the chunk headers, keeps the fmt bytes and the data chunk's offset, checks the
 * format and records how many samples the chunk declares and how many the file holds. read_int and
 * read_float both go through read_bytes, which seeks to the data offset plus the samples already
 * read and fills one reused byte buffer, which they then decode by sample width.
 */
#include "sample/wav_reader.h"

#include "sample/sample_rates.h"

#include "file/regular_file_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <system_error>

namespace pellmor::sample {

namespace {

constexpr uint16_t FORMAT_PCM = 0x0001;
constexpr uint16_t FORMAT_FLOAT = 0x0003;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
constexpr std::size_t FMT_MIN_SIZE = 16;
constexpr std::size_t FMT_EXTENSIBLE_SIZE = 40;
// Bytes 2 to 15 of every standard sub-format GUID; bytes 0 and 1 hold the format code.
constexpr std::array<uint8_t, 14> SUBFORMAT_TAIL = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian decoding by shifts, as WAV stores fields low byte first, whatever the host's byte
// order.
uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Example: a value of 3 fills only text[5] with a nonzero digit, giving "0x0003".
std::string hex16(uint16_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x0000";
    for (int i = 0; i < 4; ++i)
        text[5 - i] = digits[(value >> (4 * i)) & 0xF];
    return text;
}

} // namespace

WavReader::WavReader(WavReader&&) noexcept = default;
WavReader& WavReader::operator=(WavReader&&) noexcept = default;
WavReader::~WavReader() = default;

Result<WavReader, std::string> WavReader::open(const std::filesystem::path& path) {
    // A pipe or a device would block the open or never end: only plain files are read, and the
    // type is checked on the opened file, so nothing put under the name after a check is read.
    auto file = std::make_unique<file::RegularFileStream>(path);
    // A non-regular file or a directory gets its own message, apart from every other open failure.
    if (!file->is_open()) {
        const std::error_code error = file->open_error();
        const bool not_plain =
            error == file::FileError::NotRegularFile || error == std::errc::is_a_directory;
        return std::string(not_plain ? "not a regular file" : "cannot open the file");
    }
    return from_stream(std::move(file));
}

Result<WavReader, std::string> WavReader::from_stream(std::unique_ptr<std::istream> stream) {
    WavReader reader;
    reader.stream_ = std::move(stream);
    // Only a reader whose header parsed is returned, so the read methods rely on header_,
    // data_offset_ and both counts being set.
    if (auto problem = reader.parse()) return std::move(*problem);
    return reader;
}

std::optional<std::string> WavReader::parse() {
    std::istream& in = *stream_;
    // The size found by seeking to the end is what every later bound is measured against.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (!in || end < 0) return "cannot read the file";
    const auto file_size = static_cast<uint64_t>(end);

    // Reads exactly `count` bytes at `offset`, which the caller has checked lie in the file.
    const auto read_at = [&](uint64_t offset, uint8_t* out, std::size_t count) {
        // clear first: a short read earlier leaves the stream failed, and the seek and read would
        // fail with it.
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<bool>(in);
    };

    std::array<uint8_t, 12> riff{};
    if (file_size < riff.size()) return "too short for a WAV file";
    if (!read_at(0, riff.data(), riff.size())) return "cannot read the file";
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";

    // The RIFF size is not trusted (recorders often leave it wrong): the file's own length bounds
    // the walk. Each step moves at least 8 bytes forward, so the walk ends.
    std::array<uint8_t, FMT_EXTENSIBLE_SIZE> fmt{};
    std::size_t fmt_size = 0;
    bool have_fmt = false;
    bool have_data = false;
    uint64_t data_declared_bytes = 0;
    uint64_t data_present_bytes = 0;
    uint64_t offset = riff.size();
    // Example: after the 12-byte RIFF header, a "fmt " chunk of size 16 at offset 12 has its body
    // at 20 and the next chunk at 36. A "data" chunk there has its body at 44. Once both are found
    // the loop stops, so later chunks are never read.
    while (!(have_fmt && have_data) && file_size - offset >= 8) {
        std::array<uint8_t, 8> chunk{};
        if (!read_at(offset, chunk.data(), chunk.size())) return "cannot read the file";
        const uint64_t body = offset + 8;
        // A 32-bit size can reach no more than about 4 GiB, so size plus a pad byte cannot
        // overflow the 64-bit offsets.
        const uint32_t size = u32(chunk.data() + 4);
        const uint64_t available = file_size - body;
        if (!have_fmt && std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            if (size < FMT_MIN_SIZE)
                return "fmt chunk of " + std::to_string(size) + " bytes is shorter than 16";
            // The fmt chunk must be wholly present, unlike the data chunk, which may be cut short.
            if (size > available) return "fmt chunk runs past the end of the file";
            // Only the first 40 bytes are kept; parse reads no field beyond them.
            fmt_size = std::min<std::size_t>(size, fmt.size());
            if (!read_at(body, fmt.data(), fmt_size)) return "cannot read the file";
            have_fmt = true;
        } else if (!have_data && std::memcmp(chunk.data(), "data", 4) == 0) {
            data_offset_ = body;
            data_declared_bytes = size;
            // The declared size gives the count the chunk promises, the present size what can be
            // read. read_bytes reports the gap only when a read reaches it.
            data_present_bytes = std::min<uint64_t>(size, available);
            have_data = true;
        }
        // An odd-sized chunk is followed by one pad byte. A chunk that claims more than the file
        // holds ends the walk.
        const uint64_t padded = uint64_t{size} + (size & 1u);
        // Past this point available - padded would underflow. A data chunk cut short has already
        // been recorded before the break.
        if (padded > available) break;
        offset = body + padded;
    }
    if (!have_fmt) return "no fmt chunk";
    if (!have_data) return "no data chunk";

    uint16_t format = u16(fmt.data());
    if (format == FORMAT_EXTENSIBLE) {
        // In the extensible layout, offset 16 holds the extension size, at least 22. Offset 24
        // holds the sub-format's code, which replaces the tag once bytes 26 to 39 match the
        // standard tail.
        if (fmt_size < FMT_EXTENSIBLE_SIZE || u16(fmt.data() + 16) < 22)
            return "extensible fmt chunk is shorter than 40 bytes";
        if (!std::equal(SUBFORMAT_TAIL.begin(), SUBFORMAT_TAIL.end(), fmt.begin() + 26))
            return "unsupported extensible sub-format";
        format = u16(fmt.data() + 24);
    }
    if (format != FORMAT_PCM && format != FORMAT_FLOAT)
        return "unsupported format tag " + hex16(format);
    header_.format = format == FORMAT_PCM ? WavSampleFormat::Int : WavSampleFormat::Float;
    header_.channels = u16(fmt.data() + 2);
    header_.sample_rate = u32(fmt.data() + 4);
    header_.bits_per_sample = u16(fmt.data() + 14);
    // The bit-size check below also rules out a bytes_per_sample_ of 0, which the divisions at the
    // end rely on.
    if (header_.channels == 0) return "no channels";
    if (auto problem = sample_rate_problem(header_.sample_rate)) return problem;
    const uint16_t bits = header_.bits_per_sample;
    const bool supported = header_.format == WavSampleFormat::Int
                               ? bits == 8 || bits == 16 || bits == 24 || bits == 32
                               : bits == 32;
    if (!supported)
        return "unsupported sample size: " + std::to_string(bits) + "-bit " +
               (header_.format == WavSampleFormat::Int ? "integer" : "float");

    // A declared size that is not a whole number of samples leaves its last bytes unread.
    bytes_per_sample_ = bits / 8u;
    // Example: 1001 declared bytes of 16-bit samples give 500 samples; the odd last byte is never
    // read.
    declared_samples_ = data_declared_bytes / bytes_per_sample_;
    present_samples_ = data_present_bytes / bytes_per_sample_;
    return std::nullopt;
}

Result<std::size_t, std::string> WavReader::read_bytes(std::size_t count) {
    // Once every declared sample is read, each further call returns 0.
    const uint64_t left = declared_samples_ - samples_read_;
    if (left == 0) return std::size_t{0};
    // Reaching the present count before the declared one means the file was cut short. This fails
    // only once every present sample has been delivered.
    if (samples_read_ >= present_samples_)
        return "the data chunk declares " + std::to_string(declared_samples_) +
               " samples but the file ends after " + std::to_string(present_samples_);
    // Example: a span of 4096 with 10000 declared, 3000 present and 2000 already read takes 1000
    // samples; the next call fails.
    count = static_cast<std::size_t>(
        std::min<uint64_t>({count, left, present_samples_ - samples_read_}));
    const std::size_t bytes = count * bytes_per_sample_;
    // The buffer only grows, to the largest read asked for, and its size comes from the caller's
    // span, never from a declared size.
    if (bytes > bytes_capacity_) {
        bytes_ = std::make_unique<uint8_t[]>(bytes);
        bytes_capacity_ = bytes;
    }
    stream_->clear();
    // An absolute seek is needed because parse leaves the stream wherever its last header read
    // ended, not at the samples.
    stream_->seekg(static_cast<std::streamoff>(data_offset_ + samples_read_ * bytes_per_sample_));
    stream_->read(reinterpret_cast<char*>(bytes_.get()), static_cast<std::streamsize>(bytes));
    if (!*stream_) return std::string("cannot read the file");
    // Advanced only after a successful read, so a failed call leaves the reader at the same
    // sample.
    samples_read_ += count;
    return count;
}

Result<std::size_t, std::string> WavReader::read_int(std::span<int32_t> out) {
    // A format mismatch returns before reading, so no samples are consumed.
    if (header_.format != WavSampleFormat::Int) return std::string("not an integer file");
    auto read = read_bytes(out.size());
    if (!read) return read;
    const std::size_t count = read.value();
    const uint8_t* p = bytes_.get();
    switch (bytes_per_sample_) {
    case 1:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = int32_t{p[i]} - 128;
        break;
    case 2:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>(u16(p + 2 * i));
        break;
    case 3:
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t* s = p + 3 * i;
            // Example: bytes 00 00 80 give 0x800000; shifted up and back arithmetically this is
            // -8388608.
            const uint32_t raw = s[0] | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16;
            out[i] = static_cast<int32_t>(raw << 8) >> 8; // the top byte's sign fills the rest
        }
        break;
    default:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<int32_t>(u32(p + 4 * i));
        break;
    }
    return count;
}

Result<std::size_t, std::string> WavReader::read_float(std::span<float> out) {
    if (header_.format != WavSampleFormat::Float) return std::string("not a float file");
    auto read = read_bytes(out.size());
    if (!read) return read;
    const std::size_t count = read.value();
    for (std::size_t i = 0; i < count; ++i)
        out[i] = std::bit_cast<float>(u32(bytes_.get() + 4 * i));
    return count;
}

} // namespace pellmor::sample
