/*
 * Checks and encodes UTF-8. utf8_sequence_length measures one sequence at the front of a view. It
 * picks the length from the lead byte and narrows the allowed range of the second byte.
 * is_valid_utf8 strips sequences one by one until the text is empty or one fails, and append_utf8
 * writes a code point as one to four bytes.
 */
#include "utf8.h"

namespace fw::json {

std::size_t utf8_sequence_length(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf; // allowed range of the second byte
    // Leads 0xc0 and 0xc1 fall to the final else, since every value they could start fits in one
    // byte; so do 0xf5 and up and bare continuation bytes 0x80 to 0xbf.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;  // no overlong forms
        if (lead == 0xed) high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

void append_utf8(std::string& out, char32_t code_point) {
    const auto unit = [](char32_t bits) { return static_cast<char>(bits); };
    // Example: U+00E9 takes the second branch, giving 0xc0 | (0xe9 >> 6) = 0xc3 and then 0x80 |
    // (0xe9 & 0x3f) = 0xa9.
    if (code_point < 0x80) {
        out += unit(code_point);
    } else if (code_point < 0x800) {
        out += unit(0xc0 | (code_point >> 6));
        out += unit(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        out += unit(0xe0 | (code_point >> 12));
        out += unit(0x80 | ((code_point >> 6) & 0x3f));
        out += unit(0x80 | (code_point & 0x3f));
    } else {
        out += unit(0xf0 | (code_point >> 18));
        out += unit(0x80 | ((code_point >> 12) & 0x3f));
        out += unit(0x80 | ((code_point >> 6) & 0x3f));
        out += unit(0x80 | (code_point & 0x3f));
    }
}

} // namespace fw::json
