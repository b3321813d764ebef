#pragma once

// Replacing the whole content of a file so that a failed write never leaves it half written.

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvin::presets {

// Creates a new file for writing, as fopen(path, "wb") does; null with the error number set
// when it cannot. Tests pass their own to make a folder refuse new files, which no folder does
// to a user with root rights.
using CreateNewFile = std::FILE* (*)(const std::filesystem::path& path, int& error);
std::FILE* create_new_file(const std::filesystem::path& path, int& error);

// Makes `text` the whole content of the file `target` names, creating it when it is missing.
// A symbolic link is followed to the file it names, and stays a link. An existing file keeps its
// permissions.
//
// The text goes to a new file beside that file and replaces it only once complete, so a failed
// write leaves the old file as it was and nothing else behind. A folder that refuses new files
// may still hold a file the user may write: that file is then rewritten in place, and its old
// content is put back when the rewrite fails.
std::error_code replace_file_content(const std::filesystem::path& target, std::string_view text,
                                     CreateNewFile create = create_new_file);

} // namespace quorvin::presets
