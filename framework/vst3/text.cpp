/*
 * Copies UTF-8 into fixed VST3 text fields and reads host UTF-16 back; each destination is
 * zero-filled first, so any cut copy stays terminated.
 */
#include "text.h"

#include "json/utf8.h"

#include <algorithm>
#include <cstring>

namespace fw::vst3 {

namespace {

// Decodes one code point; malformed input yields U+FFFD and consumes one byte.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    constexpr char32_t replacement = 0xFFFD;
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead's high bits give the length (110xxxxx two, 1110xxxx three, 11110xxx four); a stray
    // continuation byte or 0xF8 and above gives 0.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return replacement;
    }
    // For length 2, 0x7F >> 2 = 0x1F keeps the lead's five payload bits.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if ((c >> 6) != 0x2) {
            ++at;
            return replacement;
        }
        code = (code << 6) | (c & 0x3F);
    }
    at += length;
    // Values past U+10FFFF and surrogate halves become U+FFFD.
    return code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? replacement : code;
}

} // namespace

void copy_text(char* dest, std::size_t capacity, std::string_view text) {
    if (capacity == 0) return;
    std::memset(dest, 0, capacity);
    std::size_t length = std::min(text.size(), capacity - 1);
    // Never leave half of a multi-byte character at the cut.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(dest, text.data(), length);
}

void copy_text(char16* dest, std::size_t capacity, std::string_view utf8) {
    if (capacity == 0) return;
    std::fill(dest, dest + capacity, char16{0});
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const char32_t code = next_code_point(utf8, at);
        const std::size_t units = code >= 0x10000 ? 2 : 1;
        // A pair that would not fit stops the copy whole, leaving no lone high surrogate.
        if (written + units > capacity - 1) break;
        if (units == 2) {
            // U+1F600 less 0x10000 is 0xF600, giving 0xD83D then 0xDE00.
            dest[written++] = static_cast<char16>(0xD800 + ((code - 0x10000) >> 10));
            dest[written++] = static_cast<char16>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            dest[written++] = static_cast<char16>(code);
        }
    }
}

std::string to_utf8(const char16* text, std::size_t max_units) {
    std::string out;
    if (text == nullptr) return out;
    std::size_t length = 0;
    // An unterminated host buffer is read no further than max_units.
    while (length < max_units && text[length] != 0)
        ++length;
    json::append_utf16(out, std::basic_string_view<char16>(text, length));
    return out;
}

} // namespace fw::vst3
