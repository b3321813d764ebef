/*
 * Checks how the data directory is found: xdg_data_home takes an absolute XDG_DATA_HOME, else HOME
 * plus .local/share, else nothing. app_data_dir_below adds the vendor and product folders, and
 * outside Windows get_app_data_dir is read under a temporary XDG_DATA_HOME.
 */
#include "app_dirs/app_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using quorvin::app_dirs::app_data_dir_below;
using quorvin::app_dirs::get_app_data_dir;
using quorvin::app_dirs::xdg_data_home;

TEST(XdgDataHome, FollowsTheFreedesktopRule) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<fs::path> expected;
    };
    // Only an absolute XDG value or a non-empty HOME gives a path. An empty or relative XDG value
    // falls through to HOME, and with no usable HOME the result is nullopt.
    const Case cases[] = {
        {"/data/xdg", "/home/ann", fs::path("/data/xdg")},
        {nullptr, "/home/ann", fs::path("/home/ann/.local/share")},
        {"", "/home/ann", fs::path("/home/ann/.local/share")},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"relative/data", "/home/ann", fs::path("/home/ann/.local/share")},
        {"/data/xdg", nullptr, fs::path("/data/xdg")},
        {nullptr, nullptr, std::nullopt},
        {"", "", std::nullopt},
        {"relative", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "<unset>") + " | " +
                     (c.home ? c.home : "<unset>"));
        EXPECT_EQ(xdg_data_home(c.xdg, c.home), c.expected);
    }
}

TEST(AppDataDir, AddsVendorAndProductFolders) {
    EXPECT_EQ(app_data_dir_below("/data"), fs::path("/data/Corvalent & Quill/Quorvin"));
}

#ifndef _WIN32
// Restores an environment variable when the test ends, so no other test sees the change.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string first, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppDataDir, ReadsXdgDataHomeAndCreatesNothing) {
    const fs::path base = fs::temp_directory_path() / "quorvin-app-dirs-test";
    // Leftovers from an earlier run are removed, so the exists check below proves that the lookup
    // created no directory.
    fs::remove_all(base);
    ScopedEnv xdg("XDG_DATA_HOME", base.c_str());
    EXPECT_EQ(get_app_data_dir(), base / "Corvalent & Quill" / "Quorvin");
    EXPECT_FALSE(fs::exists(base));
}
#endif

} // namespace
