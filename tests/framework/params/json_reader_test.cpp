/*
 * Runs the same validity, string, number and nesting checks against fw::JsonReader, the reader the
 * parameter code uses, whose end check is at_end rather than finish. It then loads parameter state
 * through load_state, which takes a ParamMap of identifier and parameter-pointer entries, a JSON
 * text and a float, and returns whether the load worked. In the state, a "params" object holds one
 * member per parameter identifier, and each member holds an "f32" member with the value. Keys
 * match after their escapes are decoded, only the last of repeated "params" members is used, and a
 * parameter it leaves out keeps its value.
 */
#include <params/json_reader.h>
#include <params/state.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_view_literals;

// True when the text is exactly one JSON value.
bool is_one_value(std::string_view text) {
    // at_end requires that only white space is left after the skipped value, so "1 2" fails while
    // " { ... } " with surrounding spaces passes.
    fw::JsonReader reader(text);
    return reader.skip_value() && reader.at_end();
}

TEST(JsonReader, SkipsExactlyTheValidValues) {
    for (const std::string_view valid :
         {"0"sv, "-0.5e+3"sv, "true"sv, "null"sv, R"("a\"\\\/\b\f\n\r\t\u00e9\ud83c\udfb5")"sv,
          "[]"sv, "{}"sv, R"( { "a" : [ 1 , { "b" : null } , [ ] ] , "c" : "" } )"sv,
          "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\""sv}) {
        EXPECT_TRUE(is_one_value(valid)) << valid;
    }
    // Each invalid text breaks one rule: leading zeros, incomplete numbers or literals, extra
    // commas, mismatched brackets, unterminated strings, bad escapes, lone surrogate escapes, raw
    // control characters, malformed UTF-8 bytes, trailing content and an unclosed array.
    for (const std::string_view invalid : {""sv,
                                           "01"sv,
                                           "-"sv,
                                           "1."sv,
                                           ".5"sv,
                                           "1e"sv,
                                           "+1"sv,
                                           "NaN"sv,
                                           "tru"sv,
                                           "nulll"sv,
                                           "[1,]"sv,
                                           "[,1]"sv,
                                           "{\"a\"}"sv,
                                           "{\"a\":1,}"sv,
                                           "{1:2}"sv,
                                           "[1 2]"sv,
                                           "[1}"sv,
                                           "{\"a\":1]"sv,
                                           "\"abc"sv,
                                           "\"\\x\""sv,
                                           "\"\\u12\""sv,
                                           "\"\\udc00\""sv,
                                           "\"\\ud800x\""sv,
                                           "\"\x01\""sv,
                                           "\"\xc0\xaf\""sv,
                                           "\"\xed\xa0\x80\""sv,
                                           "\"\xff\""sv,
                                           "1 2"sv,
                                           "[[[]]"sv}) {
        EXPECT_FALSE(is_one_value(invalid)) << invalid;
    }
}

TEST(JsonReader, DecodesStrings) {
    fw::JsonReader reader(R"("m\u0069x \u00e9\ud83c\udfb5")");
    std::string text;
    ASSERT_TRUE(reader.read_string(text));
    EXPECT_EQ(text, "mix \xc3\xa9\xf0\x9f\x8e\xb5");
}

TEST(JsonReader, ReadsNumbersAndTellsIntegersApart) {
    struct Case {
        std::string_view text;
        std::string_view token;
        bool is_integer;
    };
    // The token stops before the delimiter after it; a fraction or an exponent makes is_integer
    // false.
    for (const Case c : {Case{"42,", "42", true},
                         {"-0]", "-0", true},
                         {"0.8}", "0.8", false},
                         {"1e-7 ", "1e-7", false},
                         {"2E3", "2E3", false}}) {
        fw::JsonReader reader(c.text);
        std::string_view token;
        bool is_integer = false;
        ASSERT_TRUE(reader.read_number(token, is_integer)) << c.text;
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(is_integer, c.is_integer) << c.text;
    }
}

TEST(JsonReader, DeepNestingUsesNoStack) {
    const std::size_t depth = 500'000;
    // 500,000 levels would overflow a recursive parser's stack, so passing shows that depth is
    // tracked without recursion.
    EXPECT_TRUE(is_one_value(std::string(depth, '[') + std::string(depth, ']')));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i)
        objects += "{\"\":";
    // Each level is an object with an empty key whose value is the next level, ending in 0 and
    // 500,000 closing braces.
    objects += "0" + std::string(depth, '}');
    EXPECT_TRUE(is_one_value(objects));
    // An unclosed array of the same depth must fail rather than read past the end.
    EXPECT_FALSE(is_one_value(std::string(depth, '[')));
}

TEST(JsonReader, StateKeysMayBeEscaped) {
    fw::FloatParam mix({.name = "Mix",
                        .default_value = 0.5f,
                        .range = fw::FloatRange::linear(0.0f, 1.0f),
                        .unit = "",
                        .smoothing = fw::Smoothing::none(),
                        .value_to_text = {},
                        .text_to_value = {}});
    const fw::ParamMap map = {{"mix", &mix, ""}};
    ASSERT_TRUE(fw::load_state(
        map, R"( { "params" : { "m\u0069x" : { "\u0066\u0033\u0032" : 0.25 } } } )", 48000.0f));
    EXPECT_EQ(mix.value(), 0.25f);
    // A repeated "params" member replaces the earlier one, as a repeated key does.
    ASSERT_TRUE(fw::load_state(map, R"({"params":{"mix":{"f32":0.75}},"params":{}})", 48000.0f));
    // The value stays 0.25: the first member's 0.75 is never applied, and the empty later member
    // leaves the value from the previous load rather than restoring the default 0.5.
    EXPECT_EQ(mix.value(), 0.25f);
}

} // namespace
