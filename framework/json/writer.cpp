/*
 * Builds JSON text in one string as callers emit values in order. open and close keep depth_ and
 * first_. separate then puts a comma before each member or element except the first of its
 * container, plus, in the pretty layout, a newline indented two spaces a level. key sets
 * after_key_ so the value that follows stays beside its key. Callers must pair each begin with its
 * end and give every object member a key before its value; nothing here checks either.
 */
#include "writer.h"

#include "float_text.h"
#include "utf8.h"

#include <charconv>
#include <cmath>

namespace fw::json {

void Writer::begin_object() {
    open('{');
}

void Writer::end_object() {
    close('}');
}

void Writer::begin_array() {
    open('[');
}

void Writer::end_array() {
    close(']');
}

void Writer::key(std::string_view name) {
    separate();
    append_quoted(name);
    text_ += layout_ == Layout::Pretty ? ": " : ":";
    after_key_ = true;
}

void Writer::string(std::string_view text) {
    begin_value();
    if (!is_valid_utf8(text)) wrote_invalid_utf8_ = true;
    append_quoted(text);
}

void Writer::number(float value) {
    begin_value();
    if (std::isfinite(value)) {
        text_ += format_float(value);
    } else {
        wrote_non_finite_ = true;
        text_ += "null";
    }
}

void Writer::integer(int64_t value) {
    begin_value();
    // 24 bytes hold any int64_t: the longest, -9223372036854775808, is 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, result.ptr);
}

void Writer::boolean(bool value) {
    begin_value();
    text_ += value ? "true" : "false";
}

void Writer::null() {
    begin_value();
    text_ += "null";
}

void Writer::begin_value() {
    // A member's value follows its key on the same line.
    if (after_key_)
        after_key_ = false;
    else
        separate();
}

void Writer::separate() {
    if (depth_ > 0) {
        if (!first_) text_ += ',';
        new_line();
    }
    first_ = false;
}

void Writer::new_line() {
    if (layout_ != Layout::Pretty) return;
    text_ += '\n';
    text_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void Writer::open(char bracket) {
    begin_value();
    text_ += bracket;
    ++depth_;
    first_ = true;
}

void Writer::close(char bracket) {
    // Depth drops before the newline so the closing bracket lines up with the line that opened it:
    // an object closed from depth 1 gets its bracket after a newline and 0 spaces.
    --depth_;
    if (!first_) new_line(); // an empty container stays on one line
    text_ += bracket;
    first_ = false;
}

void Writer::append_quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    text_ += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            text_ += "\\\"";
            break;
        case '\\':
            text_ += "\\\\";
            break;
        case '\b':
            text_ += "\\b";
            break;
        case '\f':
            text_ += "\\f";
            break;
        case '\n':
            text_ += "\\n";
            break;
        case '\r':
            text_ += "\\r";
            break;
        case '\t':
            text_ += "\\t";
            break;
        default:
            if (byte < 0x20) {
                text_ += "\\u00";
                text_ += hex[byte >> 4];
                text_ += hex[byte & 0xf];
            } else {
                text_ += c;
            }
        }
    }
    text_ += '"';
}

} // namespace fw::json
