#pragma once

#include "presets/folder_walk.h"
#include "presets/preset.h"
#include "presets/preset_error.h"
#include "text/unicode_lower_case.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::presets {

inline constexpr std::string_view PRESET_FOLDER = "Presets";
inline constexpr std::string_view PRESET_EXTENSION = "quorvin";

// A user preset found in the preset folder.
struct UserPresetEntry {
    std::string name; // the file name's stem, shown in the browser
    std::filesystem::path path;

    friend bool operator==(const UserPresetEntry&, const UserPresetEntry&) = default;
};

// Whether preset file names follow Windows' rules on this platform (see `preset_file_name`).
#ifdef _WIN32
inline constexpr bool WINDOWS_FILE_NAMES = true;
#else
inline constexpr bool WINDOWS_FILE_NAMES = false;
#endif

// The preset folder below an application-data folder.
std::filesystem::path preset_dir(const std::filesystem::path& app_data_dir);

// `text` without the Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

// The file name for a preset name: the nine characters " * / : < > ? \ | become "_", white
// space is trimmed from both ends and ".quorvin" is appended. Fails with `Io` when nothing is
// left after trimming, when what is left is "." or "..", when the name holds a NUL (which would
// cut the path short) and, where `windows_names` holds, when the stem is a reserved device name
// such as CON or LPT1.
PresetResult<std::string> preset_file_name(std::string_view name, bool windows_names);

// Whether Windows reserves `stem` for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9), in any
// case and with or without an extension.
bool is_reserved_device_name(std::string_view stem);

// Writes `preset` to "<app data>/Presets/<file name>" and returns the path. A failed save never
// damages an existing preset of that name, a preset that is a symbolic link stays one and an
// existing preset keeps its permissions (see `replace_file_content`). Fails with
// `NoPresetDirectory`, `Io` or `Json`.
PresetResult<std::filesystem::path> save_user_preset(const UserPreset& preset);

// The same below an explicit application-data folder; nothing means the platform has none.
PresetResult<std::filesystem::path>
save_user_preset(const UserPreset& preset,
                 const std::optional<std::filesystem::path>& app_data_dir);

// Files larger than this are refused without being read.
inline constexpr std::uintmax_t MAX_PRESET_FILE_BYTES = 1024 * 1024;

// Reads a preset file. Fails with `Io` (unreadable, not a plain file, too large, not UTF-8) or
// `Json`. Never waits on a pipe or a device found under the name.
PresetResult<UserPreset> load_user_preset(const std::filesystem::path& path);

// The ".quorvin" entries of the preset folder, sorted by their Unicode lower-case names (a
// stable sort, so names equal but for case keep the folder's order). Never fails: a missing or
// unreadable folder gives an empty list.
std::vector<UserPresetEntry> list_user_presets();
std::vector<UserPresetEntry>
list_user_presets(const std::optional<std::filesystem::path>& app_data_dir);

// The listing over the steps of any folder walk, sorted as above. A step that fails is
// skipped; after this many failed steps in a row the walk is taken to be stuck and ends.
inline constexpr int MAX_FAILED_STEPS_IN_A_ROW = 64;
std::vector<UserPresetEntry> list_user_presets_from(const std::function<FolderStep()>& next_step);

// Orders entries by display name as the list does: Unicode lower-case forms compared byte by
// byte in UTF-8, a stable sort.
void sort_by_display_name(std::vector<UserPresetEntry>& entries);

// The Unicode full lower-case mapping of UTF-8 text, the sort key of the list.
using pellmor::text::unicode_lower_case;

} // namespace quorvin::presets
