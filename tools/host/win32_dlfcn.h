#pragma once

// dlopen, dlsym, dlclose and dlerror for the harness's module loaders on Windows, so they keep
// one code path for both systems. Paths are taken as UTF-8 and handed to Windows as UTF-16, so
// plug-ins in folders outside the ANSI code page load as well.

#ifndef _WIN32
#error "win32_dlfcn.h is for Windows builds only; use <dlfcn.h> elsewhere"
#endif

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

inline constexpr int RTLD_LAZY = 0x1;
inline constexpr int RTLD_NOW = 0x2;
inline constexpr int RTLD_LOCAL = 0x0;
inline constexpr int RTLD_GLOBAL = 0x100;

namespace quorvin::host::win32 {

// The message of the last failed call on this thread, handed out once as dlerror() does.
inline std::string& last_error() {
    thread_local std::string text;
    return text;
}

inline void remember_error(const char* what) {
    const DWORD code = GetLastError();
    last_error() =
        std::string(what) + ": " + std::system_category().message(static_cast<int>(code));
}

} // namespace quorvin::host::win32

inline void* dlopen(const char* path, int /*flags*/) {
    if (path == nullptr) return GetModuleHandleW(nullptr);
    std::error_code ec;
    const std::string utf8(path);
    std::filesystem::path file(std::u8string(utf8.begin(), utf8.end()));
    // The altered search order resolves a plug-in's own dependencies from its folder, as hosts
    // do; it needs an absolute path with backslashes.
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) absolute = file;
    absolute.make_preferred();
    HMODULE module = LoadLibraryExW(absolute.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) quorvin::host::win32::remember_error(path);
    return reinterpret_cast<void*>(module);
}

inline void* dlsym(void* handle, const char* name) {
    FARPROC symbol = GetProcAddress(static_cast<HMODULE>(handle), name);
    if (symbol == nullptr) quorvin::host::win32::remember_error(name);
    return reinterpret_cast<void*>(symbol);
}

inline int dlclose(void* handle) {
    if (FreeLibrary(static_cast<HMODULE>(handle))) return 0;
    quorvin::host::win32::remember_error("FreeLibrary");
    return -1;
}

// Null when nothing failed since the last call, like its POSIX namesake.
inline char* dlerror() {
    thread_local std::string handed_out;
    std::string& pending = quorvin::host::win32::last_error();
    if (pending.empty()) return nullptr;
    handed_out = std::move(pending);
    pending.clear();
    return handed_out.data();
}
