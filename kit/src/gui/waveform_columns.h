#pragma once

// The column reduction of the waveform view, apart from the painting so that
// its counts can be checked without a GUI context.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

namespace pellmor::gui {

// Reduces `values` over the columns of an inner rectangle `width` points wide:
// column x = 0 to ⌊width⌋ - 1 covers the values from ⌊x A⌋ up to, not
// including, min(⌊(x + 1) A⌋, count), with A = count / width. `visit(x, lo,
// hi)` gets the least and greatest value of every column that holds at least
// one that is not NaN (NaN is passed over). Narrower than a point: no columns.
template <class Visit>
void for_each_column(std::span<const float> values, float width, Visit&& visit) {
    if (!(width >= 1.0f)) return;
    const std::size_t n = values.size();
    const float per_column = static_cast<float>(n) / width;
    const auto columns = static_cast<std::size_t>(std::floor(width));
    const auto index = [&](std::size_t x) {
        return std::min(static_cast<std::size_t>(std::floor(static_cast<float>(x) * per_column)),
                        n);
    };
    for (std::size_t x = 0; x < columns; ++x) {
        float lo = std::numeric_limits<float>::max();
        float hi = std::numeric_limits<float>::lowest();
        for (std::size_t i = index(x), end = index(x + 1); i < end; ++i) {
            if (std::isnan(values[i])) continue;
            lo = std::min(lo, values[i]);
            hi = std::max(hi, values[i]);
        }
        if (lo <= hi) visit(x, lo, hi);
    }
}

} // namespace pellmor::gui
