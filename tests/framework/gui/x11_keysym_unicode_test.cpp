// Keysyms into the characters their keys type, for keys read without an input method.
#include "framework/gui/x11/x11_keysym_unicode.h"

#include <gtest/gtest.h>

namespace fw::gui {
namespace {

TEST(X11KeysymUnicodeTest, EachKindOfKeysymTypesItsCharacterAndKeysOfNoCharacterTypeNone) {
    // Latin-1 keysyms type their own code point, and 0x01000000 plus a code point types that code
    // point, except surrogates, C1 controls and values past 0x10FFFF. Legacy keysyms from 0x1a1 to
    // 0x20ac go through a table with gaps.
    const struct {
        unsigned long keysym;
        char32_t typed;
        const char* what;
    } cases[] = {
        {0x0061, U'a', "Latin-1 a"},
        {0x00a0, 0x00a0, "Latin-1 no-break space"},
        {0x00ff, U'ÿ', "last Latin-1"},
        {0x001b, 0, "a control code is no keysym of text"},
        {0x01000100, 0x0100, "first Unicode keysym"},
        {0x010065e5, U'日', "a Unicode keysym"},
        {0x0101f600, U'😀', "a Unicode keysym past the BMP"},
        {0x0110ffff, 0x10ffff, "last code point"},
        {0x01110000, 0, "past the last code point"},
        {0x0100d800, 0, "a surrogate"},
        {0x01000085, 0, "a C1 control as a Unicode keysym"},
        {0x01a1, 0x0104, "first legacy keysym (Aogonek)"},
        {0x06c1, 0x0430, "Cyrillic_a"},
        {0x07e1, 0x03b1, "Greek_alpha"},
        {0x13bc, 0x0152, "Latin-9 OE"},
        {0x20ac, U'€', "EuroSign, last legacy keysym"},
        {0x01a4, 0, "a gap in the legacy sets"},
        {0xffb0, U'0', "keypad 0"},
        {0xffb9, U'9', "keypad 9"},
        {0xffaf, U'/', "keypad divide"},
        {0xff0d, 0, "Return"},
        {0xffc2, 0, "F5"},
        {0xfe51, 0, "dead acute"},
        {0, 0, "NoSymbol"},
    };
    // Keypad digits and the divide key type characters. Return, function keys, dead keys and
    // NoSymbol type 0.
    for (const auto& c : cases)
        EXPECT_EQ(character_of_keysym(c.keysym), c.typed) << c.what;
}

} // namespace
} // namespace fw::gui
