/*
 * Opens C streams from filesystem paths and owns them, reporting an error number when an opening
 * or a closing fails.
 */
#include "presets/open_file.h"

#include <cerrno>
#include <string>

namespace quorvin::presets {

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode, int& error) {
    // Clearing errno means a failure that sets no errno is reported as EIO, not a stale value.
    errno = 0;
#ifdef _WIN32
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    std::FILE* handle = _wfopen(path.c_str(), wide_mode.c_str());
#else
    std::FILE* handle = std::fopen(path.c_str(), mode);
#endif
    error = handle == nullptr ? (errno != 0 ? errno : EIO) : 0;
    return handle;
}

OpenFile::OpenFile(const std::filesystem::path& path, const char* mode) {
    handle_ = open_c_file(path, mode, open_error_);
}

// A null handle never carries error 0.
OpenFile::OpenFile(std::FILE* handle, int open_error)
    : handle_(handle), open_error_(handle == nullptr ? (open_error != 0 ? open_error : EIO) : 0) {}

OpenFile::~OpenFile() {
    if (handle_ != nullptr) std::fclose(handle_);
}

int OpenFile::close() {
    std::FILE* handle = handle_;
    // Clearing the handle before fclose keeps the destructor from closing it again, even when
    // fclose fails.
    handle_ = nullptr;
    if (handle == nullptr) return 0;
    errno = 0;
    if (std::fclose(handle) != 0) return errno != 0 ? errno : EIO;
    return 0;
}

} // namespace quorvin::presets
