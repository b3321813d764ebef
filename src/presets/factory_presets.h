#pragma once

#include "presets/preset.h"

#include <array>
#include <cstddef>

namespace quorvin::presets {

inline constexpr std::size_t FACTORY_PRESET_COUNT = 54;

// The built-in presets in browser order; the matcher returns the first row that fits, so the
// order is part of the behaviour.
extern const std::array<Preset, FACTORY_PRESET_COUNT> FACTORY_PRESETS;

} // namespace quorvin::presets
