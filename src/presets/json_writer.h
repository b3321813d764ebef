#pragma once

#include <string>
#include <string_view>

namespace quorvin::presets {

// The shortest decimal text that reads back as the same 32-bit float, with a ".0" on integral
// values (3.0, 1000.0, 0.0) and an exponent only for very large or small magnitudes (1e-7).
// `value` must be finite.
std::string format_float32(float value);

// A JSON string literal: quotes, the backslash and control characters escaped, everything
// else passed through as UTF-8.
std::string quote_json_string(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

} // namespace quorvin::presets
