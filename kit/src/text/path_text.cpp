/*
 * Converts a file-system path to UTF-8 text in two forms: strict, which gives nothing when the
 * name is not valid text, and lossy, which puts U+FFFD in place of what cannot be represented. On
 * Windows both forms run one UTF-16 to UTF-8 conversion that differs only in the strict flag.
 * Elsewhere the native bytes are decoded to UTF-16 with ICU, which counts each substitution, and
 * then encoded back to UTF-8; the strict form rejects any nonzero count.
 */
#include "text/path_text.h"

#ifdef _WIN32

#include <windows.h>

namespace pellmor::text {

namespace {

// UTF-16 to UTF-8; with `strict`, nothing for an unpaired surrogate instead of U+FFFD.
std::optional<std::string> narrow(const std::wstring& wide, bool strict) {
    // WideCharToMultiByte returns 0 both for a failure and for an empty result, so empty input is
    // answered here as valid, empty text.
    if (wide.empty()) return std::string();
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int length = WideCharToMultiByte(
        CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    // With WC_ERR_INVALID_CHARS, an unpaired surrogate makes this sizing call fail and the result
    // is nothing; path_text_lossy turns that into an empty string.
    if (length <= 0) return std::nullopt;
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), text.data(),
                        length, nullptr, nullptr);
    return text;
}

} // namespace

std::optional<std::string> path_text_if_valid(const std::filesystem::path& path) {
    return narrow(path.native(), true);
}

std::string path_text_lossy(const std::filesystem::path& path) {
    return narrow(path.native(), false).value_or(std::string());
}

} // namespace pellmor::text

#else

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <vector>

namespace pellmor::text {

namespace {

// POSIX names are bytes: re-encoded through UTF-16, every ill-formed sequence becomes U+FFFD and
// is counted.
struct Reencoded {
    std::string text;
    int32_t substitutions = 0;
};

Reencoded reencode(const std::string& bytes) {
    Reencoded result;
    if (bytes.empty()) return result;
    const auto length = static_cast<int32_t>(bytes.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16_length = 0;
    // This pass only measures: with a null buffer, ICU stores the UTF-16 length it needs, and the
    // overflow status it sets is cleared before the real pass.
    u_strFromUTF8WithSub(nullptr, 0, &utf16_length, bytes.data(), length, 0xFFFD, nullptr, &status);
    // The extra unit leaves room for the terminating NUL that ICU writes.
    std::vector<UChar> utf16(static_cast<size_t>(utf16_length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length,
                         bytes.data(), length, 0xFFFD, &result.substitutions, &status);
    if (U_FAILURE(status)) {
        // A hard failure is reported as one substitution, so path_text_if_valid rejects the name;
        // the text stays empty.
        result.substitutions = 1;
        return result;
    }
    int32_t utf8_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &utf8_length, utf16.data(), utf16_length, &status);
    result.text.assign(static_cast<size_t>(utf8_length), '\0');
    status = U_ZERO_ERROR;
    // The buffer holds exactly utf8_length bytes with no room for a terminator; ICU then sets only
    // a warning, which U_FAILURE does not count.
    u_strToUTF8(result.text.data(), utf8_length, &utf8_length, utf16.data(), utf16_length, &status);
    if (U_FAILURE(status)) result.substitutions = 1;
    return result;
}

} // namespace

std::optional<std::string> path_text_if_valid(const std::filesystem::path& path) {
    Reencoded result = reencode(path.native());
    // Any substitution means the native name was not well-formed UTF-8.
    if (result.substitutions != 0) return std::nullopt;
    return std::move(result.text);
}

std::string path_text_lossy(const std::filesystem::path& path) {
    return reencode(path.native()).text;
}

} // namespace pellmor::text

#endif
