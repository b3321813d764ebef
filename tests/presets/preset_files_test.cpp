/*
 * Tests saving, loading and listing user presets on disk, each in a private temporary application
 * folder. The PresetFolder fixture picks that folder in SetUp, removes any leftovers, and deletes
 * it again in TearDown. Save tests call save_user_preset and check the returned path, the folder
 * contents and the bytes written. Lower-level tests call replace_file_content with an opener that
 * refuses file creation. POSIX-only helpers change the file-size limit, the umask or an
 * environment variable for the whole process and restore it in their destructors, so each is
 * scoped to the one step it covers.
 */
#include "presets/file_replace.h"
#include "presets/preset_files.h"
#include "presets/preset_json.h"
#include "readdir_fault.h"
#include "sample_presets.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace quorvin::presets;
using preset_samples::varied_user_preset;

// Reads in binary mode so tests compare exact bytes with no line-ending translation; a file that
// cannot be opened yields an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode writes the text byte for byte, embedded NULs included (the four-byte binary case
// needs this), and truncates any file already there.
void write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Builds the path from UTF-8 code units, so a non-ASCII expected name compares the same however
// the platform encodes narrow strings.
fs::path u8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Only the name differs from the varied sample, so two presets made here differ exactly where a
// test then changes them.
UserPreset named(std::string name) {
    UserPreset preset = varied_user_preset();
    preset.name = std::move(name);
    return preset;
}

// An application-data folder of its own under the system's temporary folder, so no test
// reads or writes the real per-user folder.
class PresetFolder : public ::testing::Test {
protected:
    // Joining the test name and the process id keeps concurrent test runs, and different tests,
    // out of each other's folders. remove_all clears what a crashed earlier run left behind. The
    // folder is deliberately not created, because tests check that saving creates it and that
    // listing does not.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        app_dir_ = fs::temp_directory_path() / ("quorvin-presets-" + std::string(info->name()) +
                                                "-" + std::to_string(::getpid()));
        fs::remove_all(app_dir_);
    }
    void TearDown() override { fs::remove_all(app_dir_); }

    fs::path presets() const { return app_dir_ / "Presets"; }
    // Lists every entry, temporary or partial files included, so tests can prove that nothing was
    // left behind. directory_iterator throws if the Presets folder does not exist.
    std::set<std::string> files_in_presets() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(presets()))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Keeps the order list_user_presets returns, so tests can check its sorting.
    std::vector<std::string> listed_names() const {
        std::vector<std::string> names;
        for (const auto& entry : list_user_presets(app_dir_))
            names.push_back(entry.name);
        return names;
    }

    fs::path app_dir_;
};

TEST_F(PresetFolder, SaveCreatesTheFoldersAndKeepsTheNameUnchangedInTheFile) {
    // ':', '/' and '?' each become '_' in the file name, but the loaded preset still equals the
    // original, so the name stored inside the file is unchanged.
    const auto saved = save_user_preset(named("Bass: Deep/Low?"), app_dir_);
    ASSERT_TRUE(saved.ok()) << saved.error().display_text();
    EXPECT_EQ(saved.value(), presets() / "Bass_ Deep_Low_.quorvin");
    const auto loaded = load_user_preset(saved.value());
    ASSERT_TRUE(loaded.ok()) << loaded.error().display_text();
    EXPECT_EQ(loaded.value(), named("Bass: Deep/Low?"));
}

// Both names trim to "Pad" and so map to one file. Their mix values differ, so loading the file
// shows that the second save overwrote the first.
TEST_F(PresetFolder, TrimmedNamesShareAFileAndTheLaterSaveWins) {
    UserPreset first = named("  Pad  ");
    first.mix = 0.25f;
    UserPreset second = named("Pad");
    second.mix = 0.75f;
    const auto a = save_user_preset(first, app_dir_);
    const auto b = save_user_preset(second, app_dir_);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(files_in_presets(), std::set<std::string>{"Pad.quorvin"});
    EXPECT_EQ(load_user_preset(b.value()).value(), second);
    // Unicode white space is trimmed too, but inner spaces stay.
    const auto c = save_user_preset(named("\u3000Soft  Pad\u00A0\u2003"), app_dir_);
    ASSERT_TRUE(c.ok());
    // The ideographic space, the no-break space and the em space are trimmed from the ends, while
    // the double space inside the name is kept.
    EXPECT_EQ(c.value().filename(), u8("Soft  Pad.quorvin"));
}

TEST(PresetFileName, ReplacesReservedCharactersAndTrims) {
    // Each reserved character becomes '_'. "..." keeps its dots and gains the extension, giving
    // four dots in a row. The control byte \x01 passes through unchanged. Passing false skips the
    // device-name check, as the last line of the next test shows.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a\"b*c/d:e<f>g?h\\i|j", "a_b_c_d_e_f_g_h_i_j.quorvin"},
        {" \t Pad \n", "Pad.quorvin"},
        {"...", "....quorvin"},
        {"/", "_.quorvin"},
        {"Ünï ✓", "Ünï ✓.quorvin"},
        {"ctl\x01", "ctl\x01.quorvin"},
    };
    for (const auto& [name, file] : cases) {
        const auto result = preset_file_name(name, false);
        ASSERT_TRUE(result.ok()) << name;
        EXPECT_EQ(result.value(), file);
    }
}

TEST_F(PresetFolder, NamesThatLeaveNoUsableStemAreRefused) {
    using namespace std::string_literals;
    // "." and ".." would make the hidden files "..quorvin" and "...quorvin", listed as "." and
    // "..".
    for (const std::string& name : {""s, "   "s, "\t\r\n"s, "\u3000\u2028"s, "a\0b"s, "."s, ".."s,
                                    " . "s, " .. "s, "\u3000..\t"s}) {
        const auto saved = save_user_preset(named(name), app_dir_);
        ASSERT_FALSE(saved.ok()) << name;
        EXPECT_EQ(saved.error().kind, PresetError::Kind::Io) << name;
    }
    EXPECT_TRUE(files_in_presets().empty());
}

TEST(PresetFileName, WindowsDeviceNamesAreRefused) {
    // The match ignores case, looks only at the stem before the first dot, and ignores a trailing
    // space or dot: "aux.txt", "com9.tar.gz", "NUL " and "nul." are all refused. COM and LPT count
    // only with a digit from 1 to 9, so "COM0" and "COM10" pass.
    for (std::string_view stem :
         {"CON", "con", "Prn", "aux.txt", "NUL ", "nul.", "COM1", "com9.tar.gz", "LPT1", "lpt9"})
        EXPECT_TRUE(is_reserved_device_name(stem)) << stem;
    for (std::string_view stem :
         {"CONSOLE", "COM0", "COM10", "LPT", "xCON", "CON_", "_NUL", "AUXILIARY"})
        EXPECT_FALSE(is_reserved_device_name(stem)) << stem;

    // With the check on, "  con " trims to "con" and is refused as an Io error. With the check
    // off, the same stem is accepted.
    const auto refused = preset_file_name("  con ", true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, PresetError::Kind::Io);
    EXPECT_TRUE(preset_file_name("con", false).ok());
}

TEST(PresetError, DisplayTexts) {
    // Each error kind prefixes its detail with a fixed label; the missing-directory error has no
    // detail at all.
    EXPECT_EQ(PresetError::io("Permission denied").display_text(), "IO error: Permission denied");
    EXPECT_EQ(PresetError::json("expected value at line 1 column 1").display_text(),
              "JSON error: expected value at line 1 column 1");
    EXPECT_EQ(PresetError::no_preset_directory().display_text(), "Could not find preset directory");
}

TEST_F(PresetFolder, WithoutAnAppDataFolderSavingFailsAndListingIsEmpty) {
    // nullopt stands for "no application data folder found". Saving then fails with
    // NoPresetDirectory, while listing returns an empty list rather than an error.
    const auto saved = save_user_preset(named("x"), std::nullopt);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, PresetError::Kind::NoPresetDirectory);
    EXPECT_TRUE(list_user_presets(std::nullopt).empty());
}

TEST_F(PresetFolder, AFolderThatCannotBeCreatedFailsWithIo) {
    fs::create_directories(app_dir_);
    // A regular file named Presets makes creating the folder fail, and the save reports that as
    // Io.
    write_file(presets(), "a file where the folder should be");
    const auto saved = save_user_preset(named("x"), app_dir_);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, PresetError::Kind::Io);
}

#ifndef _WIN32
// A full disk, by way of the file-size limit: writes beyond it fail with EFBIG even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// The failed save must leave the earlier file's bytes unchanged and must not leave a second file
// in the folder.
TEST_F(PresetFolder, AFailedSaveLeavesTheOldPresetWholeAndNoPartialFile) {
    const auto first = save_user_preset(named("Keep"), app_dir_);
    ASSERT_TRUE(first.ok());
    const std::string before = read_file(first.value());

    UserPreset changed = named("Keep");
    changed.description = "new";
    {
        // The 1000-byte limit is below the size of a written preset, so writing the new content
        // must fail.
        FileSizeLimit limit(1000); // a file is about 3.5 kB
        const auto saved = save_user_preset(changed, app_dir_);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().kind, PresetError::Kind::Io);
        // The detail carries the system's text for EFBIG.
        EXPECT_EQ(saved.error().display_text(), "IO error: File too large");
    }
    EXPECT_EQ(read_file(first.value()), before);
    EXPECT_EQ(files_in_presets(), std::set<std::string>{"Keep.quorvin"});
}
#endif

#ifndef _WIN32
TEST_F(PresetFolder, SavingOverASymbolicLinkReplacesTheFileItNamesAndKeepsTheLink) {
    // Presets kept elsewhere and linked into the folder, by a relative link, an absolute one
    // and a link to a link.
    const fs::path elsewhere = app_dir_ / "elsewhere";
    fs::create_directories(presets());
    fs::create_directories(elsewhere);
    write_file(elsewhere / "real.quorvin", "old");
    write_file(elsewhere / "other.quorvin", "old");
    fs::create_symlink(fs::path("..") / "elsewhere" / "real.quorvin", presets() / "Rel.quorvin");
    fs::create_symlink(elsewhere / "other.quorvin", presets() / "Abs.quorvin");
    fs::create_symlink("Rel.quorvin", presets() / "Chain.quorvin");

    const std::pair<const char*, fs::path> cases[] = {
        {"Rel", elsewhere / "real.quorvin"},
        {"Abs", elsewhere / "other.quorvin"},
        {"Chain", elsewhere / "real.quorvin"},
    };
    for (const auto& [name, file] : cases) {
        const fs::path link = presets() / (std::string(name) + ".quorvin");
        // The link text is recorded before the save, so the check after it shows that the link was
        // neither replaced by a regular file nor re-pointed.
        const fs::path link_text = fs::read_symlink(link);
        const auto saved = save_user_preset(named(name), app_dir_);
        ASSERT_TRUE(saved.ok()) << name << ": " << saved.error().display_text();
        EXPECT_TRUE(fs::is_symlink(link)) << name;
        EXPECT_EQ(fs::read_symlink(link), link_text) << name;
        EXPECT_EQ(read_file(file), user_preset_to_json(named(name)).value()) << name;
    }
    // No temporary file stays behind in either folder.
    EXPECT_EQ(files_in_presets(),
              (std::set<std::string>{"Rel.quorvin", "Abs.quorvin", "Chain.quorvin"}));
    // Exactly the two target files remain beside the targets, so no temporary file was left next
    // to them either.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 2);

    // A link to a file not there yet: the save creates that file.
    fs::create_symlink(elsewhere / "new.quorvin", presets() / "New.quorvin");
    // The link dangles until this save creates the file it names.
    ASSERT_TRUE(save_user_preset(named("New"), app_dir_).ok());
    EXPECT_TRUE(fs::is_symlink(presets() / "New.quorvin"));
    EXPECT_EQ(read_file(elsewhere / "new.quorvin"), user_preset_to_json(named("New")).value());
}
#endif

// A folder that refuses new files, as one without write permission does (root is never refused,
// so the refusal is made here).
std::FILE* refuse_creation(const fs::path&, int& error) {
    error = EACCES;
    return nullptr;
}

// When creating a new file is refused with EACCES, replace_file_content rewrites the existing file
// in place instead. The cases cover growing, shrinking (the old tail must not survive), equal
// length and an empty old file. An empty error_code means success.
TEST_F(PresetFolder, AFolderRefusingNewFilesGetsItsWritableFileRewrittenInPlace) {
    fs::create_directories(presets());
    const fs::path file = presets() / "Keep.quorvin";
    const fs::path second_name = app_dir_ / "second-name";
    struct Case {
        std::string old_text;
        std::string new_text;
    };
    const Case cases[] = {
        {"short", "a longer text than before"},
        {"a longer text than the new one", "brief"},
        {"same length", "SAME LENGTH"},
        {"", "from nothing"},
    };
    for (const Case& c : cases) {
        write_file(file, c.old_text);
        // The same file under a second name sees the new content: it was written, not replaced.
        fs::remove(second_name);
        fs::create_hard_link(file, second_name);
        EXPECT_FALSE(replace_file_content(file, c.new_text, refuse_creation)) << c.new_text;
        EXPECT_EQ(read_file(file), c.new_text);
        EXPECT_EQ(read_file(second_name), c.new_text);
    }
    EXPECT_EQ(files_in_presets(), std::set<std::string>{"Keep.quorvin"});

    // Nothing to rewrite, or a refusal of another kind: the error stands.
    const std::error_code missing =
        replace_file_content(presets() / "Missing.quorvin", "text", refuse_creation);
    EXPECT_EQ(missing, std::make_error_code(std::errc::permission_denied));
    // ENOSPC does not lead to the in-place rewrite. The error is returned and the old content
    // stays.
    const auto disk_full = [](const fs::path&, int& error) -> std::FILE* {
        error = ENOSPC;
        return nullptr;
    };
    write_file(file, "old");
    EXPECT_EQ(replace_file_content(file, "new", disk_full),
              std::make_error_code(std::errc::no_space_on_device));
    EXPECT_EQ(read_file(file), "old");
}

#ifndef _WIN32
// 600 bytes fit under the 1000-byte limit but 1500 do not. The failed in-place rewrite must report
// file_too_large and keep the old 600 bytes intact, not a truncated or partly written file.
TEST_F(PresetFolder, ARewriteInPlaceThatFailsLeavesTheOldContentWhole) {
    fs::create_directories(presets());
    const fs::path file = presets() / "Keep.quorvin";
    const std::string old_text(600, 'o');
    write_file(file, old_text);
    {
        FileSizeLimit limit(1000); // the new text does not fit
        const std::error_code ec =
            replace_file_content(file, std::string(1500, 'n'), refuse_creation);
        EXPECT_EQ(ec, std::make_error_code(std::errc::file_too_large));
    }
    EXPECT_EQ(read_file(file), old_text);
}

TEST_F(PresetFolder, AFolderWithoutWritePermissionStillTakesASaveOverItsWritablePreset) {
    // root may create files regardless of folder permissions, so this case cannot be set up for
    // root.
    if (::geteuid() == 0) GTEST_SKIP() << "root may create files in any folder";
    const auto first = save_user_preset(named("Keep"), app_dir_);
    ASSERT_TRUE(first.ok());
    // Without owner write on the folder no new file can be made there, yet the save must still
    // succeed on the existing, writable file.
    fs::permissions(presets(), fs::perms::owner_write, fs::perm_options::remove);
    UserPreset changed = named("Keep");
    changed.description = "changed";
    const auto saved = save_user_preset(changed, app_dir_);
    // Write permission is restored before any ASSERT can end the test, so TearDown can still
    // delete the folder.
    fs::permissions(presets(), fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(saved.ok()) << saved.error().display_text();
    EXPECT_EQ(read_file(first.value()), user_preset_to_json(changed).value());
}
#endif

#ifndef _WIN32
// umask returns the previous mask, which is kept and put back on destruction. Copying is deleted
// so the mask is restored exactly once.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

TEST_F(PresetFolder, SavingOverAPresetKeepsItsPermissions) {
    // A fresh file gets 0644 under this mask. Each mode set on the existing file must survive a
    // save over it, including the read-only 0444.
    const ScopedUmask umask(022); // a new file gets 0644
    for (const fs::perms mode :
         {fs::perms(0444), fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
        const auto first = save_user_preset(named("Kept"), app_dir_);
        ASSERT_TRUE(first.ok());
        fs::permissions(first.value(), mode);
        UserPreset changed = named("Kept");
        changed.description = "changed";
        const auto saved = save_user_preset(changed, app_dir_);
        ASSERT_TRUE(saved.ok()) << saved.error().display_text();
        EXPECT_EQ(fs::status(saved.value()).permissions(), mode)
            << std::oct << static_cast<int>(mode);
        EXPECT_EQ(load_user_preset(saved.value()).value(), changed);
        // The mode is reset so the next round starts from the default permissions.
        fs::permissions(saved.value(), fs::perms(0644));
    }
    EXPECT_EQ(files_in_presets(), std::set<std::string>{"Kept.quorvin"});

    // A new preset takes the defaults.
    const auto fresh = save_user_preset(named("Fresh"), app_dir_);
    ASSERT_TRUE(fresh.ok());
    // A preset saved for the first time gets the umask default of 0644.
    EXPECT_EQ(fs::status(fresh.value()).permissions(), fs::perms(0644));
}
#endif

TEST_F(PresetFolder, SavingOverAFolderFailsAndLeavesNothingBehind) {
    // A folder sits where the preset file would go. The save fails with Io, and the folder is the
    // only entry left.
    fs::create_directories(presets() / "X.quorvin");
    const auto saved = save_user_preset(named("X"), app_dir_);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, PresetError::Kind::Io);
    EXPECT_EQ(files_in_presets(), std::set<std::string>{"X.quorvin"});
}

TEST_F(PresetFolder, AValueNoFileCanHoldFailsTheSaveWithJsonAndKeepsTheOldFile) {
    const auto first = save_user_preset(named("Keep"), app_dir_);
    ASSERT_TRUE(first.ok());
    const std::string before = read_file(first.value());
    UserPreset broken = named("Keep");
    // JSON cannot hold NaN, so writing fails with a Json error, the old file's bytes stay, and no
    // other file appears.
    broken.mix = std::numeric_limits<float>::quiet_NaN();
    const auto saved = save_user_preset(broken, app_dir_);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, PresetError::Kind::Json);
    EXPECT_EQ(read_file(first.value()), before);
    EXPECT_EQ(files_in_presets(), std::set<std::string>{"Keep.quorvin"});
}

TEST_F(PresetFolder, LoadFailuresAreIoOrJson) {
    fs::create_directories(presets());
    const std::string valid = user_preset_to_json(varied_user_preset()).value();
    // The readable bytes parse as a valid preset, but the leading mark makes the parser reject the
    // file as a Json error.
    write_file(presets() / "bom.quorvin", "\xEF\xBB\xBF" + valid);
    // Four bytes, a NUL among them, that are not UTF-8 text: expected as Io rather than Json.
    write_file(presets() / "binary.quorvin", std::string("\x00\xFF\xFE\x01", 4));
    write_file(presets() / "garbage.quorvin", "not a preset");
    fs::create_directories(presets() / "folder.quorvin");
    {
        // Sparse, so the test stays fast; the size alone must turn it away.
        std::ofstream huge(presets() / "huge.quorvin");
    }
    // resize_file makes the file sparse, so its size is twice the limit without writing that much
    // data. Only the size can refuse it.
    fs::resize_file(presets() / "huge.quorvin", 2 * MAX_PRESET_FILE_BYTES);
    // Trailing spaces are JSON white space. This file is exactly MAX_PRESET_FILE_BYTES long and
    // must still load, so the limit is inclusive; one byte more is refused as Io.
    write_file(presets() / "just-right.quorvin",
               valid + std::string(MAX_PRESET_FILE_BYTES - valid.size(), ' '));
    write_file(presets() / "one-too-many.quorvin",
               valid + std::string(MAX_PRESET_FILE_BYTES + 1 - valid.size(), ' '));

    const std::pair<const char*, PresetError::Kind> cases[] = {
        {"missing.quorvin", PresetError::Kind::Io},
        {"folder.quorvin", PresetError::Kind::Io},
        {"huge.quorvin", PresetError::Kind::Io},
        {"one-too-many.quorvin", PresetError::Kind::Io},
        {"binary.quorvin", PresetError::Kind::Io},
        {"bom.quorvin", PresetError::Kind::Json},
        {"garbage.quorvin", PresetError::Kind::Json},
    };
    for (const auto& [name, kind] : cases) {
        const auto loaded = load_user_preset(presets() / name);
        ASSERT_FALSE(loaded.ok()) << name;
        EXPECT_EQ(loaded.error().kind, kind) << name << ": " << loaded.error().display_text();
    }
    EXPECT_TRUE(load_user_preset(presets() / "just-right.quorvin").ok());
}

#ifndef _WIN32
// Opening a FIFO for reading would wait for a writer. Loading must refuse it with Io instead.
TEST_F(PresetFolder, APipeIsRefusedInsteadOfBlocking) {
    fs::create_directories(presets());
    const fs::path pipe = presets() / "pipe.quorvin";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto loaded = load_user_preset(pipe);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind, PresetError::Kind::Io);
}
#endif

TEST_F(PresetFolder, ListingKeepsOnlyTheExactExtensionAndOpensNothing) {
    // With no application folder the listing is empty and creates nothing.
    EXPECT_TRUE(listed_names().empty());
    EXPECT_FALSE(fs::exists(app_dir_)); // listing creates nothing

    fs::create_directories(presets());
    EXPECT_TRUE(listed_names().empty());
    // Only names ending in exactly the lower-case extension with a non-empty stem are kept, and
    // the stem becomes the listed name. "garbage" and the folder "X" are listed even though
    // neither holds a valid preset, which shows the listing does not open or parse files.
    for (const char* name : {"kept.quorvin", "a.b.quorvin", "caps.QUORVIN", ".quorvin",
                             "no-extension", "backup.quorvin.bak", "garbage.quorvin"})
        write_file(presets() / name, "not even JSON");
    fs::create_directories(presets() / "X.quorvin");
#ifndef _WIN32
    // Each invalid sequence shows as one U+FFFD: a sequence cut short is one, however many of
    // its bytes were right; bytes that can begin nothing are one each.
    for (const char* name : {"\xFF\xFEodd.quorvin", "cut\xE2\x82.quorvin", "\xF0\x9F\x98x.quorvin",
                             "sur\xED\xA0\x80.quorvin"})
        write_file(presets() / name, "");
#endif
    const auto entries = list_user_presets(app_dir_);
    std::set<std::string> names;
    for (const auto& entry : entries) {
        names.insert(entry.name);
        // Every listed path lies directly in the Presets folder.
        EXPECT_EQ(entry.path.parent_path(), presets());
    }
    std::set<std::string> expected = {"kept", "a.b", "X", "garbage"};
#ifndef _WIN32
    expected.insert({"\uFFFD\uFFFDodd", "cut\uFFFD", "\uFFFDx", "sur\uFFFD\uFFFD\uFFFD"});
#endif
    EXPECT_EQ(names, expected);
}

TEST(PresetList, SortsByUnicodeLowerCaseKeepingTheFolderOrderOfEqualNames) {
    // Each entry's path records its input index, so the result shows which input ended up where
    // and whether equal names kept their order.
    const auto sorted = [](std::vector<std::string> names) {
        std::vector<UserPresetEntry> entries;
        for (size_t i = 0; i < names.size(); ++i)
            entries.push_back({names[i], fs::path(std::to_string(i))});
        sort_by_display_name(entries);
        std::vector<std::string> result;
        for (const auto& entry : entries)
            result.push_back(entry.name + "#" + entry.path.string());
        return result;
    };
    // "A"(1) and "a"(3) are equal once lower-cased and keep their input order. "b", "b10" and "b2"
    // then order by code units: an empty rest comes first, and '1' sorts before '2'.
    EXPECT_EQ(sorted({"b", "A", "B10", "a", "b2"}),
              (std::vector<std::string>{"A#1", "a#3", "b#0", "B10#2", "b2#4"}));
    // Beyond A to Z: "É" lower-cases to "é", which sorts after every ASCII letter.
    EXPECT_EQ(sorted({"Éclair", "eclair", "ébène", "Zebra"}),
              (std::vector<std::string>{"eclair#1", "Zebra#3", "ébène#2", "Éclair#0"}));
    EXPECT_EQ(unicode_lower_case("ÀÉÎ ΣΑΣ İ"), "àéî σας i̇");
}

#ifndef _WIN32
// Points the per-user data folder at the test's own folder for the life of the object.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const fs::path& dir) {
        // The value is copied at once, because the pointer getenv returns may not stay valid after
        // setenv.
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (old_)
            ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

private:
    std::optional<std::string> old_;
};

// With no folder argument, presets go under XDG_DATA_HOME in fixed vendor and application folders,
// then Presets. Listing before the first save is empty, not an error.
TEST_F(PresetFolder, WithoutAFolderGivenPresetsLiveBelowTheUserDataFolder) {
    const ScopedDataHome data_home(app_dir_ / "data");
    EXPECT_TRUE(list_user_presets().empty());
    const auto saved = save_user_preset(named("Here"));
    ASSERT_TRUE(saved.ok()) << saved.error().display_text();
    const fs::path folder = app_dir_ / "data" / "Corvalent & Quill" / "Quorvin" / "Presets";
    EXPECT_EQ(saved.value(), folder / "Here.quorvin");
    EXPECT_EQ(list_user_presets(),
              (std::vector<UserPresetEntry>{{"Here", folder / "Here.quorvin"}}));
}
#endif

#if defined(QUORVIN_HAS_READDIR_FAULT)
TEST_F(PresetFolder, AnEntryThatFailsToReadIsSkippedAndTheListingGoesOn) {
    fs::create_directories(presets());
    const std::set<std::string> all = {"a", "b", "c", "d", "e"};
    for (const std::string& name : all)
        write_file(presets() / (name + ".quorvin"), "");
    std::vector<std::string> names;
    {
        // Makes the second directory read fail once. The listing must skip that entry and keep
        // going, and exactly one failure must occur.
        const preset_test::ScopedReaddirFault fault(2); // the second entry fails to read
        names = listed_names();
        ASSERT_EQ(fault.failures(), 1);
    }
    // Every other entry is still listed, whichever one the folder gave second.
    EXPECT_EQ(names.size(), all.size() - 1);
    for (const std::string& name : names)
        EXPECT_TRUE(all.contains(name)) << name;
}
#endif

// list_user_presets_from pulls steps from the function until the walk ends. Here step 1 yields b,
// step 2 fails, step 3 yields a, and every later step fails. The total of 3 +
// MAX_FAILED_STEPS_IN_A_ROW shows that an entry resets the failure count and that the walk stops
// after that many failures in a row. The result is sorted and named by each path's stem.
TEST(PresetList, AWalkThatKeepsFailingEndsAndListsWhatItFound) {
    int steps = 0;
    const auto entries = list_user_presets_from([&steps] {
        ++steps;
        if (steps == 1) return FolderStep{FolderStep::Kind::Entry, "Presets/b.quorvin"};
        if (steps == 2) return FolderStep{FolderStep::Kind::Failed, {}};
        if (steps == 3) return FolderStep{FolderStep::Kind::Entry, "Presets/a.quorvin"};
        return FolderStep{FolderStep::Kind::Failed, {}}; // stuck: never reaches the end
    });
    EXPECT_EQ(entries, (std::vector<UserPresetEntry>{{"a", "Presets/a.quorvin"},
                                                     {"b", "Presets/b.quorvin"}}));
    EXPECT_EQ(steps, 3 + MAX_FAILED_STEPS_IN_A_ROW);
}

TEST_F(PresetFolder, ListingFindsSavedPresetsSorted) {
    // Saved presets come back ordered without regard to case: "Alpha" before "beta".
    for (const char* name : {"beta", "Alpha", "gamma"})
        ASSERT_TRUE(save_user_preset(named(name), app_dir_).ok());
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

} // namespace
