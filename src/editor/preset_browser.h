#pragma once

// The preset selector at the end of the header row and the browser it opens:
// categories with their counts, the presets of the chosen one, and loading.

#include "editor/frame.h"
#include "framework/gui/id.h"
#include "presets/preset_files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::gui {
class Memory;
}
namespace quorvin::presets {
struct PresetValues;
}

namespace quorvin::editor {

/// The user presets as the browser last listed them.
struct UserPresetCache {
    std::vector<presets::UserPresetEntry> presets;
    bool needs_refresh = false; // list the folder again before showing it
};

/// Has the browser list the user presets' folder again when it next shows them.
void mark_for_listing(fw::gui::Memory& memory);

/// The factory categories in display order; the user's own come first as "User".
inline constexpr std::string_view user_category = "User";

/// The application-data folder the user presets live in, looked up once per
/// opening of the window (the lookup asks the platform) and kept in memory.
const std::optional<std::filesystem::path>& app_data_folder(fw::gui::Memory& memory);
inline constexpr fw::gui::Id app_data_folder_key =
    fw::gui::Id::of("user_preset_cache").with("app_data");

/// What the selector button shows: the current preset's name, else the name of
/// the factory preset the parameters match (which becomes the current name),
/// else "Library".
std::string_view displayed_preset_name(std::string& name_buffer,
                                       const params::QuorvinParams& params,
                                       viz::VisualizationData& viz);

/// `text` cut at the end with "…" so that it is at most `max_width` wide in `font`.
std::string_view elide(const Ui& ui, std::string_view text, fw::gui::FontId font, float max_width,
                       std::string& buffer);

/// Makes the applied preset the current one: CLEAR's snapshot becomes its
/// values, its name the current name, the browser closes and the node links
/// are read afresh.
void remember_loaded_preset(Ui& ui, const presets::PresetValues& values, std::string_view name,
                            viz::VisualizationData& viz);

/// After the host loaded a saved state while the window is open, CLEAR goes
/// back to that state: the snapshot is taken again from the parameters.
void refresh_snapshot_after_state_load(fw::gui::Memory& memory, const params::QuorvinParams& params,
                                       const viz::VisualizationData& viz);

} // namespace quorvin::editor
