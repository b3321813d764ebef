#pragma once

// Locale-independent number texts. A host may run with a decimal comma, so nothing here goes
// near the C or C++ locale: parsing and printing use std::from_chars / std::to_chars only.

#include <optional>
#include <string>
#include <string_view>

namespace fw {

// Removes ASCII white space (space, tab, line feed, vertical tab, form feed, carriage return)
// from both ends.
std::string_view trim(std::string_view text);

// ASCII lower-casing; other bytes pass through unchanged.
std::string to_lower_ascii(std::string_view text);

// Reads a whole text as a decimal number: an optional sign, digits with an optional fraction
// (at least one digit), an optional exponent; "inf", "infinity" and "nan" in any case count as
// numbers too. Nothing else may remain, not even inner spaces. Magnitudes beyond the 32-bit
// range read as infinity, tiny ones as zero.
std::optional<float> parse_decimal(std::string_view text);

// The exact value of `value` rounded to `decimals` fixed decimals, ties to the even digit.
// A negative value keeps its "-" even when it rounds to zero ("-0"). Non-finite values print
// as "NaN", "inf" and "-inf".
std::string format_fixed(float value, int decimals);

// The shortest text that reads back as the same 32-bit float, whole numbers with ".0" (3.0,
// 0.8, 2000.0), very large or small magnitudes in exponent form (1e-7, 1.5e20). Non-finite
// values print as "NaN", "inf" and "-inf"; JSON writers substitute null for them.
std::string format_shortest(float value);

} // namespace fw
