#pragma once

#include <cstdint>
#include <string_view>

namespace fw::gui {

/// A key into a GUI context's memory. Made from text once (FNV-1a, usable at
/// compile time); `with` derives a key for something that belongs to another
/// (a widget's animation value, a parameter's drag trail).
struct Id {
    uint32_t value = 0;

    static constexpr Id of(std::string_view text) { return Id{}.with(text); }

    constexpr Id with(std::string_view text) const {
        uint32_t h = value == 0 ? 2166136261u : value;
        h = (h ^ 0x2Fu) * 16777619u; // separator, so ("ab","c") and ("a","bc") differ
        for (char c : text)
            h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        return Id{h == 0 ? 1u : h};
    }

    friend constexpr bool operator==(Id, Id) = default;
};

} // namespace fw::gui
