/*
 * Reads JSON text as a pull parser: the caller walks the document with begin_object and next_key,
 * begin_array with next_element or end_array, the read_* methods for scalars, and finish at the
 * end. All of them advance position_, an offset into text_, and they share depth_, which enter
 * counts against max_depth_, and first_in_container_, which says whether a comma must come before
 * the next member. The first failure is kept in error_ with its line and column, and every later
 * call returns false without moving on, so a caller can check for failure once. Unwanted values
 * are passed over by skip_value without recursion.
 */
#include "reader.h"

#include "utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace fw::json {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A number as an error message shows it, with a decimal point when it is integral.
std::string number_in_message(std::string_view token) {
    // When from_chars fails, for example on a token too large for a double, the token is shown
    // exactly as written.
    double value = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc()) return std::string(token);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A value such as "1e2" is printed by to_chars as "100", and this line turns it into "100.0".
    // Text that already has a point, an exponent or an 'n' (as in "inf") is left as it is.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Whether a token that overflowed or underflowed lies above 1 in magnitude; decided from the
// position of its first significant digit and its exponent, which cannot overflow themselves.
bool token_is_large(std::string_view token) {
    // magnitude counts the integer digits from the first significant one, and it goes down by one
    // for each leading zero after the point. For example, "0.005e3" gives -2 + 3 = 1, which is
    // large (it is 5), while "123e-400" gives 3 - 400 = -397, which is small.
    long long magnitude = 0;
    std::size_t i = token[0] == '-' ? 1 : 0;
    bool seen_significant = false;
    bool after_point = false;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        if (token[i] == '.') {
            after_point = true;
            continue;
        }
        if (!seen_significant && token[i] != '0') seen_significant = true;
        if (seen_significant && !after_point) ++magnitude;
        if (!seen_significant && after_point) --magnitude;
    }
    if (i < token.size()) {
        ++i;
        bool negative = false;
        // scan_number has already made sure that a digit follows the 'e' and its sign, so this
        // index is inside the token.
        if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
        long long exponent = 0;
        for (; i < token.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

} // namespace

const std::string& Reader::error() const {
    static const std::string none;
    return error_ ? *error_ : none;
}

// Only the first message is kept, and a later call changes nothing. The column counts the
// characters before position_ on its line, so it is the column of the last character consumed. The
// result is always false, so callers can write `return fail(...)`.
bool Reader::fail(std::string_view message) {
    if (error_) return false;
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < position_ && i < text_.size(); ++i) {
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

// Stepping past the character makes fail report a 1-based column for it. For example, an 'x' at
// offset 0 is reported at column 1.
bool Reader::fail_at_current(std::string_view message) {
    // The column names the offending character itself.
    if (!at_end()) ++position_;
    return fail(message);
}

void Reader::skip_white_space() {
    while (!at_end()) {
        const char c = current();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++position_;
    }
}

// Checked before each value: a reader that has already failed stops here, and a document that ends
// where a value should start fails.
bool Reader::value_ahead() {
    skip_white_space();
    if (failed()) return false;
    if (at_end()) return fail("EOF while parsing a value");
    return true;
}

bool Reader::enter() {
    // Each successful open of a container counts one level here, and close_container and
    // read_variant undo it through leave.
    if (++depth_ > max_depth_) return fail("recursion limit exceeded");
    return true;
}

bool Reader::consume_literal(std::string_view literal) {
    for (const char expected : literal) {
        if (at_end()) return fail("EOF while parsing a value");
        if (current() != expected) return fail_at_current("expected ident");
        ++position_;
    }
    return true;
}

// Follows the JSON number grammar. A leading '0' ends the integer part, so for "01" the token is
// "0" and the '1' is left for the caller to reject. is_integer stays true only when there is no
// fraction and no exponent. The token points into text_.
bool Reader::scan_number(std::string_view& token, bool& is_integer) {
    const std::size_t start = position_;
    is_integer = true;
    if (!at_end() && current() == '-') ++position_;
    if (at_end()) return fail("EOF while parsing a value");
    if (current() == '0') {
        ++position_;
    } else if (is_digit(current())) {
        while (!at_end() && is_digit(current()))
            ++position_;
    } else {
        return fail_at_current("invalid number");
    }
    // A fraction and an exponent each need at least one digit.
    const auto digits = [&] {
        if (at_end()) return fail("EOF while parsing a value");
        if (!is_digit(current())) return fail_at_current("invalid number");
        while (!at_end() && is_digit(current()))
            ++position_;
        return true;
    };
    if (!at_end() && current() == '.') {
        is_integer = false;
        ++position_;
        if (!digits()) return false;
    }
    if (!at_end() && (current() == 'e' || current() == 'E')) {
        is_integer = false;
        ++position_;
        if (!at_end() && (current() == '+' || current() == '-')) ++position_;
        if (!digits()) return false;
    }
    token = text_.substr(start, position_ - start);
    return true;
}

// Reads exactly four hex digits in either case, most significant first. For example, "00e9" gives
// 0xE9.
bool Reader::parse_hex4(char32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return fail("EOF while parsing a string");
        const char c = current();
        char32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<char32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<char32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<char32_t>(c - 'A' + 10);
        else
            return fail_at_current("invalid escape");
        out = out * 16 + digit;
        ++position_;
    }
    return true;
}

// Expects the opening quote to be consumed already, and consumes the closing one. Bytes of 0x80
// and above are copied as whole UTF-8 sequences once utf8_sequence_length accepts them. Raw
// control bytes are rejected.
bool Reader::parse_string_body(std::string& out) {
    out.clear();
    while (true) {
        if (at_end()) return fail("EOF while parsing a string");
        const char c = current();
        if (c == '"') {
            ++position_;
            return true;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20)
            return fail_at_current(
                "control character (\\u0000-\\u001F) found while parsing a string");
        if (byte >= 0x80) {
            const std::size_t length = utf8_sequence_length(text_.substr(position_));
            if (length == 0) return fail_at_current("invalid UTF-8 in a string");
            out.append(text_.substr(position_, length));
            position_ += length;
            continue;
        }
        ++position_;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at_end()) return fail("EOF while parsing a string");
        const char escape = current();
        ++position_;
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
            char32_t unit = 0;
            if (!parse_hex4(unit)) return false;
            // A low surrogate cannot stand first in a pair.
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return fail("lone leading surrogate in hex escape");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (text_.substr(position_, 2) != "\\u")
                    return at_end() ? fail("EOF while parsing a string")
                                    : fail("unexpected end of hex escape");
                position_ += 2;
                char32_t low = 0;
                if (!parse_hex4(low)) return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return fail("lone leading surrogate in hex escape");
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, unit);
            break;
        }
        default:
            // Steps back to the escape letter so that the error column names it.
            --position_;
            return fail_at_current("invalid escape");
        }
    }
}

// Looks only at the first character after white space and consumes nothing, so a 't' is reported
// as Bool before the literal is checked. The result is None at the end of the text, after a
// failure, or on a character that cannot start a value.
Type Reader::peek_type() {
    skip_white_space();
    if (failed() || at_end()) return Type::None;
    switch (current()) {
    case '{':
        return Type::Object;
    case '[':
        return Type::Array;
    case '"':
        return Type::String;
    case 't':
    case 'f':
        return Type::Bool;
    case 'n':
        return Type::Null;
    default:
        return current() == '-' || is_digit(current()) ? Type::Number : Type::None;
    }
}

bool Reader::read_string(std::string& out) {
    if (!value_ahead()) return false;
    if (current() != '"') return fail_invalid_type("a string");
    ++position_;
    return parse_string_body(out);
}

// `expected` names the wanted type in the error message when a non-number is found in its place.
bool Reader::read_number_as(std::string_view expected, std::string_view& token, bool& is_integer) {
    if (!value_ahead()) return false;
    if (current() != '-' && !is_digit(current())) return fail_invalid_type(expected);
    return scan_number(token, is_integer);
}

bool Reader::read_number(std::string_view& token, bool& is_integer) {
    return read_number_as("a number", token, is_integer);
}

// The float parse is tried first. When it fails, the double parse settles small values: "1e-50"
// fits a double and the cast rounds it to 0. "1e39" fits a double but is above the float maximum,
// so token_is_large decides and the read fails. "1e-400" fails both parses, is not large, and
// becomes a zero with the token's sign.
bool Reader::read_float(float& out) {
    std::string_view token;
    bool is_integer = false;
    if (!read_number_as("f32", token, is_integer)) return false;
    const char* first = token.data();
    const char* last = first + token.size();
    float value = 0.0f;
    if (std::from_chars(first, last, value).ec == std::errc()) {
        out = value;
        return true;
    }
    // Out of the 32-bit range, or too small for it: tiny values round towards zero as they would
    // through a 64-bit reading; values beyond the largest float cannot be held.
    double wide = 0.0;
    if (std::from_chars(first, last, wide).ec == std::errc() &&
        std::abs(wide) <= std::numeric_limits<float>::max()) {
        out = static_cast<float>(wide);
        return true;
    }
    if (token_is_large(token)) return fail("number out of range");
    out = token[0] == '-' ? -0.0f : 0.0f;
    return true;
}

bool Reader::read_int32(int32_t& out) {
    std::string_view token;
    bool is_integer = false;
    if (!read_number_as("i32", token, is_integer)) return false;
    // Numbers with a fraction or an exponent are refused even when they are whole. For example,
    // "1e2" is reported as floating point `100.0`.
    if (!is_integer)
        return fail("invalid type: floating point `" + number_in_message(token) +
                    "`, expected i32");
    int32_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Integers outside the 32-bit range, such as 3000000000, fail here with the token as written.
    if (error != std::errc() || end != token.data() + token.size())
        return fail("invalid value: integer `" + std::string(token) + "`, expected i32");
    out = value;
    return true;
}

bool Reader::read_bool(bool& out) {
    if (!value_ahead()) return false;
    if (current() == 't') {
        out = true;
        return consume_literal("true");
    }
    if (current() == 'f') {
        out = false;
        return consume_literal("false");
    }
    return fail_invalid_type("a boolean");
}

bool Reader::read_null() {
    if (!value_ahead()) return false;
    if (current() != 'n') return fail_invalid_type("null");
    return consume_literal("null");
}

// Accepts either a bare string "Name" or the object form {"Name": null}, and sets index to the
// position of the name in `names`. An unknown name lists every allowed one; for names A and B it
// ends with "expected one of `A`, `B`".
bool Reader::read_variant(std::span<const std::string_view> names, std::size_t& index) {
    if (!value_ahead()) return false;
    const bool object_form = current() == '{';
    if (object_form) {
        ++position_;
        if (!enter()) return false;
        skip_white_space();
        if (at_end()) return fail("EOF while parsing a value");
        if (current() != '"') return fail_invalid_type("variant identifier");
    } else if (current() != '"') {
        return fail_at_current("expected value");
    }
    ++position_;
    std::string name;
    if (!parse_string_body(name)) return false;
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) {
        std::string message = "unknown variant `" + name + "`, expected one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            message += i == 0 ? "`" : ", `";
            message += names[i];
            message += '`';
        }
        return fail(message);
    }
    index = static_cast<std::size_t>(found - names.begin());
    if (!object_form) return true;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing an object");
    if (current() != ':') return fail_at_current("expected `:`");
    ++position_;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing a value");
    if (current() != 'n') return fail_invalid_type("unit");
    if (!consume_literal("null")) return false;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing an object");
    if (current() != '}') return fail_at_current("expected `}`");
    ++position_;
    leave();
    return true;
}

// Scalars are consumed whole. A container is only opened, and its flag is set, so that skip_value
// can walk its members.
bool Reader::skip_scalar_or_open(bool& opened_object, bool& opened_array) {
    if (!value_ahead()) return false;
    switch (current()) {
    case '"': {
        ++position_;
        std::string ignored;
        return parse_string_body(ignored);
    }
    case 't':
        return consume_literal("true");
    case 'f':
        return consume_literal("false");
    case 'n':
        return consume_literal("null");
    case '{':
        opened_object = true;
        return begin_object();
    case '[':
        opened_array = true;
        return begin_array();
    default: {
        if (current() != '-' && !is_digit(current())) return fail_at_current("expected value");
        std::string_view token;
        bool is_integer = false;
        return scan_number(token, is_integer);
    }
    }
}

// Skipping "[1,[2]]": the outer '[' is pushed, 1 is skipped, the inner '[' is pushed, 2 is
// skipped, then each next_element meets a ']', closes its list and pops it. The nesting is still
// counted by enter, so max_depth_ bounds it.
bool Reader::skip_value() {
    // The containers opened here, innermost last (true for an object): kept on the heap so
    // that no nesting depth can exhaust the stack.
    std::vector<bool> open;
    std::string key;
    while (true) {
        bool opened_object = false;
        bool opened_array = false;
        if (!skip_scalar_or_open(opened_object, opened_array)) return false;
        if (opened_object || opened_array) open.push_back(opened_object);
        // Close containers until one has another value to skip.
        while (!open.empty()) {
            // For an object, next_key also consumes the key and its colon, so the next turn of the
            // outer loop skips the member's value.
            if (open.back() ? next_key(key) : next_element()) break;
            if (failed()) return false;
            open.pop_back();
        }
        if (open.empty()) return true;
    }
}

// Objects and arrays differ only in their brackets and the words of their messages.
struct Reader::Container {
    char open;
    char close;
    std::string_view expected_open;
    std::string_view eof;
    std::string_view expected_separator;
};

const Reader::Container Reader::object{'{', '}', "expected `{`", "EOF while parsing an object",
                                       "expected `,` or `}`"};
const Reader::Container Reader::array{'[', ']', "expected `[`", "EOF while parsing a list",
                                      "expected `,` or `]`"};

// Setting first_in_container_ means no comma is expected before the first member.
bool Reader::open_container(const Container& container) {
    if (!value_ahead()) return false;
    if (current() != container.open) return fail_at_current(container.expected_open);
    ++position_;
    first_in_container_ = true;
    return enter();
}

// Callers reach this only with the closing bracket current. The flag is cleared because the
// enclosing container has now seen a value, so its next member needs a comma.
void Reader::close_container() {
    ++position_;
    leave();
    first_in_container_ = false;
}

// Returns false both at the closing bracket and on an error, and callers tell the two apart with
// failed(). "[1,]" fails as a trailing comma.
bool Reader::next_in(const Container& container) {
    if (failed()) return false;
    skip_white_space();
    if (at_end()) return fail(container.eof);
    if (current() == container.close) {
        close_container();
        return false;
    }
    if (!first_in_container_) {
        if (current() != ',') return fail_at_current(container.expected_separator);
        ++position_;
        skip_white_space();
        if (at_end()) return fail("EOF while parsing a value");
        if (current() == container.close) return fail_at_current("trailing comma");
    }
    return true;
}

bool Reader::begin_object() {
    return open_container(object);
}

bool Reader::next_key(std::string& key) {
    if (!next_in(object)) return false;
    if (current() != '"') return fail_at_current("key must be a string");
    ++position_;
    if (!parse_string_body(key)) return false;
    skip_white_space();
    if (at_end()) return fail(object.eof);
    if (current() != ':') return fail_at_current("expected `:`");
    ++position_;
    // Cleared before the value is read: a nested container clears it again on its way out.
    first_in_container_ = false;
    return true;
}

bool Reader::begin_array() {
    return open_container(array);
}

bool Reader::next_element() {
    if (!next_in(array)) return false;
    first_in_container_ = false;
    return true;
}

// Used after a known number of elements has been read: a ']' must come next. A ',' means the array
// has more elements than were read, for example "[1,2,3]" read as two elements.
bool Reader::end_array() {
    if (failed()) return false;
    skip_white_space();
    if (at_end()) return fail(array.eof);
    if (current() == ']') {
        close_container();
        return true;
    }
    if (current() == ',') return fail_at_current("trailing characters");
    return fail_at_current(array.expected_separator);
}

// Consumes a scalar found in the wrong place so that the message can quote it, such as string
// "abc" or integer `5`. A '{' or '[' is named but not consumed.
bool Reader::fail_invalid_type(std::string_view expected) {
    if (!value_ahead()) return false;
    std::string found;
    switch (current()) {
    case '"': {
        ++position_;
        std::string text;
        if (!parse_string_body(text)) return false;
        found = "string \"" + text + "\"";
        break;
    }
    case 't':
    case 'f': {
        const bool value = current() == 't';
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
        if (current() != '-' && !is_digit(current())) return fail_at_current("expected value");
        std::string_view token;
        bool is_integer = false;
        if (!scan_number(token, is_integer)) return false;
        found = is_integer ? "integer `" + std::string(token) + "`"
                           : "floating point `" + number_in_message(token) + "`";
        break;
    }
    }
    return fail("invalid type: " + found + ", expected " + std::string(expected));
}

// The top-level value must be followed by nothing but white space.
bool Reader::finish() {
    if (failed()) return false;
    skip_white_space();
    if (!at_end()) return fail_at_current("trailing characters");
    return true;
}

} // namespace fw::json
