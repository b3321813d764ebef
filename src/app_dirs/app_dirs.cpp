#include "app_dirs/app_dirs.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
// windows.h first: the shell headers depend on its definitions.
#include <windows.h>

#include <shlobj.h>
#else
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace quorvin::app_dirs {

namespace {

#ifdef _WIN32

std::optional<std::filesystem::path> user_data_dir() {
    PWSTR wide = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &wide);
    std::optional<std::filesystem::path> dir;
    // The path stays UTF-16 all the way, so user names outside the ANSI code page survive.
    if (SUCCEEDED(result) && wide != nullptr && wide[0] != L'\0') dir = std::filesystem::path(wide);
    CoTaskMemFree(wide);
    return dir;
}

#else

// HOME may be unset for daemons and sandboxed hosts; the password database still knows.
std::optional<std::string> home_from_password_database() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return std::nullopt;
    return std::string(found->pw_dir);
}

std::optional<std::filesystem::path> user_data_dir() {
    const char* home = std::getenv("HOME");
    std::optional<std::string> fallback_home;
    if (home == nullptr || home[0] == '\0') {
        fallback_home = home_from_password_database();
        home = fallback_home ? fallback_home->c_str() : nullptr;
    }
    return xdg_data_home(std::getenv("XDG_DATA_HOME"), home);
}

#endif

} // namespace

std::filesystem::path app_data_dir_below(const std::filesystem::path& user_data_dir) {
    return user_data_dir / VENDOR_FOLDER / PRODUCT_FOLDER;
}

std::optional<std::filesystem::path> xdg_data_home(const char* xdg_data_home_env,
                                                   const char* home) {
    // A relative XDG_DATA_HOME is invalid by the freedesktop rules and must be ignored.
    if (xdg_data_home_env != nullptr && xdg_data_home_env[0] != '\0') {
        std::filesystem::path xdg(xdg_data_home_env);
        if (xdg.is_absolute()) return xdg;
    }
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share";
    return std::nullopt;
}

std::optional<std::filesystem::path> get_app_data_dir() {
    auto dir = user_data_dir();
    if (!dir) return std::nullopt;
    return app_data_dir_below(*dir);
}

} // namespace quorvin::app_dirs
