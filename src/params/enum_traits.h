#pragma once

// Generic operations shared by every parameter enumeration. Each enumeration specialises
// `EnumInfo` with its type name and two index-ordered tables: the display names (the
// parameter's value texts) and the file names (the variant names in preset files).

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvin::params {

template <class E>
struct EnumInfo; // specialised next to each enumeration

template <class E>
concept ParamEnum = std::is_enum_v<E> && requires {
    { EnumInfo<E>::type_name } -> std::convertible_to<std::string_view>;
    EnumInfo<E>::display_names.size();
    EnumInfo<E>::file_names.size();
};

template <ParamEnum E>
constexpr int32_t enum_count() {
    static_assert(EnumInfo<E>::display_names.size() == EnumInfo<E>::file_names.size());
    return static_cast<int32_t>(EnumInfo<E>::display_names.size());
}

// Index-ordered display names; this is the table an enumerated parameter is given.
template <ParamEnum E>
constexpr std::span<const std::string_view> display_names() {
    return EnumInfo<E>::display_names;
}

template <ParamEnum E>
constexpr std::span<const std::string_view> file_names() {
    return EnumInfo<E>::file_names;
}

template <ParamEnum E>
constexpr int32_t to_index(E variant) {
    return static_cast<int32_t>(variant);
}

// Any index outside 0..count-1 (a host state may hold one) reads as the first variant, so
// callers can never step outside the tables.
template <ParamEnum E>
constexpr E from_index(int64_t index) {
    if (index < 0 || index >= enum_count<E>()) return static_cast<E>(0);
    return static_cast<E>(index);
}

template <ParamEnum E>
constexpr std::string_view display_name(E variant) {
    return EnumInfo<E>::display_names[static_cast<std::size_t>(
        to_index(from_index<E>(to_index(variant))))];
}

template <ParamEnum E>
constexpr std::string_view file_name(E variant) {
    return EnumInfo<E>::file_names[static_cast<std::size_t>(
        to_index(from_index<E>(to_index(variant))))];
}

// Byte-for-byte match against the preset-file names; each enumeration reads only its own.
template <ParamEnum E>
constexpr std::optional<E> from_file_name(std::string_view name) {
    for (int32_t i = 0; i < enum_count<E>(); ++i)
        if (EnumInfo<E>::file_names[static_cast<std::size_t>(i)] == name) return static_cast<E>(i);
    return std::nullopt;
}

// Exact match against the display names (host text is trimmed by the caller).
template <ParamEnum E>
constexpr std::optional<E> from_display_name(std::string_view name) {
    for (int32_t i = 0; i < enum_count<E>(); ++i)
        if (EnumInfo<E>::display_names[static_cast<std::size_t>(i)] == name)
            return static_cast<E>(i);
    return std::nullopt;
}

// The preset reader's error for a name that is no variant of E, without the position the
// JSON reader appends: "unknown variant `X`, expected one of `A`, `B`, `C`".
template <ParamEnum E>
std::string unknown_variant_message(std::string_view text) {
    std::string message = "unknown variant `";
    message += text;
    message += "`, expected one of ";
    for (int32_t i = 0; i < enum_count<E>(); ++i) {
        if (i > 0) message += ", ";
        message += '`';
        message += EnumInfo<E>::file_names[static_cast<std::size_t>(i)];
        message += '`';
    }
    return message;
}

// "enum NoteDivision" and so on: how a reader names the whole enumeration in type errors.
template <ParamEnum E>
std::string enum_expectation() {
    return std::string("enum ") + std::string(EnumInfo<E>::type_name);
}

} // namespace quorvin::params
