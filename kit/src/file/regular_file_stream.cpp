/*
 * Serves std::istream reads from a RegularFile through a 64 KiB buffer. underflow refills the
 * buffer from the file's current position, and buffer_start_ records the file offset of its first
 * byte. seekoff moves inside the buffer without a system call when it can; otherwise it seeks the
 * file and empties the buffer so the next underflow reads at the target.
 */
#include "file/regular_file_stream.h"

#include <limits>

namespace pellmor::file {

namespace {

constexpr std::size_t BUFFER_BYTES = 64 * 1024;

} // namespace

RegularFileBuffer::RegularFileBuffer(const std::filesystem::path& path) : file_(path) {
    // A failed open keeps an empty buffer; underflow and seekoff return before touching it.
    if (file_.is_open()) buffer_.resize(BUFFER_BYTES);
}

RegularFileBuffer::int_type RegularFileBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!file_.is_open()) return traits_type::eof();
    // The file's position is always at the end of what the buffer holds.
    buffer_start_ += static_cast<std::uint64_t>(egptr() - eback());
    const std::size_t got = file_.read(buffer_.data(), buffer_.size(), error_);
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

RegularFileBuffer::pos_type RegularFileBuffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                       std::ios_base::openmode which) {
    const pos_type failed(off_type(-1));
    if (!file_.is_open() || (which & std::ios_base::in) == 0) return failed;
    const auto current = static_cast<off_type>(buffer_start_) + (gptr() - eback());
    off_type base = 0;
    if (from == std::ios_base::cur)
        base = current;
    else if (from == std::ios_base::end)
        base = static_cast<off_type>(file_.size());
    if ((offset > 0 && base > std::numeric_limits<off_type>::max() - offset) || base + offset < 0)
        return failed;
    const off_type target = base + offset;

    // Within what the buffer holds, only the read position moves.
    const auto buffered = egptr() - eback();
    // The end of the buffer counts as inside: the file position is already there, so the next
    // underflow reads on from it.
    if (target >= static_cast<off_type>(buffer_start_) &&
        target <= static_cast<off_type>(buffer_start_) + buffered) {
        setg(eback(), eback() + (target - static_cast<off_type>(buffer_start_)), egptr());
        return pos_type(target);
    }
    if (!file_.seek(static_cast<std::uint64_t>(target), error_)) return failed;
    buffer_start_ = static_cast<std::uint64_t>(target);
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return pos_type(target);
}

RegularFileBuffer::pos_type RegularFileBuffer::seekpos(pos_type position,
                                                       std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

RegularFileStream::RegularFileStream(const std::filesystem::path& path)
    : std::istream(nullptr), buffer_(path) {
    // rdbuf also clears the state, so badbit is set only after it.
    rdbuf(&buffer_);
    if (!buffer_.file().is_open()) setstate(std::ios_base::badbit);
}

} // namespace pellmor::file
