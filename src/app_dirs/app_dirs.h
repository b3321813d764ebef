#pragma once

#include <filesystem>
#include <optional>

namespace quorvin::app_dirs {

// The vendor and product folders below the per-user data folder.
inline constexpr const char* VENDOR_FOLDER = "Corvalent & Quill";
inline constexpr const char* PRODUCT_FOLDER = "Quorvin";

// The per-user application-data folder of the plug-in ("<roaming data>/Corvalent & Quill/Quorvin"),
// or nothing when the platform has no per-user data folder. Creates nothing.
std::optional<std::filesystem::path> get_app_data_dir();

// Joins the vendor and product folders to a per-user data folder.
std::filesystem::path app_data_dir_below(const std::filesystem::path& user_data_dir);

// The freedesktop rule for the per-user data folder: an absolute XDG_DATA_HOME, else
// "<home>/.local/share"; nothing when neither is usable. Kept apart from the environment
// lookup so it can be checked without touching the real home.
std::optional<std::filesystem::path> xdg_data_home(const char* xdg_data_home_env, const char* home);

} // namespace quorvin::app_dirs
