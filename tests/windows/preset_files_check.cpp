// User preset files on Windows: the roaming application-data folder, names outside ASCII through
// UTF-16 paths, a case-blind file system and names Windows refuses. Run under wine with a fresh
// prefix, so the preset folder does not exist when the program starts.

#include "app_dirs/app_dirs.h"
#include "check_report.h"
#include "presets/preset_files.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using quorvin::presets::PresetError;
using quorvin::presets::UserPreset;
using quorvin::windows_tests::CheckReport;

namespace {

// Outside the ANSI code page on purpose: a narrow conversion anywhere on the way to the file
// system turns these into question marks.
constexpr const char* NON_ASCII_NAME = "Glöckchen – Nachthall ✓ 夜";
constexpr const wchar_t* NON_ASCII_FILE = L"Glöckchen – Nachthall ✓ 夜.quorvin";

// std::filesystem gives UTF-8 as char8_t text. Copying its bytes into a std::string lets paths
// appear in report details, which take std::string.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Asks the shell for the roaming folder through the UTF-16 known-folder call, so the path never
// passes through the ANSI code page. The buffer is freed on both outcomes, and freeing a
// still-null pointer does nothing. An empty optional means the lookup failed.
std::optional<fs::path> roaming_app_data() {
    PWSTR wide = nullptr;
    std::optional<fs::path> dir;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &wide)))
        dir = fs::path(wide);
    CoTaskMemFree(wide);
    return dir;
}

// Sets several non-text fields, including node 7 beyond the node_count of 6. The equality check
// after a load then covers more than the name and description.
UserPreset preset_named(std::string name, std::string description) {
    UserPreset preset;
    preset.name = std::move(name);
    preset.description = std::move(description);
    preset.mix = 0.25f;
    preset.node_count = 6;
    preset.node_links = 0x0ABCDEF;
    preset.nodes[7].delay_ms = 1234.5f;
    preset.exciter.osc_freq = 98.0f;
    return preset;
}

std::string error_text(const PresetError& error) {
    return error.display_text();
}

// main builds the expected folder from the roaming folder, then the vendor, then the product. The
// detail shows the folder found, or "none" when the lookup gives nothing.
void check_app_data_folder(CheckReport& report, const fs::path& expected_app_data) {
    const auto dir = quorvin::app_dirs::get_app_data_dir();
    report.expect(dir && *dir == expected_app_data,
                  "the application-data folder is the roaming folder, then the vendor and product",
                  dir ? utf8(*dir) : "none");
}

void check_non_ascii_round_trip(CheckReport& report, const fs::path& preset_folder) {
    // Must run before anything is saved, since it relies on the fresh wine prefix. It checks that
    // listing a folder that does not exist yields nothing and leaves the folder absent.
    report.expect(!fs::exists(preset_folder) && quorvin::presets::list_user_presets().empty(),
                  "a missing preset folder lists as empty and is not created by listing");

    const UserPreset saved = preset_named(NON_ASCII_NAME, "Ünïcödé déscription ✓");
    const auto path = quorvin::presets::save_user_preset(saved);
    // Stops here on failure, because every later step reads path.value().
    if (!report.expect(path.ok(), "a preset named in non-ASCII text saves",
                       path.ok() ? "" : error_text(path.error())))
        return;

    // Compares the file name in UTF-16 against the expected wide name. A name that passed through
    // a narrow code page would carry question marks and fail here.
    report.expect(path.value().parent_path() == preset_folder &&
                      path.value().filename().wstring() == NON_ASCII_FILE,
                  "the saved file carries the name in UTF-16, in the preset folder",
                  utf8(path.value()));
    // Probes the file with the wide Win32 call directly, apart from std::filesystem, as a second
    // route to the same name.
    report.expect(GetFileAttributesW(path.value().c_str()) != INVALID_FILE_ATTRIBUTES,
                  "the file is found by its wide name");

    const auto listed = quorvin::presets::list_user_presets();
    // Guards listed[0]. With zero or several entries, the detail reports the count instead.
    const bool one_entry = listed.size() == 1;
    // fs::equivalent asks whether both paths reach the same file, rather than comparing how they
    // are spelled.
    report.expect(one_entry && listed[0].name == NON_ASCII_NAME &&
                      fs::equivalent(listed[0].path, path.value()),
                  "the preset lists under its non-ASCII name",
                  one_entry ? listed[0].name : std::to_string(listed.size()) + " entries");

    const auto loaded = quorvin::presets::load_user_preset(path.value());
    report.expect(loaded.ok() && loaded.value() == saved,
                  "the preset loads back equal, texts included",
                  loaded.ok() ? loaded.value().name : error_text(loaded.error()));
}

void check_case_blind_names(CheckReport& report) {
    // On a case-blind file system the two names map to one file, so the second save lands on the
    // first.
    const auto first = quorvin::presets::save_user_preset(preset_named("Pad Low", "first"));
    const auto second = quorvin::presets::save_user_preset(preset_named("PAD LOW", "second"));
    if (!report.expect(first.ok() && second.ok(), "names differing only in case both save")) return;

    const auto listed = quorvin::presets::list_user_presets();
    // Counted by name rather than by list size, because the non-ASCII preset saved earlier is
    // still in the folder.
    const auto matches = std::count_if(listed.begin(), listed.end(), [](const auto& entry) {
        return entry.name == "Pad Low" || entry.name == "PAD LOW";
    });
    report.expect(matches == 1, "names differing only in case share one file",
                  std::to_string(matches) + " entries");

    // The early return above ensures second holds a path here. The loaded preset must carry the
    // second save's description and capitalisation.
    const auto loaded = quorvin::presets::load_user_preset(second.value());
    report.expect(loaded.ok() && loaded.value().description == "second" &&
                      loaded.value().name == "PAD LOW",
                  "the later save of a case-blind name wins");
}

void check_refused_names(CheckReport& report) {
    // Each pair is a name and its label for the report. lpt1 is given in lower case, and Windows
    // matches reserved device names without regard to case.
    const std::pair<const char*, const char*> names[] = {
        {"Bad\x01Name", "a control character"},
        {"CON", "CON"},
        {"lpt1", "lpt1"},
        {" . ", "\".\""},
        {"..", "\"..\""},
    };
    for (const auto& [name, label] : names) {
        const auto result = quorvin::presets::save_user_preset(preset_named(name, ""));
        // Each name must be refused with the Io kind in particular. If one saves, the detail shows
        // the path it was written to.
        report.expect(!result.ok() && result.error().kind == PresetError::Kind::Io,
                      std::string("a name no preset file can take fails with an IO error: ") +
                          label,
                      result.ok() ? "saved as " + utf8(result.value()) : "");
    }
}

// Windows refuses to replace a read-only file: the save fails and the preset stays as it was,
// read-only, with no temporary file left beside it.
void check_read_only_preset(CheckReport& report, const fs::path& preset_folder) {
    const auto first = quorvin::presets::save_user_preset(preset_named("Locked", "first"));
    if (!report.expect(first.ok(), "a preset to make read-only saves")) return;
    const fs::path file = first.value();
    // After the read-only flag is set, the folder's entries are counted, so a temporary file left
    // by the next save would show up.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    const auto entries_before = std::distance(fs::directory_iterator(preset_folder), {});

    const auto second = quorvin::presets::save_user_preset(preset_named("Locked", "second"));
    const DWORD attributes = GetFileAttributesW(file.c_str());
    report.expect(attributes != INVALID_FILE_ATTRIBUTES &&
                      (attributes & FILE_ATTRIBUTE_READONLY) != 0,
                  "a read-only preset stays read-only after a save over it");
    const auto loaded = quorvin::presets::load_user_preset(file);
    // Either outcome passes. A successful save must have replaced the whole file with the "second"
    // text. A failed one must report Io and leave the "first" text in place.
    const std::string kept = second.ok() ? "second" : "first";
    report.expect(loaded.ok() && loaded.value().description == kept &&
                      (second.ok() || second.error().kind == PresetError::Kind::Io),
                  "a save over a read-only preset replaces it whole or fails with an IO error",
                  second.ok() ? "saved" : error_text(second.error()));
    // An entry count equal to the one before the second save means no temporary or partial file
    // was left beside the preset.
    report.expect(std::distance(fs::directory_iterator(preset_folder), {}) == entries_before,
                  "a save over a read-only preset leaves no other file behind");
    // Clears the flag so the file does not stay read-only in the prefix after the check.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A pipe or a folder under a preset's name is turned away without being read: a read of a pipe
// whose other end never writes would block the GUI thread.
void check_loads_refuse_what_is_not_a_file(CheckReport& report, const fs::path& preset_folder) {
    // A folder given the preset extension, inside the preset folder itself.
    const fs::path folder = preset_folder / L"Folder.quorvin";
    fs::create_directories(folder);
    const auto from_folder = quorvin::presets::load_user_preset(folder);
    report.expect(!from_folder.ok() && from_folder.error().kind == PresetError::Kind::Io,
                  "loading a folder fails with an IO error",
                  from_folder.ok() ? "loaded" : error_text(from_folder.error()));

    const fs::path pipe_name = L"\\\\.\\pipe\\quorvin-preset-check";
    // A blocking byte pipe with one instance. Nothing ever connects to it or writes to it, so any
    // read from it would wait.
    const HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if (!report.expect(server != INVALID_HANDLE_VALUE, "a named pipe to load from is made")) return;
    // The load runs on its own thread so this one can give up after the timeout instead of
    // hanging.
    auto loading = std::async(std::launch::async,
                              [&] { return quorvin::presets::load_user_preset(pipe_name); });
    // Should the load wait on the pipe, closing the server's end frees it.
    const bool returned = loading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Closing the server end must come before get(). If the load is stuck, get() and the future's
    // destructor would otherwise wait with it.
    DisconnectNamedPipe(server);
    CloseHandle(server);
    const auto from_pipe = loading.get();
    // returned is false when the 30-second wait ran out. The detail then reads "blocked" even if
    // the load later failed as expected.
    report.expect(returned && !from_pipe.ok() && from_pipe.error().kind == PresetError::Kind::Io,
                  "loading a named pipe fails with an IO error instead of waiting on it",
                  !returned ? "blocked"
                            : (from_pipe.ok() ? "loaded" : error_text(from_pipe.error())));
}

} // namespace

int main() {
    CheckReport report;
    // Without the roaming folder no expected path can be built, so the run ends with the report as
    // it stands.
    const auto roaming = roaming_app_data();
    if (!report.expect(roaming.has_value(), "the wine user has a roaming application-data folder"))
        return report.exit_code();

    // The expected application-data folder is the roaming folder, then the vendor, then the
    // product. Presets live in its Presets subfolder.
    const fs::path app_data = *roaming / L"Corvalent & Quill" / L"Quorvin";
    check_app_data_folder(report, app_data);
    // Order matters: the round trip needs the empty preset folder, and the later checks add
    // presets beside the one it saves.
    check_non_ascii_round_trip(report, app_data / L"Presets");
    check_case_blind_names(report);
    check_refused_names(report);
    check_read_only_preset(report, app_data / L"Presets");
    check_loads_refuse_what_is_not_a_file(report, app_data / L"Presets");
    return report.exit_code();
}
