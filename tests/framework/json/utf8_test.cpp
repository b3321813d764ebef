/*
 * Checks append_utf16, which turns UTF-16 code units into UTF-8 and appends them to an existing
 * string. A high surrogate followed by a low one joins into one four-byte sequence. Any surrogate
 * without its partner, such as a reversed pair or a high one at the end, becomes one replacement
 * sequence, and a zero unit is copied like any other.
 */
#include "json/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace fw::json {
namespace {

TEST(Utf16ToUtf8, PairsJoinAndUnpairedSurrogatesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::u16string_view units;
        std::string_view utf8;
    };
    // In the "two high surrogates" case, only the first has no partner; the second pairs with the
    // low one that follows.
    const Case cases[] = {
        {"empty", u"", ""},
        {"ascii, two- and three-byte forms", u"a\u00e9\u20ac", "a\xC3\xA9\xE2\x82\xAC"},
        {"surrogate pair", u"\xD83C\xDFB5", "\xF0\x9F\x8E\xB5"},
        {"highest pair", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {"high surrogate at the end", u"a\xD83C", "a\xEF\xBF\xBD"},
        {"high surrogate before a plain unit", u"\xD83Cz", "\xEF\xBF\xBDz"},
        {"two high surrogates, then a low one", u"\xD83C\xD83C\xDFB5",
         "\xEF\xBF\xBD\xF0\x9F\x8E\xB5"},
        {"low surrogate alone", u"\xDFB5x", "\xEF\xBF\xBDx"},
        {"reversed pair", u"\xDFB5\xD83C", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"embedded zero is a unit like any other", std::u16string_view(u"a\0b", 3),
         std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases) {
        // Appends: what the text held before stays.
        std::string out = "<";
        append_utf16(out, c.units);
        EXPECT_EQ(out.substr(0, 1), "<") << c.name;
        // The comparison goes through string_view from index 1, so embedded zeros stay part of
        // what is compared.
        EXPECT_EQ(std::string_view(out).substr(1), c.utf8) << c.name;
    }
}

} // namespace
} // namespace fw::json
