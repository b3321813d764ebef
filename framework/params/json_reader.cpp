/*
 * Reads JSON text forward from position_. skip_white_space, peek and consume handle white space
 * and single characters, and read_string, read_number and read_literal each take one scalar.
 * skip_value walks any value without recursion by keeping the closing bracket of each open
 * container in open_. A false result may leave position_ partway through the value, so callers
 * stop at the first false. Strings come out as UTF-8, with escapes decoded and raw non-ASCII bytes
 * checked.
 */
#include "json_reader.h"

namespace fw {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Length of the well-formed UTF-8 sequence starting at text[0], or 0.
std::size_t utf8_sequence_length(std::string_view text) {
    // The only caller passes a view starting at a byte of 0x80 or more, so the text is never empty
    // here and byte(0) is in range.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf; // allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // Bounds the later byte reads: a three-byte lead with only two bytes left yields 0.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

} // namespace

void JsonReader::skip_white_space() {
    while (position_ < text_.size()) {
        const char c = text_[position_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++position_;
    }
}

char JsonReader::peek() {
    skip_white_space();
    return position_ < text_.size() ? text_[position_] : '\0';
}

// peek returns '\0' at the end of the text, so consume refuses '\0' outright; otherwise asking for
// it at the end would succeed and step past the text.
bool JsonReader::consume(char c) {
    if (c != '\0' && peek() == c) {
        ++position_;
        return true;
    }
    return false;
}

bool JsonReader::at_end() {
    skip_white_space();
    return position_ == text_.size();
}

bool JsonReader::read_hex4(unsigned& code) {
    // Four characters must remain; digits are consumed as they are checked, so a bad digit leaves
    // position_ inside the escape.
    if (text_.size() - position_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text_[position_++];
        code <<= 4;
        if (is_digit(c))
            code |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            code |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            code |= static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

bool JsonReader::read_string(std::string& out) {
    out.clear();
    if (!consume('"')) return false;
    while (position_ < text_.size()) {
        const char c = text_[position_];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            ++position_;
            return true;
        }
        // Raw control characters must be escaped in JSON, so one inside a string fails the read.
        if (byte < 0x20) return false;
        // Bytes of 0x80 and up are copied as one checked sequence; a stray continuation byte or a
        // sequence cut short fails.
        if (byte >= 0x80) {
            const std::size_t length = utf8_sequence_length(text_.substr(position_));
            if (length == 0) return false;
            out.append(text_.substr(position_, length));
            position_ += length;
            continue;
        }
        ++position_;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (position_ >= text_.size()) return false;
        const char escape = text_[position_++];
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
            unsigned code = 0;
            if (!read_hex4(code)) return false;
            if (code >= 0xdc00 && code <= 0xdfff) return false; // lone low surrogate
            if (code >= 0xd800 && code <= 0xdbff) {
                unsigned low = 0;
                if (text_.substr(position_, 2) != "\\u") return false;
                position_ += 2;
                if (!read_hex4(low) || low < 0xdc00 || low > 0xdfff) return false;
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            }
            append_utf8(out, code);
            break;
        }
        default:
            return false;
        }
    }
    return false; // unterminated
}

bool JsonReader::read_number(std::string_view& token, bool& is_integer) {
    skip_white_space();
    const std::size_t start = position_;
    const auto at = [&](std::size_t i) { return i < text_.size() ? text_[i] : '\0'; };
    std::size_t i = position_;
    // No leading zeros: in "012" only "0" is taken and the 1 is left for the caller; a fraction or
    // exponent needs at least one digit.
    if (at(i) == '-') ++i;
    if (at(i) == '0') {
        ++i;
    } else if (is_digit(at(i))) {
        while (is_digit(at(i)))
            ++i;
    } else {
        return false;
    }
    is_integer = true;
    if (at(i) == '.') {
        is_integer = false;
        ++i;
        if (!is_digit(at(i))) return false;
        while (is_digit(at(i)))
            ++i;
    }
    if (at(i) == 'e' || at(i) == 'E') {
        is_integer = false;
        ++i;
        if (at(i) == '+' || at(i) == '-') ++i;
        if (!is_digit(at(i))) return false;
        while (is_digit(at(i)))
            ++i;
    }
    // position_ moves only on success; a failed scan leaves it just after the white space.
    position_ = i;
    token = text_.substr(start, i - start);
    return true;
}

bool JsonReader::read_literal(std::string_view& literal) {
    skip_white_space();
    for (const std::string_view word : {"true", "false", "null"}) {
        if (text_.substr(position_, word.size()) == word) {
            position_ += word.size();
            literal = word;
            return true;
        }
    }
    return false;
}

bool JsonReader::skip_value() {
    // Cleared on entry so a bracket left by an earlier failed skip cannot close this value.
    open_.clear();
    std::string scratch;
    std::string_view token;
    bool is_integer = false;
    // One value per turn; containers push their closing bracket and the loop walks their
    // members until the stack is empty again.
    bool expect_value = true;
    while (true) {
        if (expect_value) {
            const char c = peek();
            if (c == '{') {
                ++position_;
                open_.push_back('}');
                // An empty object closes at once and counts as a complete value; otherwise its
                // first key and colon are read, so the next turn takes that member's value.
                if (consume('}')) {
                    open_.pop_back();
                } else {
                    if (!read_string(scratch) || !consume(':')) return false;
                    continue; // its first member's value
                }
            } else if (c == '[') {
                ++position_;
                open_.push_back(']');
                if (consume(']'))
                    open_.pop_back();
                else
                    continue; // its first element
            } else if (c == '"') {
                if (!read_string(scratch)) return false;
            } else if (c == '-' || is_digit(c)) {
                if (!read_number(token, is_integer)) return false;
            } else if (!read_literal(token)) {
                return false;
            }
        }
        // After a complete value: close containers or move to the next member.
        expect_value = true;
        if (open_.empty()) return true;
        if (consume(',')) {
            // Inside an object a comma must be followed by the next key and its colon; inside an
            // array the next element follows directly.
            if (open_.back() == '}' && (!read_string(scratch) || !consume(':'))) return false;
            continue;
        }
        // Neither a comma nor the right bracket fails here: in [1 2] the 2 does. After a close,
        // expect_value is false, so the next turn goes straight to these checks for the enclosing
        // container.
        if (!consume(open_.back())) return false;
        open_.pop_back();
        expect_value = false;
    }
}

} // namespace fw
