#pragma once

// Writes JSON text value by value, in either of two layouts: compact for texts only programs
// read (host state), pretty for files people may open. Numbers are written by std::to_chars
// alone, so the text is the same under every process locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace fw::json {

enum class Layout {
    Compact, // no white space at all
    Pretty,  // a line per member or element, two spaces a level, "key": value, no final newline
};

class Writer {
public:
    explicit Writer(Layout layout = Layout::Compact) : layout_(layout) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // Names the object member whose value is written next.
    void key(std::string_view name);

    // Escapes the quote, the backslash and control characters; other bytes pass through.
    void string(std::string_view text);
    // The shortest text that reads back as the same float (see format_float); null when the
    // value is not finite.
    void number(float value);
    void integer(int64_t value);
    void boolean(bool value);
    void null();

    // What JSON cannot hold faithfully was written anyway (as null, or as the bytes given) so
    // that the text stays well-formed; a caller that must not lose it refuses the text.
    bool wrote_non_finite() const { return wrote_non_finite_; }
    bool wrote_invalid_utf8() const { return wrote_invalid_utf8_; }

    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

private:
    void begin_value();
    void separate();
    void new_line();
    void open(char bracket);
    void close(char bracket);
    void append_quoted(std::string_view text);

    Layout layout_;
    std::string text_;
    int depth_ = 0;
    bool first_ = true;      // nothing written yet in the innermost container
    bool after_key_ = false; // a key waits for its value
    bool wrote_non_finite_ = false;
    bool wrote_invalid_utf8_ = false;
};

} // namespace fw::json
