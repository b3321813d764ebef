#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fw::json {

// Length of the well-formed UTF-8 sequence at the start of `text` (1 for ASCII), or 0 when
// there is none: an empty or truncated text, a stray continuation byte, an overlong form, a
// surrogate or a value past U+10FFFF.
std::size_t utf8_sequence_length(std::string_view text);

// Whether the whole of `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Appends a code point (at most U+10FFFF, no surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// Appends UTF-16 code units (char16_t, or a 16-bit wchar_t) as UTF-8. An unpaired surrogate
// becomes U+FFFD, so any text from a host or a file system reads as something printable.
template <class Unit>
void append_utf16(std::string& out, std::basic_string_view<Unit> units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto unit = static_cast<char32_t>(units[i]);
        const char32_t next = i + 1 < units.size() ? static_cast<char32_t>(units[i + 1]) : 0;
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, unit);
        }
    }
}

} // namespace fw::json
