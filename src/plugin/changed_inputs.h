#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace quorvin {

// The inputs something was last worked out from, so that it is worked out again only when one
// of them moves. Compared bit for bit: -0 and 0 differ, a NaN equals only its own bits, and
// the result is exactly what working it out every time would give. Nothing is seen at first.
template <std::size_t N>
class ChangedInputs {
public:
    // Whether `values` differ from the inputs seen last, which they then become.
    bool changed(const std::array<float, N>& values) {
        std::array<uint32_t, N> bits;
        for (std::size_t i = 0; i < N; ++i)
            bits[i] = std::bit_cast<uint32_t>(values[i]);
        if (seen_ && bits == bits_) return false;
        bits_ = bits;
        seen_ = true;
        return true;
    }

    // The next check reports a change whatever it is given.
    void forget() { seen_ = false; }

private:
    std::array<uint32_t, N> bits_{};
    bool seen_ = false;
};

} // namespace quorvin
