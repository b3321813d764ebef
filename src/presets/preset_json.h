#pragma once

#include "presets/preset.h"
#include "presets/preset_error.h"

#include <string>
#include <string_view>

namespace quorvin::presets {

// The text of a user preset file: two-space pretty printing, keys in record order, 147 lines
// and no line break after the closing brace. Fails with `Json` for a text that is not UTF-8 or
// a number that JSON cannot hold (infinity, NaN), which would make an unreadable file.
PresetResult<std::string> user_preset_to_json(const UserPreset& preset);

// Reads a user preset from its file text. Records may be objects with keys in any order
// (unknown keys skipped) or arrays in key order; every key is required, a repeated key is an
// error and only white space may follow the value. Fails with `Json`.
PresetResult<UserPreset> user_preset_from_json(std::string_view text);

} // namespace quorvin::presets
