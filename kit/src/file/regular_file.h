#pragma once

// A plain file opened for reading. Anything else under the name (a pipe, a device, a folder) is
// turned away before a byte is read, and the type is taken from the opened file itself: a check
// of the path followed by an opening leaves a gap in which a pipe put in the file's place blocks
// the opening, and the caller's thread with it. The opening itself never waits.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace pellmor::file {

// Errors of this module beside the system's own.
enum class FileError {
    NotRegularFile = 1, // "not a regular file"
};
const std::error_category& file_category();
std::error_code make_error_code(FileError error);

class RegularFile {
public:
    // Opens `path` for reading. On failure `open_error()` holds the system's error,
    // `std::errc::is_a_directory` for a folder or `FileError::NotRegularFile` for anything else
    // that is not a plain file.
    explicit RegularFile(const std::filesystem::path& path);
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool is_open() const { return handle_ != NO_HANDLE; }
    std::error_code open_error() const { return open_error_; }

    // The size in bytes when the file was opened.
    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes at the current position and returns how many were read: fewer
    // only at the end of the file, or on an error, which `error` then holds.
    std::size_t read(void* buffer, std::size_t count, std::error_code& error);

    // Moves the position to `offset` bytes from the start; false with `error` set on failure.
    bool seek(std::uint64_t offset, std::error_code& error);

private:
    // A POSIX file descriptor or a Windows HANDLE; -1 is "none" for both.
    static constexpr std::intptr_t NO_HANDLE = -1;

    void close();
    bool check_open(std::error_code& error) const;
    bool check_seek(std::uint64_t offset, std::error_code& error) const;

    std::intptr_t handle_ = NO_HANDLE;
    std::uint64_t size_ = 0;
    std::error_code open_error_;
};

} // namespace pellmor::file

template <>
struct std::is_error_code_enum<pellmor::file::FileError> : std::true_type {};
