/*
 * Checks the value texts the parameters show and the parsers that read texts back. Each formatter
 * picks its precision from thresholds on the raw value and rounds afterwards, so a value just
 * under a threshold can print as the rounded edge. Each parser accepts a number with optional
 * units and spaces and returns nothing for any other text. Note names come from the nearest
 * equal-tempered note plus an offset in cents.
 */
#include "params/formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace quorvin::params;

// One row per expected text: the formatter, the value to format and the text it must give.
struct FormatCase {
    std::function<std::string(float)> format;
    float value;
    std::string_view text;
};

TEST(Formats, ValueTexts) {
    const auto rounded = [](float v) { return format_rounded(v, 1); };
    // Percentages are value × 100 rounded half to even, and rounded texts never show a negative
    // zero. Precision is chosen from the raw value: 999.9 ms stays in whole milliseconds and
    // prints "1000 ms", and 99.99 keeps one decimal as "100.0 ms". Frequencies print whole below
    // 1000, as "x.xxk" below 10000 and as "x.xk" above, so 9999.5 shows "10.00k". 99.95 prints
    // "99.9" because that float lies just below the tie.
    const FormatCase cases[] = {
        {format_percentage, 0.5f, "50"},
        {format_percentage, 1.2f, "120"},
        {format_percentage, 0.125f, "12"}, // tie to even
        {format_percentage, 0.005f, "0"},  // product just below 0.5
        {rounded, -0.04f, "0.0"},
        {rounded, -0.05f, "-0.1"},
        {rounded, 3.0f, "3.0"},
        {rounded, -24.0f, "-24.0"},
        {format_delay_time, 1000.0f, "1.00 s"},
        {format_delay_time, 1500.0f, "1.50 s"},
        {format_delay_time, 10000.0f, "10.00 s"},
        {format_delay_time, 100.0f, "100 ms"},
        {format_delay_time, 999.0f, "999 ms"},
        {format_delay_time, 999.9f, "1000 ms"},
        {format_delay_time, 10.0f, "10.0 ms"},
        {format_delay_time, 99.95f, "99.9 ms"},
        {format_delay_time, 99.99f, "100.0 ms"},
        {format_delay_time, 0.1f, "0.10 ms"},
        {format_delay_time, 9.99f, "9.99 ms"},
        {format_frequency, 999.96f, "1000"},
        {format_frequency, 999.5f, "1000"},
        {format_frequency, 1000.0f, "1.00k"},
        {format_frequency, 9999.5f, "10.00k"},
        {format_frequency, 10000.0f, "10.0k"},
        {format_frequency, 12500.0f, "12.5k"},
        {format_frequency, 440.0f, "440"},
        {format_frequency, 20.0f, "20.0"},
        {format_frequency, 99.9f, "99.9"},
        {format_cents, 0.0f, "+0"},
        {format_cents, -0.4f, "-0"},
        {format_cents, 12.0f, "+12"},
        {format_cents, 12.5f, "+12"},
        {format_cents, -7.0f, "-7"},
        {format_retrig_rate, 4.0f, "4.0 Hz"},
        {format_retrig_rate, 100.0f, "100.0 Hz"},
        {format_retrig_rate, 0.1f, "0.1 Hz"},
        {format_lfo_rate, 0.1f, "0.10 Hz"},
        {format_lfo_rate, 0.5f, "0.50 Hz"},
        {format_lfo_rate, 0.999f, "1.00 Hz"},
        {format_lfo_rate, 1.0f, "1.0 Hz"},
        {format_lfo_rate, 20.0f, "20.0 Hz"},
        {format_lfo_rate, std::numeric_limits<float>::quiet_NaN(), "NaN Hz"},
    };
    // Cents always carry a sign, even when a value below zero rounds to zero, and ties round to
    // even. The LFO rate keeps two decimals below 1 Hz, so 0.999 shows "1.00 Hz", and NaN prints
    // as "NaN".
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.format(c.value), c.text) << c.value;
}

// One row per text: the parser, the text, and the value expected, or nothing when the text must be
// refused.
struct ParseCase {
    std::function<std::optional<float>(std::string_view)> parse;
    std::string_view text;
    std::optional<float> value;
};

TEST(Formats, Parsers) {
    // Percent signs and spaces may follow the number but may not come before it or split it. Delay
    // texts take "s" or "ms" in any case, spaces may appear even inside the unit, and a bare
    // number counts as milliseconds. Frequency texts take "k", "Hz" or "kHz". A unit with no
    // number is refused.
    const ParseCase cases[] = {
        {parse_percentage, "50", 0.5f},
        {parse_percentage, "50%", 0.5f},
        {parse_percentage, "50 %", 0.5f},
        {parse_percentage, "50 % %", 0.5f},
        {parse_percentage, "%50", std::nullopt},
        {parse_percentage, "5 0", std::nullopt},
        {parse_percentage, "", std::nullopt},
        {parse_delay_time, "0.5s", 500.0f},
        {parse_delay_time, " 250 MS ", 250.0f},
        {parse_delay_time, "2", 2.0f},
        {parse_delay_time, "100ms", 100.0f},
        {parse_delay_time, "100 m s", 100.0f},
        {parse_delay_time, "1.5 s", 1500.0f},
        {parse_delay_time, "2S", 2000.0f},
        {parse_delay_time, "", std::nullopt},
        {parse_delay_time, "s", std::nullopt},
        {parse_delay_time, "1.5 sec", std::nullopt},
        {parse_delay_time, "100 msec", std::nullopt},
        {parse_delay_time, "abc", std::nullopt},
        {parse_frequency, "1.5kHz", 1500.0f},
        {parse_frequency, "2khz", 2000.0f},
        {parse_frequency, "2.5 kHz", 2500.0f},
        {parse_frequency, "440 Hz", 440.0f},
        {parse_frequency, "440hz", 440.0f},
        {parse_frequency, "440", 440.0f},
        {parse_frequency, "hz", std::nullopt},
        {parse_frequency, "khz", std::nullopt},
        {parse_frequency, "2.00k", 2000.0f}, // the value text read back
        {parse_frequency, "12.5k", 12500.0f},
        {parse_frequency, "k", std::nullopt},
        {parse_cents, "+5", 5.0f},
        {parse_cents, "5", 5.0f},
        {parse_cents, "-5", -5.0f},
        {parse_cents, "+-5", -5.0f},
        {parse_cents, "+5 cents", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const auto result = c.parse(c.text);
        // Presence is compared first, so a refused text never reaches the value comparison.
        ASSERT_EQ(result.has_value(), c.value.has_value()) << c.text;
        if (result) {
            EXPECT_FLOAT_EQ(*result, *c.value) << c.text;
        }
    }
}

TEST(FreqToNoteName, NamesTheNearestNoteAndItsOffset) {
    struct Case {
        float frequency;
        NoteName note;
    };
    // The offset is in cents from the nearest note: 450 Hz is 1200 × log2(450 / 440) ≈ 39 cents
    // above A4, and 27.5 Hz sits exactly on A0. Negative and NaN frequencies give "C-1" with a
    // zero offset.
    const Case cases[] = {
        {440.0f, {"A4", 0}},   {261.63f, {"C4", 0}},
        {450.0f, {"A4", 39}},  {100.0f, {"G2", 35}},
        {1000.0f, {"B5", 21}}, {20.0f, {"D#0", 49}},
        {20000.0f, {"G9", 8}}, {27.5f, {"A0", 0}},
        {8000.0f, {"B8", 21}}, {0.0f, {"C-1", std::numeric_limits<int32_t>::min()}},
        {-5.0f, {"C-1", 0}},   {std::numeric_limits<float>::quiet_NaN(), {"C-1", 0}},
        {1.0f, {"C-1", -38}}, // note -36 clamps to 0 for the name only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(freq_to_note_name(c.frequency), c.note) << c.frequency;
    }
}

} // namespace
