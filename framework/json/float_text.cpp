/*
 * Turns a finite float into JSON text: std::to_chars gives the shortest round-trip digits in
 * scientific form, the mantissa digits and the exponent are pulled out of that, and the value is
 * laid out as plain decimals when `point` (the count of digits before the decimal point) is
 * between -5 and 13, and in exponent form otherwise.
 */
#include "float_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace fw::json {

std::string format_float(float value) {
    std::string text = std::signbit(value) ? "-" : "";
    // Both zeros land here, and the sign bit is read first, so -0.0f gives "-0.0".
    if (value == 0.0f) return text + "0.0";

    // Shortest round-trip digits in scientific form: "d.ddde+XX".
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      std::fabs(value), std::chars_format::scientific);
    const std::string_view scientific(buffer.data(),
                                      static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (c != '.') digits += c;
    std::string_view exponent_text = scientific.substr(e + 1);
    if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1; // digits before the decimal point
    // Whole numbers get zeros and ".0": 1000.0f comes out of to_chars as "1e+03", so digits is "1"
    // and point is 4, giving "1000.0".
    if (point >= length && point <= 13) {
        text += digits;
        text.append(static_cast<std::size_t>(point - length), '0');
        text += ".0";
    } else if (point > 0 && point <= 13) {
        text += digits.substr(0, static_cast<std::size_t>(point));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -6 && point <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-point), '0');
        text += digits;
    } else {
        text += digits.front();
        if (length > 1) {
            text += '.';
            text += digits.substr(1);
        }
        std::array<char, 8> digits_of_exponent{};
        const auto written =
            std::to_chars(digits_of_exponent.data(),
                          digits_of_exponent.data() + digits_of_exponent.size(), point - 1);
        text += 'e';
        text.append(digits_of_exponent.data(), written.ptr);
    }
    return text;
}

} // namespace fw::json
