/*
 * Implements JsonReader, a pull parser that moves a cursor pos_ through text_. Callers drive it in
 * the order their data expects: begin_object then next_key until false, begin_array then
 * next_element or end_array, the typed reads for values and skip_value for keys they do not know.
 * Each read skips white space first, and the first failure stores one message with its line and
 * column in error_; after that failed() is true and every later read returns false. enter() counts
 * nesting against MAX_DEPTH, and first_in_container_ says whether a comma must come before the
 * next key or element.
 */
#include "presets/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quorvin::presets {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Encodes one code point as one to four UTF-8 bytes; for example 0xE9 becomes 0xC3 (0xC0 | 0xE9 >>
// 6) and 0xA9 (0x80 | 0x29).
void append_utf8(std::string& out, uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// A number written in an error message, with a decimal point when it is integral.
std::string float_text(std::string_view literal) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (ec != std::errc()) return std::string(literal);
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Shortest form can drop the point: "1e2" reads as 100.0, prints as "100" and so becomes
    // "100.0", while a form with an exponent keeps its "e" and gets no suffix.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Whether a literal that overflowed or underflowed lies above 1 in magnitude; decided from the
// position of its first significant digit and its exponent, which cannot overflow themselves.
bool literal_is_large(std::string_view literal) {
    long long magnitude = 0;
    size_t i = literal[0] == '-' ? 1 : 0;
    bool seen_significant = false;
    bool after_point = false;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        if (literal[i] == '.') {
            after_point = true;
            continue;
        }
        if (!seen_significant && literal[i] != '0') seen_significant = true;
        // Each significant digit before the point adds one to the magnitude and each leading zero
        // after the point takes one away; for "0.001e400" that gives -2, then 398 after the
        // exponent, so the literal counts as large.
        if (seen_significant && !after_point) ++magnitude;
        if (!seen_significant && after_point) --magnitude;
    }
    if (i < literal.size()) {
        ++i;
        bool negative = false;
        if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
        long long exponent = 0;
        for (; i < literal.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (literal[i] - '0'), 1'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

} // namespace

// Only the first failure is kept. The column counts the characters before pos_ on its line, so it
// is 1-based for the character just before the cursor.
bool JsonReader::fail(std::string_view message) {
    if (error_) return false;
    size_t line = 1;
    size_t column = 0;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    error_ = std::string(message) + " at line " + std::to_string(line) + " column " +
             std::to_string(column);
    return false;
}

bool JsonReader::fail_at_peek(std::string_view message) {
    // Stepping past the offending character makes fail() report that character's own column; for
    // "[x" with the cursor on x, the column is 2.
    if (!at_end()) ++pos_;
    return fail(message);
}

void JsonReader::skip_white_space() {
    while (!at_end()) {
        const char c = peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++pos_;
    }
}

bool JsonReader::enter() {
    // Unknown keys may hold anything; deep nesting must not exhaust the stack.
    if (++depth_ > MAX_DEPTH) return fail("recursion limit exceeded");
    return true;
}

// Callers check only the first letter, so here a mismatch such as "tru" or "nul" is reported at
// the character that differs.
bool JsonReader::consume_literal(std::string_view literal) {
    for (char expected : literal) {
        if (at_end()) return fail("EOF while parsing a value");
        if (peek() != expected) return fail_at_peek("expected ident");
        ++pos_;
    }
    return true;
}

bool JsonReader::scan_number(std::string_view& literal, bool& is_integer) {
    const size_t start = pos_;
    is_integer = true;
    if (!at_end() && peek() == '-') ++pos_;
    if (at_end()) return fail("EOF while parsing a value");
    // A leading zero stands alone, so "01" scans as "0" and the "1" is left for the caller to
    // reject as a trailing or unexpected character.
    if (peek() == '0') {
        ++pos_;
    } else if (is_digit(peek())) {
        while (!at_end() && is_digit(peek()))
            ++pos_;
    } else {
        return fail_at_peek("invalid number");
    }
    if (!at_end() && peek() == '.') {
        is_integer = false;
        ++pos_;
        if (at_end() || !is_digit(peek()))
            return at_end() ? fail("EOF while parsing a value") : fail_at_peek("invalid number");
        while (!at_end() && is_digit(peek()))
            ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
        is_integer = false;
        ++pos_;
        if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
        if (at_end() || !is_digit(peek()))
            return at_end() ? fail("EOF while parsing a value") : fail_at_peek("invalid number");
        while (!at_end() && is_digit(peek()))
            ++pos_;
    }
    // The view points into text_ and stays valid only as long as that text does.
    literal = text_.substr(start, pos_ - start);
    return true;
}

bool JsonReader::parse_hex4(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return fail("EOF while parsing a string");
        const char c = peek();
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return fail_at_peek("invalid escape");
        out = out * 16 + digit;
        ++pos_;
    }
    return true;
}

bool JsonReader::parse_string_body(std::string& out) {
    out.clear();
    while (true) {
        if (at_end()) return fail("EOF while parsing a string");
        const char c = peek();
        if (c == '"') {
            ++pos_;
            return true;
        }
        // Raw bytes below 0x20 are refused, but every other byte, including UTF-8 sequences, is
        // copied byte for byte.
        if (static_cast<unsigned char>(c) < 0x20)
            return fail_at_peek("control character (\\u0000-\\u001F) found while parsing a string");
        ++pos_;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at_end()) return fail("EOF while parsing a string");
        const char escape = peek();
        ++pos_;
        switch (escape) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            uint32_t unit = 0;
            if (!parse_hex4(unit)) return false;
            // A low surrogate cannot start a pair.
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return fail("lone leading surrogate in hex escape");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (text_.substr(pos_, 2) != "\\u")
                    return at_end() ? fail("EOF while parsing a string")
                                    : fail("unexpected end of hex escape");
                pos_ += 2;
                uint32_t low = 0;
                if (!parse_hex4(low)) return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return fail("lone leading surrogate in hex escape");
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, unit);
            break;
        }
        default:
            // Stepping back onto the escape letter makes the error point at it rather than at the
            // character after it.
            --pos_;
            return fail_at_peek("invalid escape");
        }
    }
}

bool JsonReader::read_float(float& out) {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    // Anything that cannot start a number is consumed and described in a type error by
    // fail_invalid_type.
    if (peek() != '-' && !is_digit(peek())) return fail_invalid_type("f32");
    std::string_view literal;
    bool is_integer = false;
    if (!scan_number(literal, is_integer)) return false;
    const char* first = literal.data();
    const char* last = first + literal.size();
    float value = 0.0f;
    if (std::from_chars(first, last, value).ec == std::errc()) {
        out = value;
        return true;
    }
    // Out of the 32-bit range, or too small for it: tiny values round towards zero as they would
    // through a 64-bit reading; values beyond the largest float cannot be held.
    double wide = 0.0;
    // A double reading rescues literals outside float's range that from_chars refused; a value
    // still within float's largest magnitude is narrowed.
    if (std::from_chars(first, last, wide).ec == std::errc() &&
        std::abs(wide) <= std::numeric_limits<float>::max()) {
        out = static_cast<float>(wide);
        return true;
    }
    // Neither reading worked, so the literal's digits and exponent decide: "3.5e38" has magnitude
    // 39 and fails, while "1e-400" becomes zero with the literal's sign.
    if (literal_is_large(literal)) return fail("number out of range");
    out = literal[0] == '-' ? -0.0f : 0.0f;
    return true;
}

bool JsonReader::read_int32(int32_t& out) {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() != '-' && !is_digit(peek())) return fail_invalid_type("i32");
    std::string_view literal;
    bool is_integer = false;
    if (!scan_number(literal, is_integer)) return false;
    // Any point or exponent makes it a type error even when the value is whole; "1.0" reports
    // floating point `1.0`.
    if (!is_integer)
        return fail("invalid type: floating point `" + float_text(literal) + "`, expected i32");
    int32_t value = 0;
    auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // Integers beyond the int32 range, such as 3000000000, make from_chars report out of range and
    // end up here.
    if (ec != std::errc() || end != literal.data() + literal.size())
        return fail("invalid value: integer `" + std::string(literal) + "`, expected i32");
    out = value;
    return true;
}

bool JsonReader::read_bool(bool& out) {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() == 't') {
        out = true;
        return consume_literal("true");
    }
    if (peek() == 'f') {
        out = false;
        return consume_literal("false");
    }
    return fail_invalid_type("a boolean");
}

bool JsonReader::read_string(std::string& out) {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() != '"') return fail_invalid_type("a string");
    ++pos_;
    return parse_string_body(out);
}

// Accepts a variant as a bare string "Name" or as an object {"Name": null}; index is the position
// of the name in names.
bool JsonReader::read_variant(std::span<const std::string_view> names, uint8_t& index) {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    const bool object_form = peek() == '{';
    if (object_form) {
        ++pos_;
        if (!enter()) return false;
        skip_white_space();
        if (at_end()) return fail("EOF while parsing a value");
        if (peek() != '"') return fail_invalid_type("variant identifier");
    } else if (peek() != '"') {
        return fail_at_peek("expected value");
    }
    ++pos_;
    std::string name;
    if (!parse_string_body(name)) return false;
    bool found = false;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            // The cast assumes names holds no more than 256 entries.
            index = static_cast<uint8_t>(i);
            found = true;
            break;
        }
    }
    if (!found) {
        std::string message = "unknown variant `" + name + "`, expected one of ";
        for (size_t i = 0; i < names.size(); ++i) {
            message += i == 0 ? "`" : ", `";
            message += names[i];
            message += '`';
        }
        return fail(message);
    }
    if (!object_form) return true;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() != ':') return fail_at_peek("expected `:`");
    ++pos_;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() != 'n') return fail_invalid_type("unit");
    if (!consume_literal("null")) return false;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() != '}') return fail_at_peek("expected `}`");
    // The object form used enter() above, so it must leave() once its closing brace is read.
    ++pos_;
    leave();
    return true;
}

bool JsonReader::skip_value() {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    switch (peek()) {
    case '"': {
        ++pos_;
        std::string ignored;
        return parse_string_body(ignored);
    }
    case 't':
        return consume_literal("true");
    case 'f':
        return consume_literal("false");
    case 'n':
        return consume_literal("null");
    case '{': {
        if (!begin_object()) return false;
        std::string key;
        while (next_key(key))
            if (!skip_value()) return false;
        // next_key and next_element return false both at the closing bracket and on failure;
        // failed() tells the two apart.
        return !failed();
    }
    case '[': {
        if (!begin_array()) return false;
        while (next_element())
            if (!skip_value()) return false;
        return !failed();
    }
    default: {
        if (peek() != '-' && !is_digit(peek())) return fail_at_peek("expected value");
        std::string_view literal;
        bool is_integer = false;
        return scan_number(literal, is_integer);
    }
    }
}

// Looks at the next value's first character without consuming it; Other covers scalars, the end of
// text and an earlier failure.
JsonReader::Shape JsonReader::peek_shape() {
    skip_white_space();
    if (failed() || at_end()) return Shape::Other;
    if (peek() == '{') return Shape::Object;
    if (peek() == '[') return Shape::Array;
    return Shape::Other;
}

bool JsonReader::begin_object() {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() != '{') return fail_at_peek("expected `{`");
    ++pos_;
    // The first key needs no comma; a nested container sets this again on entry and clears it on
    // its way out, so the outer one then expects a comma.
    first_in_container_ = true;
    return enter();
}

bool JsonReader::next_key(std::string& key) {
    if (failed()) return false;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() == '}') {
        ++pos_;
        leave();
        first_in_container_ = false;
        return false;
    }
    if (!first_in_container_) {
        if (peek() != ',') return fail_at_peek("expected `,` or `}`");
        ++pos_;
        skip_white_space();
        if (at_end()) return fail("EOF while parsing a value");
        // A comma must be followed by another key, so "{"a":1,}" fails here.
        if (peek() == '}') return fail_at_peek("trailing comma");
    }
    if (peek() != '"') return fail_at_peek("key must be a string");
    ++pos_;
    if (!parse_string_body(key)) return false;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() != ':') return fail_at_peek("expected `:`");
    ++pos_;
    // Set before the value is read: a nested container resets it on its own way out.
    first_in_container_ = false;
    return true;
}

bool JsonReader::begin_array() {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() != '[') return fail_at_peek("expected `[`");
    ++pos_;
    first_in_container_ = true;
    return enter();
}

bool JsonReader::next_element() {
    if (failed()) return false;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing a list");
    if (peek() == ']') {
        ++pos_;
        leave();
        first_in_container_ = false;
        return false;
    }
    if (!first_in_container_) {
        if (peek() != ',') return fail_at_peek("expected `,` or `]`");
        ++pos_;
        skip_white_space();
        if (at_end()) return fail("EOF while parsing a value");
        if (peek() == ']') return fail_at_peek("trailing comma");
    }
    first_in_container_ = false;
    return true;
}

// Closes an array whose elements the caller read itself; a comma here means more elements than the
// caller expects, so it is reported as trailing characters.
bool JsonReader::end_array() {
    if (failed()) return false;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing a list");
    if (peek() == ']') {
        ++pos_;
        leave();
        first_in_container_ = false;
        return true;
    }
    if (peek() == ',') return fail_at_peek("trailing characters");
    return fail_at_peek("expected `,` or `]`");
}

// Consumes a scalar so it can be named in the message, for example "invalid type: string "x",
// expected a string"; an object or array is named as map or sequence without being read.
bool JsonReader::fail_invalid_type(std::string_view expected) {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    std::string found;
    switch (peek()) {
    case '"': {
        ++pos_;
        std::string text;
        if (!parse_string_body(text)) return false;
        found = "string \"" + text + "\"";
        break;
    }
    case 't':
    case 'f': {
        const bool value = peek() == 't';
        if (!consume_literal(value ? "true" : "false")) return false;
        found = value ? "boolean `true`" : "boolean `false`";
        break;
    }
    case 'n':
        if (!consume_literal("null")) return false;
        found = "null";
        break;
    case '{':
        found = "map";
        break;
    case '[':
        found = "sequence";
        break;
    default: {
        if (peek() != '-' && !is_digit(peek())) return fail_at_peek("expected value");
        std::string_view literal;
        bool is_integer = false;
        if (!scan_number(literal, is_integer)) return false;
        found = is_integer ? "integer `" + std::string(literal) + "`"
                           : "floating point `" + float_text(literal) + "`";
        break;
    }
    }
    return fail("invalid type: " + found + ", expected " + std::string(expected));
}

bool JsonReader::finish() {
    if (failed()) return false;
    skip_white_space();
    // Only white space may follow the top-level value.
    if (!at_end()) return fail_at_peek("trailing characters");
    return true;
}

} // namespace quorvin::presets
