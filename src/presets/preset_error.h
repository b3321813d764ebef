#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace quorvin::presets {

// Why a preset file operation failed.
struct PresetError {
    enum class Kind : uint8_t {
        Io,                // the file system refused; `detail` holds its text
        Json,              // not a valid preset file; `detail` holds the reader's text
        NoPresetDirectory, // the platform has no per-user data folder
    };

    Kind kind = Kind::Io;
    std::string detail;

    static PresetError io(std::string detail) { return {Kind::Io, std::move(detail)}; }
    static PresetError json(std::string detail) { return {Kind::Json, std::move(detail)}; }
    static PresetError no_preset_directory() { return {Kind::NoPresetDirectory, {}}; }

    // "IO error: ...", "JSON error: ..." or "Could not find preset directory".
    std::string display_text() const {
        switch (kind) {
        case Kind::Io:
            return "IO error: " + detail;
        case Kind::Json:
            return "JSON error: " + detail;
        case Kind::NoPresetDirectory:
            return "Could not find preset directory";
        }
        return detail;
    }

    friend bool operator==(const PresetError&, const PresetError&) = default;
};

// A value or the error that prevented it.
template <class T>
class PresetResult {
public:
    PresetResult(T value) : state_(std::move(value)) {}
    PresetResult(PresetError error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const PresetError& error() const { return std::get<PresetError>(state_); }

private:
    std::variant<T, PresetError> state_;
};

} // namespace quorvin::presets
