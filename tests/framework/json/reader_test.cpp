/*
 * Exercises fw::json::Reader, a pull reader over a string_view that the caller steers with
 * begin_array, next_element, the typed read_* calls, skip_value and finish, each returning false
 * on failure. A text is valid when one value can be skipped and finish then succeeds, so anything
 * after the value, such as the second number in "1 2", fails. A failure records a message naming
 * the 1-based line and column, and the first message stays. Nesting depth is limited by an option
 * rather than by the call stack, and the typed reads convert numbers, strings and variants.
 */
#include <json/reader.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace std::string_view_literals;

// True when the text is exactly one JSON value.
bool is_one_value(std::string_view text) {
    // skip_value consumes one value with its surrounding white space; finish then requires that
    // the text is used up.
    fw::json::Reader reader(text);
    return reader.skip_value() && reader.finish();
}

TEST(JsonReader, SkipsExactlyTheValidValues) {
    for (const std::string_view valid :
         {"0"sv, "-0.5e+3"sv, "true"sv, "null"sv, R"("a\"\\\/\b\f\n\r\t\u00e9\ud83c\udfb5")"sv,
          "[]"sv, "{}"sv, R"( { "a" : [ 1 , { "b" : null } , [ ] ] , "c" : "" } )"sv,
          "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\""sv}) {
        EXPECT_TRUE(is_one_value(valid)) << valid;
    }
    // Each invalid text breaks one rule: leading zeros, incomplete numbers or literals, extra
    // commas, a missing colon, a non-string key, mismatched brackets, an unterminated string, bad
    // or short escapes, lone surrogate escapes, raw control characters, malformed UTF-8 bytes,
    // trailing content and an unclosed array.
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
    fw::json::Reader reader(R"("m\u0069x \u00e9\ud83c\udfb5")");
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
    // read_number returns the token without the delimiter after it; is_integer is false once a
    // fraction or an exponent appears, and "-0" still counts as an integer.
    for (const Case c : {Case{"42,", "42", true},
                         {"-0]", "-0", true},
                         {"0.8}", "0.8", false},
                         {"1e-7 ", "1e-7", false},
                         {"2E3", "2E3", false}}) {
        fw::json::Reader reader(c.text);
        std::string_view token;
        bool is_integer = false;
        ASSERT_TRUE(reader.read_number(token, is_integer)) << c.text;
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(is_integer, c.is_integer) << c.text;
    }
}

TEST(JsonReader, DeepNestingUsesNoStack) {
    const std::size_t depth = 500'000;
    // 500,000 levels would overflow the stack of a recursive parser, so passing shows that nesting
    // is tracked without recursion.
    EXPECT_TRUE(is_one_value(std::string(depth, '[') + std::string(depth, ']')));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i)
        objects += "{\"\":";
    objects += '0';
    objects.append(depth, '}');
    EXPECT_TRUE(is_one_value(objects));
    // An unclosed array of the same depth must fail rather than run past the end.
    EXPECT_FALSE(is_one_value(std::string(depth, '[')));
}

TEST(JsonReader, ErrorsNameTheLineAndColumn) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    for (const Case c : {Case{"[1,\n 2,,]", "expected value at line 2 column 4"},
                         {"{\"a\": 1\n\n  \"b\": 2}", "expected `,` or `}` at line 3 column 3"},
                         {"[\"\\q\"]", "invalid escape at line 1 column 4"},
                         {"[1,]", "trailing comma at line 1 column 4"},
                         {"[tru]", "expected ident at line 1 column 5"},
                         {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
                         {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 7"}}) {
        fw::json::Reader reader(c.text);
        EXPECT_FALSE(reader.skip_value() && reader.finish()) << c.text;
        EXPECT_EQ(reader.error(), c.error) << c.text;
    }
}

TEST(JsonReader, FirstErrorSticks) {
    fw::json::Reader reader("[true, 5]");
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(reader.next_element());
    int32_t number = 0;
    // read_int32 refuses a boolean and records where the value began, column 5.
    EXPECT_FALSE(reader.read_int32(number));
    EXPECT_EQ(reader.error(), "invalid type: boolean `true`, expected i32 at line 1 column 5");
    bool flag = false;
    // After the first error every call fails, and error() keeps the first message.
    EXPECT_FALSE(reader.next_element());
    EXPECT_FALSE(reader.read_bool(flag));
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(reader.error(), "invalid type: boolean `true`, expected i32 at line 1 column 5");
}

TEST(JsonReader, DepthLimitIsAnOption) {
    const auto skip = [](std::string_view text, std::size_t max_depth) {
        fw::json::Reader reader(text, {.max_depth = max_depth});
        return reader.skip_value() ? std::string("ok") : reader.error();
    };
    EXPECT_EQ(skip("[{\"a\":[]}]", 3), "ok");
    // The fourth opening bracket, in column 8, is one level past the limit of 3.
    EXPECT_EQ(skip("[{\"a\":[[]]}]", 3), "recursion limit exceeded at line 1 column 8");
    // A variant's object form counts as a level too.
    fw::json::Reader reader("[{\"B\": null}]", {.max_depth = 1});
    const std::string_view names[] = {"A", "B"};
    std::size_t index = 0;
    ASSERT_TRUE(reader.begin_array() && reader.next_element());
    // With max_depth 1 the array uses the only level, so the variant's object form fails at column
    // 2.
    EXPECT_FALSE(reader.read_variant(names, index));
    EXPECT_EQ(reader.error(), "recursion limit exceeded at line 1 column 2");
}

TEST(JsonReader, ReadsTypedValues) {
    fw::json::Reader reader(R"([1e-50, -0.0, 3e38, 2147483647, "B", {"A": null}, null])");
    float tiny = 1.0f, negative_zero = 1.0f, large = 0.0f;
    int32_t integer = 0;
    std::size_t first = 9, second = 9;
    const std::string_view names[] = {"A", "B"};
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(reader.next_element() && reader.read_float(tiny));
    ASSERT_TRUE(reader.next_element() && reader.read_float(negative_zero));
    ASSERT_TRUE(reader.next_element() && reader.read_float(large));
    ASSERT_TRUE(reader.next_element() && reader.read_int32(integer));
    ASSERT_TRUE(reader.next_element() && reader.read_variant(names, first));
    ASSERT_TRUE(reader.next_element() && reader.read_variant(names, second));
    ASSERT_TRUE(reader.next_element() && reader.read_null());
    ASSERT_TRUE(reader.end_array() && reader.finish()) << reader.error();
    // 1e-50 underflows to 0.0f, -0.0 keeps its sign, and 3e38 fits in a float. "B" as a string
    // selects index 1, and the object form {"A": null} selects index 0.
    EXPECT_EQ(tiny, 0.0f);
    EXPECT_TRUE(std::signbit(negative_zero));
    EXPECT_EQ(large, 3e38f);
    EXPECT_EQ(integer, 2147483647);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 0u);
}

} // namespace
