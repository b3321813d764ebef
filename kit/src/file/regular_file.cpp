/*
 * Opens a path for reading and keeps the handle only if the opened file itself is a plain file.
 * Every refusal records its reason in open_error_ and closes the handle, leaving is_open false.
 * Reads loop in pieces until the count, the end of the file or an error, and seeks check the
 * offset against the signed range first. The Windows and POSIX branches share the move operations,
 * the destructor and the checks. Read and seek both go through check_open, so a closed or
 * moved-from file reports bad_file_descriptor.
 */
#include "file/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pellmor::file {

namespace {

// Any value outside FileError's cases reads as "unknown file error".
class FileCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "pellmor.file"; }
    std::string message(int value) const override {
        switch (static_cast<FileError>(value)) {
        case FileError::NotRegularFile:
            return "not a regular file";
        }
        return "unknown file error";
    }
};

} // namespace

// One static object: standard error categories compare by address, so each code made from
// FileError matches every other.
const std::error_category& file_category() {
    static const FileCategory category;
    return category;
}

std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), file_category()};
}

// The source is left without a handle, so its destructor closes nothing; its size and open error
// are copied.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : handle_(std::exchange(other.handle_, NO_HANDLE)), size_(other.size_),
      open_error_(other.open_error_) {}

// Without the self check, close() would shut the file and the exchange would then take back
// NO_HANDLE, losing it.
RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, NO_HANDLE);
        size_ = other.size_;
        open_error_ = other.open_error_;
    }
    return *this;
}

RegularFile::~RegularFile() {
    close();
}

// Clears `error` on success, so an earlier error does not survive a call that passes the check.
bool RegularFile::check_open(std::error_code& error) const {
    error = is_open() ? std::error_code() : std::make_error_code(std::errc::bad_file_descriptor);
    return is_open();
}

bool RegularFile::check_seek(std::uint64_t offset, std::error_code& error) const {
    if (!check_open(error)) return false;
    // Offsets travel as signed 64-bit values to the system.
    if (offset > std::uint64_t(INT64_MAX))
        error = std::make_error_code(std::errc::invalid_argument);
    // For example, 2^63 fails with invalid_argument before any system call.
    return !error;
}

#ifdef _WIN32

namespace {

HANDLE native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// A code of 0 would make an error_code that tests as no error, so a failure would pass as success;
// ERROR_GEN_FAILURE is used instead.
std::error_code last_error() {
    const DWORD code = GetLastError();
    return {code != 0 ? static_cast<int>(code) : ERROR_GEN_FAILURE, std::system_category()};
}

} // namespace

RegularFile::RegularFile(const std::filesystem::path& path) {
    // Backup semantics let a folder open too, so it is told apart from a refused file. Every
    // sharing mode is granted, so a save may replace the file while it is being read.
    const HANDLE handle = CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        open_error_ = last_error();
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);

    // A pipe or a console would block the first read.
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        // FILE_TYPE_UNKNOWN also comes back from a successful call, so only a last error set after
        // the clearing above marks a failed call.
        open_error_ = type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR
                          ? last_error()
                          : make_error_code(FileError::NotRegularFile);
        close();
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        open_error_ = last_error();
        close();
        return;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        open_error_ = std::make_error_code(std::errc::is_a_directory);
        close();
        return;
    }
    // A high word of 1 and a low word of 16 give 4294967312 bytes.
    size_ = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

void RegularFile::close() {
    if (handle_ != NO_HANDLE) CloseHandle(native(std::exchange(handle_, NO_HANDLE)));
}

std::size_t RegularFile::read(void* buffer, std::size_t count, std::error_code& error) {
    if (!check_open(error)) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // ReadFile takes a 32-bit count, so pieces are held to 2^30 bytes; a 3 GiB request takes
        // three reads.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(native(handle_), out + done, piece, &got, nullptr)) {
            error = last_error();
            break;
        }
        // A successful read of 0 bytes is the end of the file; after a short read the loop goes
        // on.
        if (got == 0) break;
        done += got;
    }
    return done;
}

bool RegularFile::seek(std::uint64_t offset, std::error_code& error) {
    if (!check_seek(offset, error)) return false;
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(native(handle_), distance, nullptr, FILE_BEGIN)) {
        error = last_error();
        return false;
    }
    return true;
}

#else

namespace {

std::error_code errno_error() {
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

} // namespace

RegularFile::RegularFile(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer, possibly for ever.
    int fd = -1;
    // An open interrupted by a signal fails with EINTR and is tried again.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        open_error_ = errno_error();
        return;
    }
    handle_ = fd;

    struct stat info {};
    // Each refusal below only sets open_error_; the single close after them releases the
    // descriptor.
    if (::fstat(fd, &info) != 0) {
        open_error_ = errno_error();
    } else if (S_ISDIR(info.st_mode)) {
        open_error_ = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        open_error_ = make_error_code(FileError::NotRegularFile);
    } else {
        // Reads of a plain file wait as any other; the flag was only for the opening.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
            open_error_ = errno_error();
    }
    if (open_error_) {
        close();
        return;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

void RegularFile::close() {
    if (handle_ != NO_HANDLE) ::close(static_cast<int>(std::exchange(handle_, NO_HANDLE)));
}

std::size_t RegularFile::read(void* buffer, std::size_t count, std::error_code& error) {
    if (!check_open(error)) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // An EINTR retries the same piece, since nothing was read.
        const ssize_t got = ::read(static_cast<int>(handle_), out + done,
                                   std::min<std::size_t>(count - done, 1u << 30));
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno_error();
            break;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool RegularFile::seek(std::uint64_t offset, std::error_code& error) {
    if (!check_seek(offset, error)) return false;
    if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) == -1) {
        error = errno_error();
        return false;
    }
    return true;
}

#endif

} // namespace pellmor::file
