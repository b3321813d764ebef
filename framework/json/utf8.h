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

} // namespace fw::json
