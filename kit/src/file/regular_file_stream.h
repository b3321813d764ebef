#pragma once

// A seekable input stream over a plain file opened as `RegularFile` opens it, for readers written
// against std::istream.

#include "file/regular_file.h"

#include <filesystem>
#include <istream>
#include <streambuf>
#include <system_error>
#include <vector>

namespace pellmor::file {

class RegularFileBuffer : public std::streambuf {
public:
    explicit RegularFileBuffer(const std::filesystem::path& path);

    const RegularFile& file() const { return file_; }
    // The error of the last failed read or seek, else none.
    std::error_code error() const { return error_; }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    RegularFile file_;
    std::vector<char> buffer_;
    std::uint64_t buffer_start_ = 0; // the file offset of the buffer's first byte
    std::error_code error_;
};

class RegularFileStream : public std::istream {
public:
    // A stream that cannot open its file starts bad; `open_error()` says why.
    explicit RegularFileStream(const std::filesystem::path& path);

    bool is_open() const { return buffer_.file().is_open(); }
    std::error_code open_error() const { return buffer_.file().open_error(); }
    std::uint64_t size() const { return buffer_.file().size(); }
    // The error of the last failed read or seek, else none.
    std::error_code error() const { return buffer_.error(); }

private:
    RegularFileBuffer buffer_;
};

} // namespace pellmor::file
