#include "sample/fft_resampler.h"
#include "sample/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using pellmor::sample::FftResampler;
using pellmor::sample::SampleLoader;

std::vector<float> resample(const std::vector<float>& input, uint32_t from, uint32_t to) {
    auto result = SampleLoader::resample(input, from, to);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().display_text());
    return result.ok() ? result.value() : std::vector<float>{};
}

size_t peak_index(const std::vector<float>& samples) {
    return static_cast<size_t>(
        std::max_element(samples.begin(), samples.end(),
                         [](float a, float b) { return std::abs(a) < std::abs(b); }) -
        samples.begin());
}

TEST(FftResampler, RefusesUnusableSettings) {
    struct Case {
        uint32_t from, to;
        size_t chunk, sub_chunks;
        const char* text;
    };
    const Case cases[] = {
        {0, 48000, 1024, 2, "input sample rate 0 Hz is outside 1000 to 768000 Hz"},
        {44100, 999, 1024, 2, "output sample rate 999 Hz is outside 1000 to 768000 Hz"},
        {44100, 800000, 1024, 2, "output sample rate 800000 Hz is outside 1000 to 768000 Hz"},
        {44100, 48000, 0, 2, "chunk size must be at least 1 sample"},
        {44100, 48000, (1u << 20) + 1, 2, "chunk size 1048577 exceeds 1048576"},
        {44100, 48000, 1024, 0, "sub-chunk count must be at least 1"},
        {767999, 768000, 1024, 2,
         "sample rates 767999 Hz and 768000 Hz share too small a factor (1)"},
        {1000, 131073, 1024, 2, "sample rates 1000 Hz and 131073 Hz share too small a factor (1)"},
    };
    for (const Case& c : cases) {
        auto made = FftResampler::create(c.from, c.to, c.chunk, c.sub_chunks);
        ASSERT_FALSE(made.ok()) << c.text;
        EXPECT_EQ(made.error(), c.text);
    }
    // The largest chunk is taken, its blocks kept to a sensible length.
    auto largest = FftResampler::create(44100, 48000, 1u << 20, 1);
    ASSERT_TRUE(largest.ok());
    EXPECT_LE(largest.value().block_input(), 65536u + 147u);

    auto error = SampleLoader::resample(std::vector<float>(10), 44100, 0);
    ASSERT_FALSE(error.ok());
    EXPECT_EQ(error.error().display_text(),
              "Resample error: Failed to create resampler: output sample rate 0 Hz is outside "
              "1000 to 768000 Hz");
}

TEST(FftResampler, AStepTakesExactlyOneChunk) {
    auto made = FftResampler::create(44100, 48000, 100, 2);
    ASSERT_TRUE(made.ok());
    FftResampler& resampler = made.value();
    EXPECT_EQ(resampler.chunk(), 100u);
    std::vector<float> out;
    EXPECT_EQ(resampler.process(std::vector<float>(99), out), "expected 100 input samples, got 99");
    EXPECT_TRUE(out.empty());
    // Input gathers until a whole block is there; each block gives its fixed output.
    size_t steps = 0;
    while (out.empty()) {
        ASSERT_EQ(resampler.process(std::vector<float>(100), out), std::nullopt);
        ++steps;
    }
    EXPECT_EQ(steps, (resampler.block_input() + 99) / 100);
    EXPECT_EQ(out.size(), resampler.block_output());
    EXPECT_EQ(resampler.block_output() * 44100, resampler.block_input() * 48000);
}

TEST(FftResampler, EmptyInputGivesEmptyOutputWhateverTheRates) {
    auto result = SampleLoader::resample({}, 0, 0);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value().empty());
}

// An impulse lands at its own time on the new grid, and the length is floor(n * to / from):
// the filter's delay is removed and its tail flushed, so nothing is shifted or cut.
TEST(FftResampler, KeepsLengthAndTiming) {
    struct Case {
        uint32_t from, to;
        size_t length, impulse;
    };
    const Case cases[] = {
        {44100, 48000, 44100, 4410},  {48000, 44100, 48000, 4800},  {44100, 96000, 9000, 441},
        {96000, 44100, 9600, 960},    {22050, 48000, 10000, 2205},  {48000, 8000, 4800, 480},
        {44100, 48000, 300, 299},     {44100, 48000, 100, 0},       {48000, 44100, 1, 0},
        {44100, 44101, 50000, 30000}, {1009, 48000, 3000, 1009},    {44100, 48000, 1500, 1470},
        {1000, 768000, 200, 100},     {768000, 1000, 76800, 38400},
    };
    for (const Case& c : cases) {
        std::vector<float> input(c.length, 0.0f);
        input[c.impulse] = 1.0f;
        const auto output = resample(input, c.from, c.to);
        const auto expected_length = static_cast<size_t>(c.length * uint64_t{c.to} / c.from);
        EXPECT_EQ(output.size(), expected_length) << c.from << " -> " << c.to;
        const double where = static_cast<double>(c.impulse) * c.to / c.from;
        if (where > static_cast<double>(expected_length) - 1) continue; // lands past the end
        EXPECT_NEAR(static_cast<double>(peak_index(output)), where, 0.5)
            << c.from << " -> " << c.to << ", " << c.length << " samples";
    }
}

// The output is allocated once at its exact length: converting up by more than 2x used to
// outgrow its reserve and double, and the cache then kept twice the memory.
TEST(FftResampler, OutputCapacityIsItsLength) {
    struct Case {
        uint32_t from, to;
        size_t length;
    };
    const Case cases[] = {
        {11025, 48000, 1'000'000}, {22050, 48000, 300'000}, {44100, 192000, 300'000},
        {44100, 48000, 300'000},   {48000, 44100, 300'000}, {1000, 768000, 3'000},
        {44100, 48000, 1},
    };
    for (const Case& c : cases) {
        auto result = SampleLoader::resample(std::vector<float>(c.length, 0.25f), c.from, c.to);
        ASSERT_TRUE(result.ok());
        const std::vector<float>& output = result.value(); // not a copy: a copy fits exactly
        EXPECT_EQ(output.size(), static_cast<size_t>(c.length * uint64_t{c.to} / c.from))
            << c.from << " -> " << c.to;
        EXPECT_EQ(output.capacity(), output.size()) << c.from << " -> " << c.to;
    }
}

double round_trip_snr_db(double frequency) {
    const size_t n = 88200;
    std::vector<float> sine(n);
    for (size_t i = 0; i < n; ++i)
        sine[i] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * frequency * i / 44100));
    const auto back = resample(resample(sine, 44100, 48000), 48000, 44100);
    EXPECT_EQ(back.size(), n);
    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = 4000; i < n - 4000 && i < back.size(); ++i) {
        signal += double{sine[i]} * sine[i];
        noise += (double{back[i]} - sine[i]) * (double{back[i]} - sine[i]);
    }
    return 10.0 * std::log10(signal / noise);
}

// 44.1 to 48 kHz and back: at least 90 dB signal to noise below the band edge.
TEST(FftResampler, RoundTripKeepsNinetyDecibelsSignalToNoise) {
    for (double frequency : {50.0, 1000.0, 5000.0, 10000.0, 15000.0, 19000.0, 20000.0}) {
        const double snr = round_trip_snr_db(frequency);
        EXPECT_GE(snr, 90.0) << frequency << " Hz";
        std::printf("  round trip 44100 -> 48000 -> 44100 Hz, %5.0f Hz sine: %.1f dB\n", frequency,
                    snr);
    }
}

} // namespace

namespace {

// Downsampling: a tone between the two Nyquist frequencies has nowhere to go and must not fold
// back into the band as an alias, at mild and at steep ratios.
TEST(FftResampler, TonesAboveTheNewNyquistDoNotAlias) {
    struct Case {
        uint32_t from, to;
        double frequency;
    };
    const Case cases[] = {{48000, 44100, 22300},
                          {48000, 44100, 23000},
                          {48000, 44100, 23900},
                          {96000, 8000, 4500},
                          {768000, 1000, 700}};
    for (const Case& c : cases) {
        std::vector<float> tone(2 * size_t{c.from}); // two seconds
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(
                0.5 * std::sin(2.0 * std::numbers::pi * c.frequency * i / c.from));
        const auto output = resample(tone, c.from, c.to);
        const size_t edge = 600; // the onset's and the end's ringing
        double energy = 0.0;
        for (size_t i = edge; i + edge < output.size(); ++i)
            energy += double{output[i]} * output[i];
        const double level_db = 10.0 * std::log10(energy / (output.size() - 2 * edge) / 0.125);
        EXPECT_LT(level_db, -110.0) << c.from << " -> " << c.to << ", " << c.frequency << " Hz";
    }
}

} // namespace
