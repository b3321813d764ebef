/*
 * Converts between number texts and 32-bit floats without any locale. parse_decimal strips the
 * sign, catches the infinity and NaN spellings, then checks the whole grammar with
 * is_unsigned_decimal before std::from_chars sees the text. Results beyond float range are read
 * again as a double, and failing that are sorted by overflows. Both formatters print NaN and the
 * infinities themselves, so only finite values reach to_chars or the JSON formatter.
 */
#include "number_text.h"

#include <json/float_text.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace fw {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Checks the decimal grammar on an unsigned text and tells where the exponent starts.
bool is_unsigned_decimal(std::string_view text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++digits;
    }
    // Digits are counted on both sides of the point, so "5." and ".5" pass but a lone "." fails.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++exponent_digits;
        // An exponent marker needs at least one digit: "1e" and "1e+" fail.
        if (exponent_digits == 0) return false;
    }
    // Anything left over, such as a second point or an inner space, fails.
    return i == text.size();
}

// For a text that overflows or underflows even a double: which of the two is it?
bool overflows(std::string_view text) {
    const std::size_t e = text.find_first_of("eE");
    // With an exponent, a minus after it means underflow: "1e-500" is tiny, "1e500" is huge.
    if (e != std::string_view::npos) return text.substr(e + 1).find('-') == std::string_view::npos;
    for (char c : text) {
        if (c == '.') break;
        // Without an exponent, a nonzero digit before the point means a large magnitude.
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

} // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string to_lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<float> parse_decimal(std::string_view text) {
    bool negative = false;
    // Only one sign is taken, so "+-1" leaves "-1" for the grammar check, which refuses it.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const float sign = negative ? -1.0f : 1.0f;

    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
        return sign * std::numeric_limits<float>::infinity();
    // NaN drops any sign that was given.
    if (equals_ignoring_case(text, "nan")) return std::numeric_limits<float>::quiet_NaN();
    if (!is_unsigned_decimal(text)) return std::nullopt;

    const char* first = text.data();
    const char* last = text.data() + text.size();
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc() && end == last) return sign * value;
    // Any error other than range, or leftover text, is a refusal.
    if (error != std::errc::result_out_of_range) return std::nullopt;

    // Out of the 32-bit range: infinity above it, the correctly rounded tiny value (or zero)
    // below it.
    double wide = 0.0;
    const auto [wide_end, wide_error] = std::from_chars(first, last, wide);
    if (wide_error == std::errc() && wide_end == last) {
        // "1e40" fits a double but exceeds float max, so it becomes infinity.
        if (std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max()))
            return sign * std::numeric_limits<float>::infinity();
        return sign * static_cast<float>(wide);
    }
    // Even a double failed, as with "1e400", so the text's form decides between infinity and zero.
    return sign * (overflows(text) ? std::numeric_limits<float>::infinity() : 0.0f);
}

std::string format_fixed(float value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0.0f ? "-inf" : "inf";
    std::array<char, 128> buffer{};
    if (decimals < 0) decimals = 0;
    // Clamping keeps the text within the 128-byte buffer: float max has 39 integer digits, plus a
    // sign, a point and 60 decimals, which makes 101 bytes.
    if (decimals > 60) decimals = 60;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
                      std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

std::string format_shortest(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0.0f ? "-inf" : "inf";
    return json::format_float(value);
}

} // namespace fw
