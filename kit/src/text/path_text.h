#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pellmor::text {

// A path (or one of its components) as UTF-8 text, or nothing when the file system's name is not
// valid text (ill-formed UTF-8 on POSIX, an unpaired surrogate on Windows).
std::optional<std::string> path_text_if_valid(const std::filesystem::path& path);

// A path as UTF-8 text for messages and names: what cannot be represented becomes U+FFFD.
std::string path_text_lossy(const std::filesystem::path& path);

} // namespace pellmor::text
