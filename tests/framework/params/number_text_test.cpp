/*
 * Checks the number text helpers the parameters use. parse_decimal reads a whole string as a float
 * or returns nullopt, format_fixed writes a set number of decimals, and format_shortest writes the
 * shortest text that parse_decimal reads back to the same bits. trim and to_lower_ascii prepare
 * host text. The round-trip test ties format_shortest to parse_decimal, so a change to either must
 * keep format_shortest's output inside parse_decimal's grammar.
 */
#include <params/number_text.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

TEST(ParseDecimal, AcceptsTheDecimalGrammarOnly) {
    struct Case {
        std::string_view text;
        std::optional<float> value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Accepted texts have an optional sign, digits on either side of the point, an optional signed
    // exponent with e or E, or the spellings INF and Infinity; too-large values overflow to
    // infinity and too-small ones underflow to a signed zero. Refused texts include any white
    // space, commas, hex, repeated signs or points, partial words and NaN with a payload.
    const Case cases[] = {
        {"50", 50.0f},
        {"-6", -6.0f},
        {"+2.5", 2.5f},
        {"5.", 5.0f},
        {".5", 0.5f},
        {"1e3", 1000.0f},
        {"1.5E-2", 0.015f},
        {"2e+1", 20.0f},
        {"INF", inf},
        {"-Infinity", -inf},
        {"1e50", inf},
        {"-1e-60", -0.0f},
        {"", std::nullopt},
        {"+", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1 000", std::nullopt},
        {"0x10", std::nullopt},
        {"+-5", std::nullopt},
        {"5,5", std::nullopt},
        {"infinit", std::nullopt},
        {"nan(1)", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = fw::parse_decimal(c.text);
        ASSERT_EQ(result.has_value(), c.value.has_value()) << c.text;
        if (result) {
            EXPECT_EQ(*result, *c.value) << c.text;
            // signbit is compared as well, because -0.0f == 0.0f and the "-1e-60" case must keep
            // its sign.
            EXPECT_EQ(std::signbit(*result), std::signbit(*c.value)) << c.text;
        }
    }
    // Plain NaN is accepted; it is checked on its own because NaN never compares equal.
    const auto nan = fw::parse_decimal("NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(FormatFixed, RoundsTheExact32BitValueTiesToEven) {
    struct Case {
        float value;
        int decimals;
        std::string_view text;
    };
    // Rounding uses the float's exact binary value. 12.5 and 13.5 are exact ties and go to the
    // even 12 and 14, just as 0.125 and 0.375 go to 0.12 and 0.38. 99.95f and 1.005f are stored
    // slightly below their decimal text and round down, and 1e30f prints every digit of its exact
    // value.
    const Case cases[] = {
        {12.5f, 0, "12"},
        {13.5f, 0, "14"},
        {0.5f, 0, "0"},
        {-0.4f, 0, "-0"},
        {-0.0f, 1, "-0.0"},
        {99.95f, 1, "99.9"}, // just below
        {0.125f, 2, "0.12"},
        {0.375f, 2, "0.38"},
        {1.005f, 2, "1.00"},
        {3.0f, 1, "3.0"},
        {-24.0f, 1, "-24.0"},
        {20000.0f, 0, "20000"},
        {1e30f, 0, "1000000015047466219876688855040"},
        {std::numeric_limits<float>::quiet_NaN(), 1, "NaN"},
        {-std::numeric_limits<float>::infinity(), 2, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::format_fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(FormatShortest, WholeNumbersKeepTheirPointZero) {
    struct Case {
        float value;
        std::string_view text;
    };
    // Whole numbers keep their point zero, and the layout switches to an exponent outside a range:
    // 1e12 is written in full but 1e13 is not, and 0.00001 stays plain while 1e-7 does not.
    const Case cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {3.0f, "3.0"},
        {0.8f, "0.8"},
        {2000.0f, "2000.0"},
        {-24.0f, "-24.0"},
        {0.1f, "0.1"},
        {0.35355338f, "0.35355338"},
        {268435455.0f, "268435460.0"},
        {0.001f, "0.001"},
        {1e-5f, "0.00001"},
        {1e-7f, "1e-7"},
        {1.5e20f, "1.5e20"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::format_shortest(c.value), c.text) << c.value;
}

TEST(FormatShortest, EveryTextReadsBackAsTheSameFloat) {
    // The fixed seed gives the same 20,000 bit patterns on every run; infinities and NaNs are
    // skipped, and bits are compared, so -0.0 and 0.0 count as different.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const auto value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (!std::isfinite(value)) continue;
        const std::string text = fw::format_shortest(value);
        const auto back = fw::parse_decimal(text);
        ASSERT_TRUE(back) << text;
        ASSERT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(value)) << text;
    }
}

TEST(Trim, RemovesAsciiWhiteSpaceAtBothEnds) {
    // Only ASCII white space at the ends is removed and inner spaces stay; to_lower_ascii lowers
    // ASCII letters and passes non-ASCII bytes through unchanged.
    EXPECT_EQ(fw::trim(" \t\r\n 5 % \n"), "5 %");
    EXPECT_EQ(fw::trim("   "), "");
    EXPECT_EQ(fw::to_lower_ascii("KHz \xC3\x84"), "khz \xC3\x84");
}

} // namespace
