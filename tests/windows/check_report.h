#pragma once

// A tiny report for the console programs run under wine: one "ok - ..." or "not ok - ..." line
// per check, counted by scripts/test-windows.sh. GoogleTest has no mingw build on Debian.

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvin::windows_tests {

class CheckReport {
public:
    // Records one check; `detail` explains a failure.
    bool expect(bool ok, std::string_view what, const std::string& detail = {}) {
        if (ok) {
            std::printf("ok - %.*s\n", static_cast<int>(what.size()), what.data());
        } else {
            ++failed_;
            std::printf("not ok - %.*s%s%s\n", static_cast<int>(what.size()), what.data(),
                        detail.empty() ? "" : ": ", detail.c_str());
        }
        std::fflush(stdout);
        return ok;
    }

    int exit_code() const { return failed_ == 0 ? 0 : 1; }

private:
    int failed_ = 0;
};

// One of the plug-in standards a check runs through, and the file it loads.
struct Standard {
    std::string label; // "CLAP" or "VST3"
    std::string path;
};

inline std::string with_label(const Standard& standard, const std::string& what) {
    return standard.label + ": " + what;
}

} // namespace quorvin::windows_tests
