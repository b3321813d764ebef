/*
 * Tests RegularFile and its stream wrapper RegularFileStream against files made in a fresh
 * temporary folder per test. It checks which kinds of path open and the error code each reports
 * (missing, directory, FIFO, device, symbolic links), unbuffered reads and seeks including a short
 * read at the end and reading from a moved-from object, and the stream's seeks and reads forward
 * and back across its buffer. SetUp creates the folder and TearDown removes it, so no test sees
 * another's files.
 */
#include "file/regular_file.h"
#include "file/regular_file_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using pellmor::file::FileError;
using pellmor::file::RegularFile;
using pellmor::file::RegularFileStream;

class FileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep concurrent runs and different tests out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("pellmor-file-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Removing first clears anything a crashed earlier run left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps the bytes unchanged; the stream is closed, and so flushed, when this
    // returns, before the caller opens the path.
    fs::path write(const char* name, const std::string& bytes) const {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return dir_ / name;
    }

    fs::path dir_;
};

// Bytes that tell every offset apart, across more than one stream buffer.
std::string numbered_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST_F(FileFolder, OnlyPlainFilesOpen) {
    write("plain", "content");
    fs::create_directories(dir_ / "folder");
    struct Case {
        fs::path path;
        std::error_code expected;
    };
    // An empty error code means the path must open.
    std::vector<Case> cases = {
        {dir_ / "plain", {}},
        {dir_ / "missing", std::make_error_code(std::errc::no_such_file_or_directory)},
        {dir_ / "folder", std::make_error_code(std::errc::is_a_directory)},
    };
#ifndef _WIN32
    // A pipe without a writer: an opening that waited for one would never return.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    // A FIFO and a device are refused with the library's own NotRegularFile code rather than a
    // system errc.
    cases.push_back({dir_ / "pipe", FileError::NotRegularFile});
    cases.push_back({"/dev/null", FileError::NotRegularFile});
    // A link is followed to what it names.
    fs::create_symlink(dir_ / "pipe", dir_ / "link-to-pipe");
    fs::create_symlink(dir_ / "plain", dir_ / "link-to-plain");
    cases.push_back({dir_ / "link-to-pipe", FileError::NotRegularFile});
    cases.push_back({dir_ / "link-to-plain", {}});
#endif
    for (const Case& c : cases) {
        const RegularFile file(c.path);
        // is_open is true exactly when no error is expected.
        EXPECT_EQ(file.is_open(), !c.expected) << c.path;
        EXPECT_EQ(file.open_error(), c.expected) << c.path << ": " << file.open_error().message();
    }
    EXPECT_EQ(std::error_code(FileError::NotRegularFile).message(), "not a regular file");
}

TEST_F(FileFolder, ReadsAndSeeksWithinTheFile) {
    const std::string bytes = numbered_bytes(10000);
    RegularFile file(write("numbers", bytes));
    ASSERT_TRUE(file.is_open()) << file.open_error().message();
    EXPECT_EQ(file.size(), bytes.size());

    std::error_code ec;
    std::string got(4000, '\0');
    EXPECT_EQ(file.read(got.data(), got.size(), ec), 4000u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(got, bytes.substr(0, 4000));

    ASSERT_TRUE(file.seek(9000, ec));
    got.assign(4000, '\0');
    // At 9000 only 1000 bytes remain: a short count with no error code means end of file, not
    // failure.
    EXPECT_EQ(file.read(got.data(), got.size(), ec), 1000u); // short only at the end
    EXPECT_FALSE(ec);
    EXPECT_EQ(got.substr(0, 1000), bytes.substr(9000));
    // A read at the end returns 0 and still sets no error.
    EXPECT_EQ(file.read(got.data(), got.size(), ec), 0u);
    EXPECT_FALSE(ec);

    // A moved-from file is closed and says so instead of reading.
    RegularFile moved(std::move(file));
    ASSERT_TRUE(moved.seek(1, ec));
    // The moved-from object reports bad_file_descriptor and reads nothing, while the moved-to one
    // seeks and reads normally.
    EXPECT_EQ(file.read(got.data(), 1, ec), 0u);
    EXPECT_EQ(ec, std::errc::bad_file_descriptor);
    EXPECT_EQ(moved.read(got.data(), 1, ec), 1u);
    EXPECT_EQ(got[0], bytes[1]);
}

TEST_F(FileFolder, TheStreamReadsAndSeeksAcrossItsBuffer) {
    // The offsets below move forward within one region (70000 then 70010), back to the start (3),
    // and forward to near the end.
    const std::string bytes = numbered_bytes(200000); // about three buffers
    RegularFileStream in(write("numbers", bytes));
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.size(), bytes.size());

    in.seekg(0, std::ios::end);
    EXPECT_EQ(in.tellg(), std::streamoff(bytes.size()));

    // Forward and back, within one buffer and across buffers.
    for (const std::size_t offset : {std::size_t{70000}, std::size_t{70010}, std::size_t{3},
                                     std::size_t{131070}, std::size_t{199990}}) {
        // Clearing the state first keeps a flag from an earlier step from blocking this seek.
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        std::string got(8, '\0');
        in.read(got.data(), 8);
        ASSERT_TRUE(in) << offset;
        EXPECT_EQ(got, bytes.substr(offset, 8)) << offset;
        EXPECT_EQ(in.tellg(), std::streamoff(offset + 8)) << offset;
    }

    // The rest in one go ends the stream at the file's end.
    in.seekg(-100, std::ios::end);
    std::string rest(200, '\0');
    in.read(rest.data(), 200);
    // Asking for 200 with 100 left yields 100 and sets eof.
    EXPECT_EQ(in.gcount(), 100);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(rest.substr(0, 100), bytes.substr(bytes.size() - 100));

    // Before the start is refused.
    in.clear();
    in.seekg(-1, std::ios::beg);
    EXPECT_TRUE(in.fail());
}

// A directory leaves the stream with badbit set from construction, and any read fails.
TEST_F(FileFolder, AStreamOnSomethingElseStartsBad) {
    fs::create_directories(dir_ / "folder");
    RegularFileStream in(dir_ / "folder");
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(in.open_error(), std::errc::is_a_directory);
    char c = 0;
    EXPECT_FALSE(in.read(&c, 1));
}

} // namespace
