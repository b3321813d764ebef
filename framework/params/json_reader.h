#pragma once

// A small pull reader for JSON text. It exists because the host state must read the same
// whatever the process locale (a general-purpose library that parses numbers through the C
// library can misread "0.25" under a locale with a multi-byte decimal separator) and because
// hostile input must not exhaust the stack: skipping nested values keeps its nesting on the
// heap, and nothing here recurses.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // The next significant character after white space, or '\0' at the end.
    char peek();
    // Consumes `c` (after white space) when it is next.
    bool consume(char c);
    bool at_end();

    // Each read below fails (returns false) on malformed input and then leaves the position
    // undefined; callers give up on the whole text.

    // A string with its escapes decoded to UTF-8; raw bytes must be valid UTF-8.
    bool read_string(std::string& out);
    // A number's text, checked against the JSON grammar. `is_integer` when it has neither a
    // fraction nor an exponent.
    bool read_number(std::string_view& token, bool& is_integer);
    // true, false or null, whichever is next, as written.
    bool read_literal(std::string_view& literal);
    // Any one value, however deeply nested.
    bool skip_value();

private:
    void skip_white_space();
    bool read_hex4(unsigned& code);

    std::string_view text_;
    std::size_t position_ = 0;
    std::vector<char> open_; // closing brackets of the containers being skipped
};

} // namespace fw
