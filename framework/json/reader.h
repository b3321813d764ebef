#pragma once

// A pull reader for JSON text: callers walk objects and arrays themselves and read values
// straight into their records, so a hostile text costs no more memory than its own size.
//
// Nothing here recurses: skipping a value keeps its nesting on the heap, so any depth is safe
// and a depth limit is only a policy. Numbers are read with std::from_chars, never through the
// C library, so a locale with a multi-byte decimal separator cannot misread "0.25". Raw bytes
// inside strings must be valid UTF-8.
//
// The first error sticks: every read after it fails, and `error()` holds its message with the
// line and column where it was found.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw::json {

// What the next value is, judged by its first character; None at the end of the text, where
// no value can start, or after an error.
enum class Type { Object, Array, String, Number, Bool, Null, None };

struct ReaderOptions {
    // Containers nested deeper than this fail with "recursion limit exceeded".
    std::size_t max_depth = std::numeric_limits<std::size_t>::max();
};

class Reader {
public:
    explicit Reader(std::string_view text, ReaderOptions options = {})
        : text_(text), max_depth_(options.max_depth) {}

    bool failed() const { return error_.has_value(); }
    // "<message> at line L column C"; empty while nothing has failed.
    const std::string& error() const;

    // Fails with `message` at the current position; always returns false.
    bool fail(std::string_view message);
    // Fails naming what was found where `expected` was wanted: "invalid type: integer `1`,
    // expected a boolean". Always returns false.
    bool fail_invalid_type(std::string_view expected);

    Type peek_type();

    // Each read fails on malformed input or on a value of another type.
    bool read_string(std::string& out);
    // A number's text, checked against the JSON grammar; `is_integer` when it has neither a
    // fraction nor an exponent.
    bool read_number(std::string_view& token, bool& is_integer);
    // The nearest float; values too small for a float become zero, values beyond its range
    // fail with "number out of range".
    bool read_float(float& out);
    // An integer without fraction or exponent that fits in 32 bits.
    bool read_int32(int32_t& out);
    bool read_bool(bool& out);
    bool read_null();
    // One of `names`, written as a string or as an object {"Name": null}.
    bool read_variant(std::span<const std::string_view> names, std::size_t& index);
    // Any one value, checking its syntax.
    bool skip_value();

    // Object members: begin_object consumes "{"; next_key yields each key (false at "}" or on
    // an error, see failed()); the caller then reads or skips the value.
    bool begin_object();
    bool next_key(std::string& key);

    // Array elements: begin_array consumes "["; next_element is true while another element
    // follows (false at "]" or on an error).
    bool begin_array();
    bool next_element();
    // After the last expected element: the array must close here.
    bool end_array();

    // Only white space may follow the one value of the text.
    bool finish();

private:
    struct Container;
    static const Container object;
    static const Container array;

    bool open_container(const Container& container);
    void close_container();
    // Moves to the next member or element: true when one follows, false at the closing
    // bracket (consumed) or on an error.
    bool next_in(const Container& container);

    void skip_white_space();
    bool at_end() const { return position_ >= text_.size(); }
    char current() const { return text_[position_]; }
    // Ready to read a value: no error so far and something left after white space.
    bool value_ahead();
    bool fail_at_current(std::string_view message);
    bool enter();
    void leave() { --depth_; }
    bool consume_literal(std::string_view literal);
    bool scan_number(std::string_view& token, bool& is_integer);
    // A number where `expected` is wanted; anything else fails naming what was found.
    bool read_number_as(std::string_view expected, std::string_view& token, bool& is_integer);
    bool parse_string_body(std::string& out);
    bool parse_hex4(char32_t& out);
    // Skips a string, literal or number, or opens an object or array.
    bool skip_scalar_or_open(bool& opened_object, bool& opened_array);

    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t max_depth_;
    std::size_t depth_ = 0;
    bool first_in_container_ = false;
    std::optional<std::string> error_;
};

} // namespace fw::json
