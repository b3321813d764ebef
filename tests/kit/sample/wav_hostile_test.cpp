// Damaged and hostile WAV files: each gives a clear error, never a crash, a hang or an
// allocation sized by what the header claims. Run under the sanitizers too.

#include "load_helpers.h"
#include "wav_bytes.h"

#include "allocation_counter.h"
#include "sample/loader.h"
#include "sample/wav_reader.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using pellmor::sample::LoadError;
using sample_tests::load_bytes;
using namespace wav_bytes;

// A valid mono 16-bit file of two samples whose only variable is the rate, so each case tests only
// the rate check.
std::string with_rate(uint32_t rate) {
    return wav({.sample_rate = rate}, pcm16({1, 2}));
}

TEST(WavHostile, DamagedHeadersAreRefusedWithAClearText) {
    const std::string data = chunk("data", pcm16({1, 2, 3}));
    const std::string fmt = chunk("fmt ", fmt_body({}));
    std::string short_fmt_body = fmt_body({});
    // Two bytes short of the 16 the plain fmt fields need.
    short_fmt_body.resize(14);
    std::string extensible_short = fmt_body({.tag = 0xFFFE});
    // Keeps the 16 plain bytes and part of the extension, but not the 40 an extensible body needs.
    extensible_short.resize(24);
    std::string odd_guid = fmt_body({.tag = 0xFFFE});
    // Offset 30 lies in the fixed 14 bytes after the two-byte sub_format at offset 24, so the
    // format code still reads as PCM but the sub-format no longer matches.
    odd_guid[30] = 'X';

    struct Case {
        const char* what;
        std::string bytes;
        const char* text; // after "File not found: mem: "
    };
    const Case cases[] = {
        {"empty file", "", "too short for a WAV file"},
        {"not RIFF", "RIFX" + riff("").substr(4), "not a RIFF WAVE file"},
        {"not WAVE", std::string("RIFF\4\0\0\0AVI ", 12), "not a RIFF WAVE file"},
        {"no chunks", riff(""), "no fmt chunk"},
        {"no data chunk", riff(fmt), "no data chunk"},
        {"no fmt chunk", riff(data), "no fmt chunk"},
        {"0 channels", wav({.channels = 0}, pcm16({1})), "no channels"},
        {"rate 0", with_rate(0), "sample rate 0 Hz is outside 1000 to 768000 Hz"},
        {"rate 999", with_rate(999), "sample rate 999 Hz is outside 1000 to 768000 Hz"},
        {"rate 768001", with_rate(768001), "sample rate 768001 Hz is outside 1000 to 768000 Hz"},
        {"rate 2^32 - 1", with_rate(0xFFFFFFFF),
         "sample rate 4294967295 Hz is outside 1000 to 768000 Hz"},
        {"12-bit integer", wav({.bits = 12}, pcm16({1})),
         "unsupported sample size: 12-bit integer"},
        {"0-bit integer", wav({.bits = 0}, pcm16({1})), "unsupported sample size: 0-bit integer"},
        {"64-bit float", wav({.tag = 3, .bits = 64}, pcm32({0, 0})),
         "unsupported sample size: 64-bit float"},
        {"16-bit float", wav({.tag = 3, .bits = 16}, pcm16({0})),
         "unsupported sample size: 16-bit float"},
        {"A-law", wav({.tag = 6, .bits = 8}, pcm8({0})), "unsupported format tag 0x0006"},
        {"extensible A-law", wav({.tag = 0xFFFE, .bits = 8, .sub_format = 6}, pcm8({0})),
         "unsupported format tag 0x0006"},
        {"extensible with a foreign GUID", riff(chunk("fmt ", odd_guid) + data),
         "unsupported extensible sub-format"},
        {"extensible fmt of 24 bytes", riff(chunk("fmt ", extensible_short) + data),
         "extensible fmt chunk is shorter than 40 bytes"},
        {"fmt of 14 bytes", riff(chunk("fmt ", short_fmt_body) + data),
         "fmt chunk of 14 bytes is shorter than 16"},
        {"fmt of 0 bytes", riff(chunk("fmt ", "") + data),
         "fmt chunk of 0 bytes is shorter than 16"},
        {"fmt past the end", riff(chunk("fmt ", fmt_body({}), 0xFFFFFFF0)),
         "fmt chunk runs past the end of the file"},
        {"fmt cut short", riff(fmt).substr(0, 12 + 8 + 10),
         "fmt chunk runs past the end of the file"},
        {"chunk of 2^32 - 1 before fmt", riff(chunk("junk", "abcd", 0xFFFFFFFF) + fmt + data),
         "no fmt chunk"},
        {"chunk of 2^32 - 2 before data", riff(fmt + chunk("junk", "abcd", 0xFFFFFFFE) + data),
         "no data chunk"},
        {"chunk header cut short", riff(fmt + data.substr(0, 6)), "no data chunk"},
    };
    for (const Case& c : cases) {
        // A fresh counter per case: staying under 64 KiB shows that no buffer is sized from a
        // claimed length such as 0xFFFFFFF0.
        test_support::AllocationCounter counter;
        auto loaded = load_bytes(c.bytes);
        ASSERT_FALSE(loaded.ok()) << c.what;
        // In these expectations, every header-level failure reports the FileNotFound kind.
        EXPECT_EQ(loaded.error().kind, LoadError::Kind::FileNotFound) << c.what;
        EXPECT_EQ(loaded.error().display_text(), std::string("File not found: mem: ") + c.text)
            << c.what;
        EXPECT_LT(counter.bytes_allocated(), 64u * 1024) << c.what;
    }
}

TEST(WavHostile, DataThatEndsEarlyFailsToDecode) {
    const std::string fmt = chunk("fmt ", fmt_body({.channels = 2}));
    struct Case {
        const char* what;
        std::string bytes;
        const char* text; // after "Decode error: Failed to read samples: "
    };
    // Counts are in 16-bit samples, not frames: 0xFFFFFFFF or 0xFFFFFFFE bytes halve to
    // 2147483647. The cut inside a sample keeps 12 + 24 + 8 bytes of headers plus 3 data bytes,
    // which is 1 whole sample.
    const Case cases[] = {
        {"declared 2^32 - 1 bytes", riff(fmt + chunk("data", pcm16({1, 2, 3}), 0xFFFFFFFF)),
         "the data chunk declares 2147483647 samples but the file ends after 3"},
        {"declared 2^32 - 2 bytes", riff(fmt + chunk("data", pcm16({1}), 0xFFFFFFFE)),
         "the data chunk declares 2147483647 samples but the file ends after 1"},
        {"cut inside a sample", riff(fmt + chunk("data", pcm16({1, 2}))).substr(0, 12 + 24 + 8 + 3),
         "the data chunk declares 2 samples but the file ends after 1"},
        {"nothing after the data header",
         riff(fmt + chunk("data", pcm16({1, 2}))).substr(0, 12 + 24 + 8),
         "the data chunk declares 2 samples but the file ends after 0"},
    };
    // The counter is created after the case bytes, so only the load's own allocations count.
    for (const Case& c : cases) {
        test_support::AllocationCounter counter;
        auto loaded = load_bytes(c.bytes);
        ASSERT_FALSE(loaded.ok()) << c.what;
        EXPECT_EQ(loaded.error().display_text(),
                  std::string("Decode error: Failed to read samples: ") + c.text)
            << c.what;
        // Nothing is sized by the 4 GiB the header claims.
        EXPECT_LT(counter.bytes_allocated(), 64u * 1024) << c.what;
    }
}

// Seed files of every supported kind, each with a chunk the reader must step over.
std::vector<std::string> seed_files() {
    // A 300-value ramp from -15000 to 14900, 200 wide integers, and 200 floats from -1 to 0.99
    // feed the seeds.
    std::vector<int16_t> ramp;
    for (int i = 0; i < 300; ++i)
        ramp.push_back(static_cast<int16_t>(i * 100 - 15000));
    std::vector<int32_t> wide;
    for (int i = 0; i < 200; ++i)
        wide.push_back(i * 40000 - 4000000);
    std::vector<float> floats;
    for (int i = 0; i < 200; ++i)
        floats.push_back(static_cast<float>(i) / 100.0f - 1.0f);
    // The 13-byte body is odd, so chunk() appends a pad byte that the reader must skip. It goes
    // between fmt and data, before fmt, and after data in different seeds, and the 301-byte 8-bit
    // data chunk is padded too.
    const std::string list = chunk("LIST", "INFOISFTquorv") /* odd size */;
    return {
        riff(chunk("fmt ", fmt_body({.channels = 2})) + list + chunk("data", pcm16(ramp))),
        riff(list + chunk("fmt ", fmt_body({.bits = 24})) + chunk("data", pcm24(wide))),
        riff(chunk("fmt ", fmt_body({.tag = 3, .channels = 3, .bits = 32})) +
             chunk("data", float32(floats))),
        riff(chunk("fmt ", fmt_body({.tag = 0xFFFE, .channels = 2, .bits = 32})) +
             chunk("data", pcm32(wide)) + list),
        riff(chunk("fmt ", fmt_body({.bits = 8})) + chunk("data", std::string(301, '\x90'))),
    };
}

// Takes the bytes by value and returns the edited copy.
std::string mutate(std::string bytes, std::mt19937& random) {
    // pick(n) is uniform over 0 to n - 1; n = 0 returns 0 so that no distribution is built with an
    // empty range.
    const auto pick = [&](size_t n) {
        return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(random);
    };
    // Edge values for size and rate fields: zero, values around the 16-byte fmt minimum, the
    // signed and unsigned limits, near-maximum sizes, 64 KiB and a common rate.
    static constexpr uint32_t interesting[] = {0,          1,          15,         16,
                                               17,         0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                               0xFFFFFFFE, 0xFFFFFFF8, 0x10000,    44100};
    // One to four edits. The loop stops once the string is empty, since every case indexes into
    // it.
    const int edits = 1 + static_cast<int>(pick(4));
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (pick(5)) {
        case 0: // a random byte
            bytes[pick(bytes.size())] = static_cast<char>(pick(256));
            break;
        case 1: { // a 32-bit field in the headers set to an edge value
            // An even offset within the first 80 bytes, where the headers lie; the value's bytes
            // stop at the string's end.
            const size_t at = pick(std::min<size_t>(bytes.size(), 80)) & ~size_t{1};
            const uint32_t value = interesting[pick(std::size(interesting))];
            for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
                bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
            break;
        }
        case 2: // cut short
            // The new length is 0 to size inclusive, so the file can vanish completely.
            bytes.resize(pick(bytes.size() + 1));
            break;
        case 3: // a run of bytes inserted
            bytes.insert(pick(bytes.size() + 1),
                         std::string(1 + pick(8), static_cast<char>(pick(256))));
            break;
        default: // a run of bytes removed
            // The start is within the string, and erase clamps the count to the bytes left.
            bytes.erase(pick(bytes.size()), 1 + pick(8));
            break;
        }
    }
    return bytes;
}

// Thousands of mutated files through the reader and the decoder: whatever the header says, a
// load ends with a sample or an error, allocating in proportion to the file's real size.
TEST(WavHostile, MutatedFilesNeverCrashOrAllocateBeyondTheirSize) {
    // A fixed seed makes every run, and any failing round, reproducible.
    std::mt19937 random(20261212);
    const auto seeds = seed_files();
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < 4000; ++round) {
        // Seeds are used in turn, so each of the five gets 800 mutated rounds.
        const std::string bytes = mutate(seeds[static_cast<size_t>(round) % seeds.size()], random);
        // Load at the file's own rate when it has one, so the run exercises decoding and the
        // mix-down; resampling costs depend on the rates only and are tested on their own.
        uint32_t target = 44100;
        // The reader is probed before the counter exists, so its allocations are not charged to
        // the load.
        if (auto reader = pellmor::sample::WavReader::from_stream(
                std::make_unique<std::istringstream>(bytes)))
            target = reader.value().header().sample_rate;
        test_support::AllocationCounter counter;
        auto result = load_bytes(bytes, target);
        const size_t bytes_allocated = counter.bytes_allocated();
        // The budget is 64 KiB plus 8 bytes per file byte: a 700-byte file may allocate up to
        // 65536 + 5600 bytes, whatever its header claims.
        ASSERT_LT(bytes_allocated, 64u * 1024 + 8 * bytes.size()) << "round " << round;
        if (result.ok()) {
            ++loaded;
            for (float s : result.value().samples)
                ASSERT_TRUE(std::isfinite(s)) << round;
        } else {
            ++refused;
            // A refusal must still carry readable text.
            ASSERT_FALSE(result.error().display_text().empty());
        }
    }
    // The mutations reach both sides.
    EXPECT_GT(loaded, 400);
    // Each outcome must take over 10% of the 4000 rounds, so both the success and failure paths
    // are exercised.
    EXPECT_GT(refused, 400);
}

} // namespace
