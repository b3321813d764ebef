#include "presets/preset_files.h"

#include "app_dirs/app_dirs.h"
#include "file/regular_file.h"
#include "presets/file_replace.h"
#include "presets/preset_json.h"
#include "text/path_text.h"

#include <json/utf8.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <system_error>

namespace quorvin::presets {

namespace fs = std::filesystem;

namespace {

std::string error_text(int error_number) {
    return std::generic_category().message(error_number);
}

// Paths hold UTF-8 names as UTF-8 on every platform (a plain std::string would go through the
// Windows ANSI code page).
fs::path utf8_path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Decodes the code point at `i` in possibly invalid UTF-8; `length` is 0 for an invalid
// sequence.
char32_t decode_at(std::string_view text, size_t i, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    char32_t code_point = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code_point = lead & 0x07;
    } else {
        length = 0;
        return 0;
    }
    if (i + extra >= text.size() || !fw::json::is_valid_utf8(text.substr(i, extra + 1))) {
        length = 0;
        return 0;
    }
    for (size_t k = 1; k <= extra; ++k)
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    length = extra + 1;
    return code_point;
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string quoted(std::string_view text) {
    std::string out;
    out += '"';
    out += text;
    out += '"';
    return out;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The stem of a file name carrying the preset extension, or nothing. A name whose only dot is
// its first character has no extension.
template <class Char>
std::optional<std::basic_string_view<Char>> preset_stem(std::basic_string_view<Char> file_name) {
    const size_t dot = file_name.rfind(Char('.'));
    if (dot == std::basic_string_view<Char>::npos || dot == 0) return std::nullopt;
    const auto extension = file_name.substr(dot + 1);
    if (extension.size() != PRESET_EXTENSION.size() ||
        !std::equal(extension.begin(), extension.end(), PRESET_EXTENSION.begin(),
                    [](Char a, char b) { return a == Char(b); }))
        return std::nullopt;
    return file_name.substr(0, dot);
}

} // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
    while (!text.empty()) {
        size_t length = 0;
        const char32_t c = decode_at(text, 0, length);
        if (length == 0 || !is_unicode_white_space(c)) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
               text.size() - start < 4)
            --start;
        size_t length = 0;
        const char32_t c = decode_at(text, start, length);
        if (length != text.size() - start || !is_unicode_white_space(c)) break;
        text.remove_suffix(length);
    }
    return text;
}

fs::path preset_dir(const fs::path& app_data_dir) {
    return app_data_dir / PRESET_FOLDER;
}

bool is_reserved_device_name(std::string_view stem) {
    // Windows resolves the part before the first dot, with trailing spaces and dots dropped.
    std::string_view base = stem.substr(0, stem.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
        base.remove_suffix(1);
    std::string upper;
    for (char c : base)
        upper += ascii_upper(c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

PresetResult<std::string> preset_file_name(std::string_view name, bool windows_names) {
    std::string sanitised(name);
    for (char& c : sanitised) {
        switch (c) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            c = '_';
            break;
        default:
            break;
        }
    }
    const std::string_view stem = trim_unicode_white_space(sanitised);
    if (stem.empty()) return PresetError::io("the preset name is empty");
    // "." and ".." would save as hidden files that list under those names.
    if (stem == "." || stem == "..") return PresetError::io(quoted(stem) + " is not a preset name");
    // A NUL would end the path early on POSIX and save under a different name.
    if (stem.find('\0') != std::string_view::npos) return PresetError::io(error_text(EINVAL));
    if (windows_names && is_reserved_device_name(stem))
        return PresetError::io(quoted(stem) + " is a reserved device name");
    std::string file_name(stem);
    file_name += '.';
    file_name += PRESET_EXTENSION;
    return file_name;
}

PresetResult<fs::path> save_user_preset(const UserPreset& preset) {
    return save_user_preset(preset, app_dirs::get_app_data_dir());
}

PresetResult<fs::path> save_user_preset(const UserPreset& preset,
                                        const std::optional<fs::path>& app_data_dir) {
    if (!app_data_dir) return PresetError::no_preset_directory();
    const fs::path folder = preset_dir(*app_data_dir);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return PresetError::io(ec.message());
    auto file_name = preset_file_name(preset.name, WINDOWS_FILE_NAMES);
    if (!file_name) return file_name.error();
    auto text = user_preset_to_json(preset);
    if (!text) return text.error();
    const fs::path target = folder / utf8_path(file_name.value());
    if (const std::error_code error = replace_file_content(target, text.value()))
        return PresetError::io(error.message());
    return target;
}

PresetResult<UserPreset> load_user_preset(const fs::path& path) {
    // Opened without waiting and checked on the opened file, so a pipe or a device, even one
    // put in the file's place a moment ago, can neither block the GUI thread nor be read.
    pellmor::file::RegularFile file(path);
    if (!file.is_open()) return PresetError::io(file.open_error().message());
    if (file.size() > MAX_PRESET_FILE_BYTES) return PresetError::io("the file is larger than 1 MB");

    // The file may have grown since its size was taken: read one byte past the limit to tell.
    std::string text(static_cast<size_t>(MAX_PRESET_FILE_BYTES) + 1, '\0');
    std::error_code ec;
    const size_t read = file.read(text.data(), text.size(), ec);
    if (ec) return PresetError::io(ec.message());
    if (read > MAX_PRESET_FILE_BYTES) return PresetError::io("the file is larger than 1 MB");
    text.resize(read);
    if (!fw::json::is_valid_utf8(text))
        return PresetError::io("stream did not contain valid UTF-8");
    return user_preset_from_json(text);
}

std::vector<UserPresetEntry> list_user_presets() {
    return list_user_presets(app_dirs::get_app_data_dir());
}

std::vector<UserPresetEntry> list_user_presets(const std::optional<fs::path>& app_data_dir) {
    if (!app_data_dir) return {};
    FolderWalk walk(preset_dir(*app_data_dir));
    return list_user_presets_from([&walk] { return walk.next(); });
}

std::vector<UserPresetEntry> list_user_presets_from(const std::function<FolderStep()>& next_step) {
    std::vector<UserPresetEntry> entries;
    int failed_in_a_row = 0;
    for (FolderStep step = next_step(); step.kind != FolderStep::Kind::End; step = next_step()) {
        // An entry that fails to read is skipped. A walk that fails again and again cannot get
        // past the spot; it ends, and what was found is still listed.
        if (step.kind == FolderStep::Kind::Failed) {
            if (++failed_in_a_row == MAX_FAILED_STEPS_IN_A_ROW) break;
            continue;
        }
        failed_in_a_row = 0;
        const fs::path file_name = step.path.filename();
        using Char = fs::path::value_type;
        const auto stem = preset_stem(std::basic_string_view<Char>(file_name.native()));
        if (!stem) continue;
        // Each invalid sequence shows as one U+FFFD, so every entry gets a printable name.
        entries.push_back({pellmor::text::path_text_lossy(fs::path(*stem)), step.path});
    }

    sort_by_display_name(entries);
    return entries;
}

void sort_by_display_name(std::vector<UserPresetEntry>& entries) {
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries)
        keys.push_back(unicode_lower_case(entry.name));
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // std::string compares bytes as unsigned, which orders UTF-8 by code point.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<UserPresetEntry> sorted;
    sorted.reserve(entries.size());
    for (size_t index : order)
        sorted.push_back(std::move(entries[index]));
    entries = std::move(sorted);
}

} // namespace quorvin::presets
