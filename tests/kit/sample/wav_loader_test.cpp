#include "load_helpers.h"
#include "wav_bytes.h"

#include "sample/loader.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cmath>
#include <limits>

namespace {

namespace fs = std::filesystem;
using pellmor::sample::LoadError;
using pellmor::sample::SampleLoader;
using sample_tests::load_bytes;
using namespace wav_bytes;

std::vector<float> samples_of(const std::string& bytes) {
    auto loaded = load_bytes(bytes);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().display_text());
    return loaded.ok() ? loaded.value().samples : std::vector<float>{};
}

TEST(WavLoader, IntegerSamplesScaleByTheirFullScaleAndFloatsPassAsTheyAre) {
    const float min_float = std::numeric_limits<float>::denorm_min();
    struct Case {
        const char* what;
        Format format;
        std::string data;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"8-bit bytes around 128",
         {.bits = 8},
         pcm8({0, 128, 255, 192}),
         {-1.0f, 0.0f, 127.0f / 128, 0.5f}},
        {"16-bit",
         {.bits = 16},
         pcm16({-32768, 32767, 16384, -1}),
         {-1.0f, 32767.0f / 32768, 0.5f, -1.0f / 32768}},
        {"24-bit, sign-extended",
         {.bits = 24},
         pcm24({-8388608, 8388607, 4194304, -2}),
         {-1.0f, 8388607.0f / 8388608, 0.5f, -2.0f / 8388608}},
        {"32-bit",
         {.bits = 32},
         pcm32({1073741824, std::numeric_limits<int32_t>::min(), -1}),
         {0.5f, -1.0f, -1.0f / 2147483648.0f}},
        {"32-bit float, unscaled",
         {.tag = 3, .bits = 32},
         float32({1.5f, -2.0f, min_float}),
         {1.5f, -2.0f, min_float}},
        {"extensible 24-bit integer",
         {.tag = 0xFFFE, .bits = 24, .sub_format = 1},
         pcm24({-8388608, 4194304}),
         {-1.0f, 0.5f}},
        {"extensible 32-bit float",
         {.tag = 0xFFFE, .bits = 32, .sub_format = 3},
         float32({0.25f, -0.75f}),
         {0.25f, -0.75f}},
        {"extensible 8-bit",
         {.tag = 0xFFFE, .bits = 8, .sub_format = 1},
         pcm8({0, 255}),
         {-1.0f, 127.0f / 128}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(samples_of(wav(c.format, c.data)), c.expected) << c.what;
}

TEST(WavLoader, NonFiniteFloatSamplesBecomeSilence) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(samples_of(wav({.tag = 3, .bits = 32}, float32({nan, 0.5f, inf, -inf}))),
              (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
    // In stereo, one bad channel leaves the other one's half.
    EXPECT_EQ(samples_of(wav({.tag = 3, .channels = 2, .bits = 32}, float32({nan, 0.5f}))),
              (std::vector<float>{0.25f}));
}

// Finite float samples near the largest float: a mix whose sum overflows gives the frame's
// mean, and a conversion whose filter overshoots stays finite, so no infinity (nor the
// not-a-number a later transform would make of it) reaches a player.
TEST(WavLoader, ExtremeFiniteFloatsLoadAsFiniteSamples) {
    const float big = std::numeric_limits<float>::max();
    EXPECT_EQ(samples_of(wav({.tag = 3, .channels = 2, .bits = 32}, float32({big, big, -big}))),
              (std::vector<float>{big, -big}));
    EXPECT_EQ(samples_of(
                  wav({.tag = 3, .channels = 3, .bits = 32}, float32({big, big, big, -big, -big}))),
              (std::vector<float>{big, -big}));

    // A full-scale square wave rings past its steps when converted.
    std::vector<float> square(4410);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 50) % 2 == 0 ? big : -big;
    for (const uint16_t channels : {1, 2}) {
        std::vector<float> interleaved;
        for (const float s : square)
            interleaved.insert(interleaved.end(), channels, s);
        auto loaded = load_bytes(
            wav({.tag = 3, .channels = channels, .bits = 32}, float32(interleaved)), 48000);
        ASSERT_TRUE(loaded.ok());
        ASSERT_EQ(loaded.value().samples.size(), 4800u);
        for (const float s : loaded.value().samples)
            ASSERT_TRUE(std::isfinite(s)) << channels << " channels";
    }
}

TEST(WavLoader, ChannelsMixToMonoFrameByFrame) {
    // Stereo with an odd sample count: (n + 1) / 2 samples, the last one unpaired.
    EXPECT_EQ(samples_of(wav({.channels = 2}, pcm16({16384, 0, -32768, -16384, 8192}))),
              (std::vector<float>{0.25f, -0.75f, 0.25f}));
    // Three channels, a short final frame averaged over its own two samples.
    EXPECT_EQ(samples_of(wav({.channels = 3}, pcm16({3, 6, 9, 8, 16}))),
              (std::vector<float>{6.0f / 32768, 12.0f / 32768}));
    // The sum starts from -0.0, so silence in negative zeros stays -0.0.
    const auto negative_zero =
        samples_of(wav({.tag = 3, .channels = 3, .bits = 32}, float32({-0.0f, -0.0f, -0.0f})));
    ASSERT_EQ(negative_zero.size(), 1u);
    EXPECT_TRUE(std::signbit(negative_zero[0]));
}

TEST(WavLoader, AFileAtTheTargetRateKeepsItsSamplesBitForBit) {
    std::vector<int32_t> values;
    for (int i = 0; i < 5000; ++i)
        values.push_back((i * 7919 % 16777216) - 8388608);
    auto loaded = load_bytes(wav({.sample_rate = 48000, .bits = 24}, pcm24(values)), 48000);
    ASSERT_TRUE(loaded.ok());
    const auto& sample = loaded.value();
    ASSERT_EQ(sample.samples.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(sample.samples[i], static_cast<float>(values[i]) / 8388608.0f) << i;
    EXPECT_EQ(sample.source_sample_rate, 48000u);
    EXPECT_EQ(sample.sample_rate, 48000u);
    EXPECT_EQ(sample.duration, 5000.0f / 48000.0f);
    EXPECT_EQ(sample.channels, 1u);
    EXPECT_EQ(sample.name, "mem");
}

TEST(WavLoader, ASecondAt44100LoadsAsASecondAt48000) {
    auto loaded = load_bytes(wav({.channels = 2}, pcm16(std::vector<int16_t>(88200, 1000))), 48000);
    ASSERT_TRUE(loaded.ok());
    const auto& sample = loaded.value();
    EXPECT_EQ(sample.samples.size(), 48000u);
    EXPECT_EQ(sample.source_sample_rate, 44100u);
    EXPECT_EQ(sample.sample_rate, 48000u);
    EXPECT_EQ(sample.channels, 2u);
    EXPECT_FLOAT_EQ(sample.duration, 1.0f);
    // Constant input stays constant in the middle, and the ends are not cut short.
    EXPECT_NEAR(sample.samples[24000], 1000.0f / 32768, 1e-6);
    EXPECT_NEAR(sample.samples[47000], 1000.0f / 32768, 1e-6);
}

// A file is converted while it is read, never held whole; the result is exactly that of reading
// it at its own rate and converting the samples afterwards.
TEST(WavLoader, ConvertingWhileReadingMatchesConvertingTheWholeSample) {
    std::vector<int16_t> shorts;
    std::vector<int32_t> wide;
    std::vector<float> floats;
    for (int i = 0; i < 7500; ++i) {
        shorts.push_back(static_cast<int16_t>((i * 7919) % 60000 - 30000));
        wide.push_back((i * 104729) % 16000000 - 8000000);
        floats.push_back(std::sin(static_cast<float>(i) * 0.01f));
    }
    struct Case {
        const char* what;
        Format format;
        std::string data;
        uint32_t target;
    };
    const Case cases[] = {
        {"stereo 16-bit up", {.channels = 2, .sample_rate = 44100}, pcm16(shorts), 48000},
        {"mono 24-bit down, whole chunks",
         {.sample_rate = 48000, .bits = 24},
         pcm24(std::vector<int32_t>(wide.begin(), wide.begin() + 3072)),
         44100},
        {"three float channels, a short last frame",
         {.tag = 3, .channels = 3, .sample_rate = 22050, .bits = 32},
         float32(floats),
         96000},
        {"five samples", {.sample_rate = 8000}, pcm16({1000, -2000, 3000, -4000, 5000}), 48000},
    };
    for (const Case& c : cases) {
        const std::string bytes = wav(c.format, c.data);
        auto own_rate = load_bytes(bytes, c.format.sample_rate);
        ASSERT_TRUE(own_rate.ok()) << c.what;
        auto whole =
            SampleLoader::resample(own_rate.value().samples, c.format.sample_rate, c.target);
        ASSERT_TRUE(whole.ok()) << c.what;
        auto streamed = load_bytes(bytes, c.target);
        ASSERT_TRUE(streamed.ok()) << c.what;
        EXPECT_EQ(streamed.value().samples, whole.value()) << c.what;
        EXPECT_EQ(streamed.value().samples.capacity(), whole.value().size()) << c.what;
    }
}

TEST(WavLoader, ChunksComeInAnyOrderAndOddChunksArePadded) {
    const Format f;
    const std::string data = chunk("data", pcm16({100, -200}));
    // An odd-sized chunk before "fmt ": its pad byte must be skipped to find the next chunk.
    const std::string odd = chunk("LIST", "abc");
    EXPECT_EQ(samples_of(riff(odd + data + chunk("fmt ", fmt_body(f)))),
              (std::vector<float>{100.0f / 32768, -200.0f / 32768}));
    // A larger fmt chunk (with extra bytes) is read for its first 16.
    EXPECT_EQ(samples_of(riff(chunk("fmt ", fmt_body(f) + std::string(4, '\0')) + data)),
              (std::vector<float>{100.0f / 32768, -200.0f / 32768}));
    // An empty data chunk gives an empty sample of length 0.
    auto empty = load_bytes(wav(f, ""));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().samples.empty());
    EXPECT_EQ(empty.value().duration, 0.0f);
    // Bytes past the last whole sample of the declared size are left unread.
    EXPECT_EQ(samples_of(wav(f, pcm16({64}) + "x")), (std::vector<float>{64.0f / 32768}));
}

TEST(WavLoader, FailuresCarryTheirKindAndText) {
    const SampleLoader loader{44100};
    auto missing = loader.load_wav("/no/such/folder/missing.wav", "Missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().display_text(), "File not found: Missing: cannot open the file");

#ifndef _WIN32
    // A pipe would block the open, a device never end.
    sample_tests::TempFolder folder;
    const auto pipe = folder.path() / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {pipe, fs::path("/dev/zero"), folder.path()}) {
        auto refused = loader.load_wav(path, "Odd");
        ASSERT_FALSE(refused.ok()) << path;
        EXPECT_EQ(refused.error().display_text(), "File not found: Odd: not a regular file");
    }
#endif

    auto truncated =
        load_bytes(riff(chunk("fmt ", fmt_body({})) + chunk("data", pcm16({1, 2}), 8)));
    ASSERT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.error().display_text(),
              "Decode error: Failed to read samples: the data chunk declares 4 samples but the "
              "file ends after 2");

    // A target rate the resampler refuses fails where conversion starts, with its message.
    auto bad_target = load_bytes(wav({}, pcm16({1})), 0);
    ASSERT_FALSE(bad_target.ok());
    EXPECT_EQ(bad_target.error().display_text(),
              "Resample error: Failed to create resampler: output sample rate 0 Hz is outside "
              "1000 to 768000 Hz");
    // A rate that shares almost no factor with the target would need enormous blocks.
    auto odd_rate = load_bytes(wav({.sample_rate = 767999}, pcm16({1})), 48000);
    ASSERT_FALSE(odd_rate.ok());
    EXPECT_EQ(odd_rate.error().display_text(),
              "Resample error: Failed to create resampler: sample rates 767999 Hz and 48000 Hz "
              "share too small a factor (1)");
    // Where nothing is converted (an empty sample, raw samples claiming the target rate), an
    // unusable target is refused all the same: the duration would divide by it.
    auto empty_at_bad_target = load_bytes(wav({}, ""), 1'000'000);
    ASSERT_FALSE(empty_at_bad_target.ok());
    EXPECT_EQ(empty_at_bad_target.error().display_text(),
              "Resample error: Unsupported sample rate: target sample rate 1000000 Hz is outside "
              "1000 to 768000 Hz");
    auto raw_at_bad_target = SampleLoader{0}.load_raw({0.5f}, 0);
    ASSERT_FALSE(raw_at_bad_target.ok());
    EXPECT_EQ(raw_at_bad_target.error().display_text(),
              "Resample error: Unsupported sample rate: target sample rate 0 Hz is outside 1000 "
              "to 768000 Hz");

    // Raw samples at a rate the resampler refuses fail as its construction does; with nothing to
    // convert there is nothing to refuse.
    auto raw = loader.load_raw({0.5f}, 0);
    ASSERT_FALSE(raw.ok());
    EXPECT_EQ(raw.error().display_text(),
              "Resample error: Failed to create resampler: input sample rate 0 Hz is outside 1000 "
              "to 768000 Hz");
    auto raw_empty = loader.load_raw({}, 0);
    ASSERT_TRUE(raw_empty.ok());
    EXPECT_TRUE(raw_empty.value().samples.empty());
    EXPECT_EQ(raw_empty.value().source_sample_rate, 0u);
    EXPECT_EQ(raw_empty.value().sample_rate, 44100u);
    EXPECT_EQ(raw_empty.value().duration, 0.0f);

    EXPECT_EQ(LoadError::unsupported_format("x").display_text(), "Unsupported format: x");
}

// One bad sample among finite ones used to ring through the resampler's whole block; raw input
// now gets what a float file gets: the bad sample counts as silence.
TEST(WavLoader, NonFiniteRawSamplesBecomeSilenceAsInFiles) {
    std::vector<float> clean(4410);
    for (size_t i = 0; i < clean.size(); ++i)
        clean[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    clean[2000] = 0.0f;
    const SampleLoader loader{48000};
    auto expected_converted = loader.load_raw(clean, 44100);
    ASSERT_TRUE(expected_converted.ok());
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        auto dirty = clean;
        dirty[2000] = bad;
        auto converted = loader.load_raw(dirty, 44100);
        ASSERT_TRUE(converted.ok()) << bad;
        EXPECT_EQ(converted.value().samples, expected_converted.value().samples) << bad;
        auto resampled = SampleLoader::resample(dirty, 44100, 48000);
        ASSERT_TRUE(resampled.ok()) << bad;
        EXPECT_EQ(resampled.value(), expected_converted.value().samples) << bad;
        auto kept = loader.load_raw(dirty, 48000);
        ASSERT_TRUE(kept.ok()) << bad;
        EXPECT_EQ(kept.value().samples, clean) << bad;
    }
}

TEST(WavLoader, RawSamplesAtTheTargetRateAreTakenOver) {
    const SampleLoader loader{48000};
    const std::vector<float> values = {0.1f, -0.2f, 0.3f};
    auto same = loader.load_raw(values, 48000);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value().samples, values);
    EXPECT_EQ(same.value().name, "<raw>");
    EXPECT_EQ(same.value().channels, 1u);
    EXPECT_EQ(same.value().source_sample_rate, 48000u);

    auto converted = loader.load_raw(std::vector<float>(441, 0.25f), 44100);
    ASSERT_TRUE(converted.ok());
    EXPECT_EQ(converted.value().samples.size(), 480u);
    EXPECT_EQ(converted.value().sample_rate, 48000u);
    EXPECT_EQ(converted.value().source_sample_rate, 44100u);
    EXPECT_FLOAT_EQ(converted.value().duration, 0.01f);
}

} // namespace
