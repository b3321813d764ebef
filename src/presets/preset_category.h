#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvin::presets {

// The browser's grouping of presets. Codes 0 to 4 hold the factory rows; `User` marks a
// `Preset` built from a user preset.
enum class PresetCategory : uint8_t { StartingPoints, Transform, Play, Pulse, Drift, User };

inline constexpr int PRESET_CATEGORY_COUNT = 6;

constexpr std::string_view display_name(PresetCategory category) {
    switch (category) {
    case PresetCategory::StartingPoints:
        return "Starting Points";
    case PresetCategory::Transform:
        return "Transform";
    case PresetCategory::Play:
        return "Play";
    case PresetCategory::Pulse:
        return "Pulse";
    case PresetCategory::Drift:
        return "Drift";
    case PresetCategory::User:
        return "User";
    }
    return "User";
}

constexpr uint8_t to_code(PresetCategory category) {
    return static_cast<uint8_t>(category);
}

constexpr std::optional<PresetCategory> category_from_code(uint8_t code) {
    if (code >= PRESET_CATEGORY_COUNT) return std::nullopt;
    return static_cast<PresetCategory>(code);
}

} // namespace quorvin::presets
