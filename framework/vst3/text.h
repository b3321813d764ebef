// Texts in the fixed-size fields of the VST3 structures: 8-bit fields take UTF-8 as is, 16-bit
// fields take UTF-16. Every copy is cut to fit and always zero-terminated.
#pragma once

#include "abi.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fw::vst3 {

void copy_text(char* dest, std::size_t capacity, std::string_view text);
void copy_text(char16* dest, std::size_t capacity, std::string_view utf8);

template <std::size_t N>
void copy_text(char (&dest)[N], std::string_view text) {
    copy_text(dest, N, text);
}
template <std::size_t N>
void copy_text(char16 (&dest)[N], std::string_view utf8) {
    copy_text(dest, N, utf8);
}

// A zero-terminated UTF-16 text from a host, read at most up to `max_units` code units.
std::string to_utf8(const char16* text, std::size_t max_units);

} // namespace fw::vst3
