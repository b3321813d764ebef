/*
 * Implements FolderWalk twice, once over the Windows find API and once over POSIX opendir/readdir,
 * chosen at compile time. The constructor opens the folder and drops native_ when that fails, so
 * next() goes straight to End. next() skips "." and "..", reports a failed read as Failed while
 * leaving the folder open, and resets native_ at the true end so every later call returns End
 * again.
 */
#include "presets/folder_walk.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

namespace quorvin::presets {

namespace {

template <class Char>
bool is_dot_or_dot_dot(const Char* name) {
    // name[2] is read only when name[1] is '.', so a one-character name is never read past its
    // terminator.
    return name[0] == Char('.') &&
           (name[1] == Char('\0') || (name[1] == Char('.') && name[2] == Char('\0')));
}

} // namespace

#ifdef _WIN32

struct FolderWalk::Native {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool first_pending = true; // the search's first entry comes with its opening
    ~Native() {
        if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
};

FolderWalk::FolderWalk(const std::filesystem::path& folder)
    : folder_(folder), native_(std::make_unique<Native>()) {
    const std::wstring pattern = (folder / L"*").wstring();
    native_->handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &native_->data,
                                       FindExSearchNameMatch, nullptr, 0);
    if (native_->handle == INVALID_HANDLE_VALUE) native_.reset();
}

FolderStep FolderWalk::next() {
    while (native_ != nullptr) {
        // FindFirstFileExW already filled data with the first match, so the first call uses it
        // instead of asking FindNextFileW.
        if (native_->first_pending) {
            native_->first_pending = false;
        } else if (!FindNextFileW(native_->handle, &native_->data)) {
            // Only ERROR_NO_MORE_FILES marks the end; any other error comes back as Failed with
            // the search still open, so the caller may step again.
            if (GetLastError() != ERROR_NO_MORE_FILES) return {FolderStep::Kind::Failed, {}};
            native_.reset();
            break;
        }
        if (!is_dot_or_dot_dot(native_->data.cFileName))
            return {FolderStep::Kind::Entry, folder_ / native_->data.cFileName};
    }
    return {FolderStep::Kind::End, {}};
}

#else

struct FolderWalk::Native {
    DIR* stream = nullptr;
    ~Native() {
        if (stream != nullptr) closedir(stream);
    }
};

FolderWalk::FolderWalk(const std::filesystem::path& folder)
    : folder_(folder), native_(std::make_unique<Native>()) {
    native_->stream = opendir(folder.c_str());
    if (native_->stream == nullptr) native_.reset();
}

FolderStep FolderWalk::next() {
    while (native_ != nullptr) {
        // readdir tells a failure from the end only through errno.
        errno = 0;
        const dirent* entry = readdir(native_->stream);
        if (entry == nullptr) {
            if (errno != 0) return {FolderStep::Kind::Failed, {}};
            // Resetting closes the stream through ~Native, so later calls return End without
            // touching a closed stream.
            native_.reset();
            break;
        }
        if (!is_dot_or_dot_dot(entry->d_name))
            return {FolderStep::Kind::Entry, folder_ / entry->d_name};
    }
    return {FolderStep::Kind::End, {}};
}

#endif

// Defined here, where Native is a complete type, because the unique_ptr must see it to delete it.
FolderWalk::~FolderWalk() = default;

} // namespace quorvin::presets
