/*
 * Turns values into JSON text: a 32-bit float as its shortest round-trip decimal, a string as a
 * quoted and escaped literal, and a check that text is well-formed UTF-8. The float layout starts
 * from the scientific digits of std::to_chars and chooses plain, fractional or exponent form by
 * where the decimal point falls.
 */
#include "presets/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quorvin::presets {

std::string format_float32(float value) {
    // Zero skips the digit layout, which keeps the sign of negative zero and gives the ".0" form.
    if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits and their exponent, laid out below.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    // The text looks like "1.5e+03": the mantissa comes before 'e', and atoi reads "+03" as 3.
    const size_t e_pos = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e_pos);
    const int exponent = std::atoi(std::string(scientific.substr(e_pos + 1)).c_str());

    std::string out;
    if (!mantissa.empty() && mantissa[0] == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1; // digits before the decimal point
    const int last_digit_exponent = point - length;
    // For example, 1500.0f gives digits "15" and point 4, so the last digit has exponent 2: this
    // prints "15", two zeros and ".0", which makes "1500.0".
    if (last_digit_exponent >= 0 && point <= 13) {
        out += digits;
        out.append(static_cast<size_t>(last_digit_exponent), '0');
        out += ".0";
    } else if (point > 0 && point <= 13) {
        out += digits.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits.substr(static_cast<size_t>(point));
    } else if (point > -6 && point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

std::string quote_json_string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        // The unsigned byte keeps bytes from 0x80 up out of the control range where char is
        // signed, so they pass through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

bool is_valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t code_point = 0;
        uint32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code_point = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code_point = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code_point = lead & 0x07;
            minimum = 0x10000;
        } else {
            // A stray continuation byte or a lead byte of five bytes or more is rejected.
            return false;
        }
        // The lead byte needs `extra` bytes after it, so a sequence cut off at the end fails here.
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code_point = (code_point << 6) | (next & 0x3F);
        }
        // `minimum` rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
        if (code_point < minimum || code_point > 0x10FFFF ||
            (code_point >= 0xD800 && code_point <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace quorvin::presets
