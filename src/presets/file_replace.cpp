#include "presets/file_replace.h"

#include "file/regular_file.h"
#include "presets/open_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace quorvin::presets {

namespace fs = std::filesystem;

namespace {

std::error_code error_code_of(int error_number) {
    return {error_number != 0 ? error_number : EIO, std::generic_category()};
}

std::string random_suffix() {
    uint64_t value = 0;
    try {
        std::random_device device;
        value = (uint64_t(device()) << 32) | device();
    } catch (...) {
        value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string suffix;
    for (int i = 0; i < 16; ++i, value >>= 4)
        suffix += hex[value & 0xF];
    return suffix;
}

// The file `path` names once symbolic links are followed; a link may name a file that is not
// there yet.
fs::path follow_links(fs::path path, std::error_code& ec) {
    constexpr int max_links = 40; // as many as POSIX systems follow in one path
    for (int i = 0; i < max_links; ++i) {
        const fs::file_status status = fs::symlink_status(path, ec);
        if (status.type() == fs::file_type::not_found) {
            ec.clear();
            return path;
        }
        if (ec) return {};
        if (!fs::is_symlink(status)) return path;
        const fs::path link = fs::read_symlink(path, ec);
        if (ec) return {};
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

// 0 or the error number.
int write_at(std::FILE* file, std::size_t offset, std::string_view bytes) {
    if (bytes.empty()) return 0;
    errno = 0;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

// Refuses anything but a plain file, so a pipe put in its place cannot block the save.
std::error_code read_whole(const fs::path& path, std::string& out) {
    pellmor::file::RegularFile file(path);
    if (!file.is_open()) return file.open_error();
    char buffer[4096];
    std::error_code ec;
    std::size_t read = 0;
    while ((read = file.read(buffer, sizeof buffer, ec)) > 0) {
        out.append(buffer, read);
        if (ec || read < sizeof buffer) break;
    }
    return ec;
}

// Writes `text` over the file's own bytes and cuts it to length. The part beyond the old length
// goes first, so a full disk fails before any old byte changes; whatever fails, the old content
// is written back.
std::error_code rewrite_in_place(const fs::path& file, std::string_view text) {
    std::string old;
    if (const std::error_code ec = read_whole(file, old)) return ec;
    const std::size_t common = std::min(old.size(), text.size());

    int error = 0;
    {
        OpenFile out(file, "r+b");
        if (out.get() == nullptr) return error_code_of(out.open_error());
        error = write_at(out.get(), common, text.substr(common));
        if (error == 0) error = write_at(out.get(), 0, text.substr(0, common));
        if (error == 0) {
            error = out.close();
        } else {
            // Back to the old bytes while the stream is still open.
            write_at(out.get(), 0, std::string_view(old).substr(0, common));
        }
    }
    std::error_code ec = error != 0 ? error_code_of(error) : std::error_code();
    if (!ec && text.size() < old.size()) fs::resize_file(file, text.size(), ec);
    if (ec) {
        // The old bytes again (already there unless the close or the cut failed) and the old
        // length; nothing more can be done about an error here.
        OpenFile again(file, "r+b");
        if (again.get() != nullptr) write_at(again.get(), 0, old);
        std::error_code ignored;
        fs::resize_file(file, old.size(), ignored);
    }
    return ec;
}

// Gives the new file the permissions of the file it replaces (a new file gets the defaults),
// so a read-only or private preset stays so.
void keep_permissions(const fs::path& old_file, const fs::path& new_file, std::error_code& ec) {
    const fs::file_status old_status = fs::status(old_file, ec);
    if (old_status.type() == fs::file_type::not_found) {
        ec.clear(); // a new file
        return;
    }
    // Nothing to keep from a folder or the like, which the rename refuses.
    if (ec || !fs::is_regular_file(old_status)) return;
    fs::permissions(new_file, old_status.permissions(), fs::perm_options::replace, ec);
}

} // namespace

std::FILE* create_new_file(const fs::path& path, int& error) {
    return open_c_file(path, "wb", error);
}

std::error_code replace_file_content(const fs::path& target, std::string_view text,
                                     CreateNewFile create) {
    std::error_code ec;
    const fs::path file = follow_links(target, ec);
    if (ec) return ec;

    // The temporary name carries no preset extension, so a listing never shows it.
    const fs::path temporary = file.parent_path() / (".quorvin-save-" + random_suffix() + ".tmp");
    int create_error = 0;
    std::FILE* handle = create(temporary, create_error);
    if (handle == nullptr) {
        std::error_code ignored;
        if ((create_error == EACCES || create_error == EPERM) && fs::is_regular_file(file, ignored))
            return rewrite_in_place(file, text);
        return error_code_of(create_error);
    }

    int error = 0;
    {
        OpenFile out(handle, 0);
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size() ||
            std::fflush(out.get()) != 0)
            error = errno != 0 ? errno : EIO;
        const int close_error = out.close();
        if (error == 0) error = close_error;
    }
    if (error == 0) {
        keep_permissions(file, temporary, ec);
        if (!ec) fs::rename(temporary, file, ec);
        if (!ec) return {};
    }
    std::error_code ignored;
    // A read-only file is not removed on Windows.
    fs::permissions(temporary, fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove(temporary, ignored);
    return error != 0 ? error_code_of(error) : ec;
}

} // namespace quorvin::presets
