// The loader builds no sample longer than ten minutes at its rate, and refuses a longer one
// before taking its memory: a small file that declares a low rate would otherwise convert to
// gigabytes.

#include "load_helpers.h"
#include "wav_bytes.h"

#include "allocation_counter.h"
#include "sample/loader.h"

#include <gtest/gtest.h>

namespace {

using pellmor::sample::SampleLoader;
using sample_tests::load_bytes;
using namespace wav_bytes;

// 8-bit WAV data is unsigned, so the byte 0x80 is the zero level. samples counts bytes over all
// channels, so stereo holds samples / 2 frames.
std::string silence_8_bit(uint16_t channels, uint32_t rate, size_t samples) {
    return wav({.channels = channels, .sample_rate = rate, .bits = 8},
               std::string(samples, '\x80'));
}

TEST(SampleLengthLimit, LongSamplesAreRefusedBeforeAnythingLargeIsAllocated) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t target;
        const char* text;
    };
    // The limit is 600 s at the target rate: 28,800,000 samples at 48 kHz, 460,800,000 at 768 kHz
    // and 600,000 at 1 kHz. A file already at the target rate fails in decoding; one that needs
    // converting fails in resampling, reporting the length it would have after conversion. For
    // example, 1,000,000 samples at 1 kHz become 48,000,000 at 48 kHz. Stereo 1,200,001 bytes is
    // 600,000 frames plus a half frame that still counts, and 1,200,002 samples at 2 kHz halve to
    // 600,001.
    const Case cases[] = {
        {"1 MB of 8-bit at 1 kHz to 48 kHz", silence_8_bit(1, 1000, 1'000'000), 48000,
         "Resample error: sample of 48000000 samples at 48000 Hz is longer than the limit of 10 "
         "minutes (28800000 samples)"},
        {"1 MB of 8-bit at 1 kHz to 768 kHz", silence_8_bit(1, 1000, 1'000'000), 768000,
         "Resample error: sample of 768000000 samples at 768000 Hz is longer than the limit of "
         "10 minutes (460800000 samples)"},
        {"a sample past ten minutes, kept at its rate", silence_8_bit(1, 1000, 600'001), 1000,
         "Decode error: sample of 600001 samples at 1000 Hz is longer than the limit of 10 "
         "minutes (600000 samples)"},
        {"stereo counts frames, a short last one too", silence_8_bit(2, 1000, 1'200'001), 1000,
         "Decode error: sample of 600001 samples at 1000 Hz is longer than the limit of 10 "
         "minutes (600000 samples)"},
        {"converted down", silence_8_bit(1, 2000, 1'200'002), 1000,
         "Resample error: sample of 600001 samples at 1000 Hz is longer than the limit of 10 "
         "minutes (600000 samples)"},
    };
    for (const Case& c : cases) {
        auto file = std::make_unique<std::istringstream>(c.bytes);
        const SampleLoader loader{c.target};
        test_support::AllocationCounter counter;
        auto loaded = loader.load_wav(std::move(file), "mem");
        // The count is read straight after the load, before the checks below build their messages;
        // a refusal has to come before the sample buffer is reserved.
        const size_t allocated = counter.bytes_allocated();
        ASSERT_FALSE(loaded.ok()) << c.what;
        EXPECT_EQ(loaded.error().display_text(), c.text) << c.what;
        EXPECT_LT(allocated, 64u * 1024) << c.what;
    }

    // Converting samples already held is refused as early.
    const std::vector<float> second_at_1khz(1000, 0.0f);
    const std::vector<float> twenty_minutes_at_1khz(1'200'000, 0.0f);
    test_support::AllocationCounter counter;
    // 1,200,000 samples at 1 kHz would become 57,600,000 at 48 kHz, twice the 28,800,000 limit;
    // load_raw must give exactly the same error.
    auto too_long = SampleLoader::resample(twenty_minutes_at_1khz, 1000, 48000);
    EXPECT_LT(counter.bytes_allocated(), 64u * 1024);
    auto raw_too_long = SampleLoader{48000}.load_raw(twenty_minutes_at_1khz, 1000);
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(too_long.error().display_text(),
              "Resample error: sample of 57600000 samples at 48000 Hz is longer than the limit of "
              "10 minutes (28800000 samples)");
    ASSERT_FALSE(raw_too_long.ok());
    EXPECT_EQ(raw_too_long.error(), too_long.error());
    // One second converts without error, so the refusal above rests on length alone.
    EXPECT_TRUE(SampleLoader::resample(second_at_1khz, 1000, 48000).ok());
}

TEST(SampleLengthLimit, TenMinutesExactlyLoad) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t target;
    };
    // 1,200,001 samples at 2 kHz would be 600,000.5 at 1 kHz, and dropping the fraction leaves
    // exactly the limit. Stereo 1,200,000 bytes is exactly 600,000 frames.
    const Case cases[] = {
        {"mono at its rate", silence_8_bit(1, 1000, 600'000), 1000},
        {"stereo at its rate", silence_8_bit(2, 1000, 1'200'000), 1000},
        {"converted down, the fraction truncated", silence_8_bit(1, 2000, 1'200'001), 1000},
    };
    for (const Case& c : cases) {
        auto loaded = load_bytes(c.bytes, c.target);
        ASSERT_TRUE(loaded.ok()) << c.what << ": " << loaded.error().display_text();
        EXPECT_EQ(loaded.value().samples.size(), 600'000u) << c.what;
        // 600,000 samples at 1000 Hz last 600 s.
        EXPECT_FLOAT_EQ(loaded.value().duration, 600.0f) << c.what;
    }
    // Raw samples kept at their rate cost nothing to keep and are taken over whatever their
    // length.
    auto kept = SampleLoader{1000}.load_raw(std::vector<float>(600'001), 1000);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value().samples.size(), 600'001u);
}

} // namespace
