#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvin::presets {

// A pull reader for the JSON of preset files. It reads values straight into records, so a
// hostile file costs no more memory than its own size. The first error sticks: every read
// after it fails, and `error()` holds its message with the position where it was found.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    bool failed() const { return error_.has_value(); }
    const std::string& error() const { return *error_; }

    // Fails with `message` at the current position; always returns false.
    bool fail(std::string_view message);

    bool read_float(float& out);
    bool read_int32(int32_t& out);
    bool read_bool(bool& out);
    bool read_string(std::string& out);
    // A variant by its name, as a string or as an object {"Name": null}.
    bool read_variant(std::span<const std::string_view> names, uint8_t& index);
    // Skips any one value, checking its syntax.
    bool skip_value();

    // The shape of the next value: a record may be written as an object or as an array.
    enum class Shape { Object, Array, Other };
    Shape peek_shape();

    // Object members: begin_object consumes "{"; next_key yields each key (false at "}" or on
    // error, see failed()); the caller then reads the value.
    bool begin_object();
    bool next_key(std::string& key);

    // Array elements: begin_array consumes "["; next_element is true while another element
    // follows (false at "]" or on error).
    bool begin_array();
    bool next_element();
    // After the last expected element: the array must close here.
    bool end_array();

    // Names what was found where `expected` was wanted, in the reader's invalid-type form.
    bool fail_invalid_type(std::string_view expected);

    // Only white space may follow the one value of the text.
    bool finish();

private:
    static constexpr int MAX_DEPTH = 128;

    void skip_white_space();
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    bool fail_at_peek(std::string_view message);
    bool enter();
    void leave() { --depth_; }
    bool consume_literal(std::string_view literal);
    bool scan_number(std::string_view& literal, bool& is_integer);
    bool parse_string_body(std::string& out);
    bool parse_hex4(uint32_t& out);
    std::string describe_next();

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;
    bool first_in_container_ = false;
    std::optional<std::string> error_;
};

} // namespace quorvin::presets
