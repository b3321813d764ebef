#pragma once

// A line of text built in place: the rows the pages format anew every frame
// stay off the heap, so a frame at rest allocates nothing.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace quorvin::editor {

template <std::size_t Capacity>
class FixedText {
public:
    std::string_view view() const { return {data_, size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    char& operator[](std::size_t i) { return data_[i]; }

    /// What does not fit is cut off.
    FixedText& append(std::string_view text) {
        const std::size_t n = std::min(text.size(), Capacity - size_);
        std::copy_n(text.data(), n, data_ + size_);
        size_ += n;
        return *this;
    }
    FixedText& repeat(std::string_view text, int count) {
        for (int i = 0; i < count; ++i)
            append(text);
        return *this;
    }
    /// A whole number, right-aligned in at least `width` characters.
    FixedText& append_int(long long value, int width = 0) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const int length = static_cast<int>(end - digits);
        for (int i = length; i < width; ++i)
            append(" ");
        return append({digits, static_cast<std::size_t>(end - digits)});
    }
    /// `value` with `decimals` decimals, rounded to nearest with exact halves to even.
    FixedText& append_fixed(double value, int decimals) {
        char digits[400];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals)
                .ptr;
        return append({digits, static_cast<std::size_t>(end - digits)});
    }

private:
    char data_[Capacity];
    std::size_t size_ = 0;
};

/// Enough for every row the pages draw (42 box-drawing characters are 126 bytes).
using TextLine = FixedText<256>;

} // namespace quorvin::editor
