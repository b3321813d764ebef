#pragma once

// A C stream that closes itself, opened from a path that may hold any Unicode name (through the
// wide API on Windows, where a narrow path would go through the ANSI code page).

#include <cstdio>
#include <filesystem>

namespace quorvin::presets {

class OpenFile {
public:
    // `mode` as for fopen ("rb", "wb", "r+b").
    OpenFile(const std::filesystem::path& path, const char* mode);
    // Takes over a stream opened elsewhere; null with the error number of the failed opening.
    OpenFile(std::FILE* handle, int open_error);
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    std::FILE* get() const { return handle_; }
    // The error number of a failed opening, else 0.
    int open_error() const { return open_error_; }

    // Closes now so that a failure to flush is seen; 0 or the error number.
    int close();

private:
    std::FILE* handle_ = nullptr;
    int open_error_ = 0;
};

// Opens `path` as fopen does and reports the error number of a failure (never 0 then).
std::FILE* open_c_file(const std::filesystem::path& path, const char* mode, int& error);

} // namespace quorvin::presets
