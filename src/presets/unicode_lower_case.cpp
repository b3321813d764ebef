/*
 * Lower-cases UTF-8 text with ICU in three passes: UTF-8 to UTF-16, then lower-casing, then back
 * to UTF-8. Each pass first asks ICU for the needed length with a null buffer, then runs again
 * into a buffer of that size. Any failure returns the input unchanged, so a sort key is always
 * produced.
 */
#include "presets/preset_files.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <vector>

namespace quorvin::presets {

// Full mapping in the root locale, so "ß" stays "ß", "İ" becomes "i̇" and a final sigma is
// handled, whatever the user's own locale is.
std::string unicode_lower_case(std::string_view text) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16_length = 0;
    const auto length = static_cast<int32_t>(text.size());
    // Malformed UTF-8 bytes become U+FFFD, so broken text still gets a key instead of failing.
    u_strFromUTF8WithSub(nullptr, 0, &utf16_length, text.data(), length, 0xFFFD, nullptr, &status);
    // With zero capacity, ICU reports `U_BUFFER_OVERFLOW_ERROR` as the normal outcome of a length
    // query, so only other failures give up.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
    // The extra unit leaves room for the terminating NUL that ICU writes when there is space.
    std::vector<UChar> utf16(static_cast<size_t>(utf16_length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length,
                         text.data(), length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::string(text);

    status = U_ZERO_ERROR;
    const int32_t lower_length = u_strToLower(nullptr, 0, utf16.data(), utf16_length, "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
    std::vector<UChar> lower(static_cast<size_t>(lower_length) + 1);
    status = U_ZERO_ERROR;
    u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), utf16.data(), utf16_length, "",
                 &status);
    if (U_FAILURE(status)) return std::string(text);

    status = U_ZERO_ERROR;
    int32_t utf8_length = 0;
    u_strToUTF8(nullptr, 0, &utf8_length, lower.data(), lower_length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
    // No extra byte is needed here. ICU then reports only a not-terminated warning, which
    // `U_FAILURE` does not count as a failure.
    std::string result(static_cast<size_t>(utf8_length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), utf8_length, &utf8_length, lower.data(), lower_length, &status);
    if (U_FAILURE(status)) return std::string(text);
    return result;
}

} // namespace quorvin::presets
