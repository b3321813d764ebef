/*
 * Lower-cases UTF-8 text with Unicode's full mapping in the root locale. On Windows the text is
 * widened to UTF-16 and passed to u_strToLower from the system's icu.dll, which is looked up once;
 * when that function is missing or fails, LCMapStringEx's invariant-locale lower case is used
 * instead, and the result is narrowed back. Elsewhere ICU is linked directly: the text is decoded
 * from UTF-8 to UTF-16 with U+FFFD substitution, lower-cased and encoded back. Each step first
 * measures with a null buffer and then fills an exactly sized one, and any ICU error returns the
 * input unchanged.
 */
#include "text/unicode_lower_case.h"

#include <vector>

#ifdef _WIN32

#include <windows.h>

#include <cstdint>

namespace pellmor::text {

namespace {

// With flags 0, each ill-formed UTF-8 sequence becomes U+FFFD instead of making the call fail.
std::wstring widen(std::string_view text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string narrow(std::wstring_view wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                        nullptr, nullptr);
    return text;
}

// Windows 10 ships ICU as icu.dll; its C case mapping gives the full lower-case forms.
using ToLower = int32_t(__cdecl*)(wchar_t* dest, int32_t capacity, const wchar_t* src,
                                  int32_t length, const char* locale, int* status);

// Only the system directory is searched. A null result means either the library or u_strToLower is
// absent, and the module handle is never freed.
ToLower system_icu_to_lower() {
    HMODULE icu = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (icu == nullptr) return nullptr;
    return reinterpret_cast<ToLower>(reinterpret_cast<void*>(GetProcAddress(icu, "u_strToLower")));
}

} // namespace

std::string unicode_lower_case(std::string_view text) {
    if (text.empty()) return {};
    const std::wstring wide = widen(text);
    const auto length = static_cast<int32_t>(wide.size());
    // Looked up once; the library stays loaded for the life of the process.
    static const ToLower to_lower = system_icu_to_lower();
    if (to_lower != nullptr) {
        int status = 0;
        const int32_t needed = to_lower(nullptr, 0, wide.data(), length, "", &status);
        // The extra unit leaves room for the NUL that ICU writes when there is space for it.
        std::wstring lower(static_cast<size_t>(needed) + 1, L'\0');
        status = 0;
        to_lower(lower.data(), needed + 1, wide.data(), length, "", &status);
        // ICU errors are positive and warnings negative, so only success or a warning is used; an
        // error falls through to LCMapStringEx.
        if (status <= 0) {
            // Drops the NUL slot. needed counts UTF-16 units: "İ" (one unit) measures 2, "i" plus
            // a combining dot.
            lower.resize(static_cast<size_t>(needed));
            return narrow(lower);
        }
    }
    // Older systems: the simple per-character mapping of the invariant locale.
    const int needed = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), length,
                                     nullptr, 0, nullptr, nullptr, 0);
    std::wstring lower(static_cast<size_t>(needed), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), length, lower.data(), needed,
                  nullptr, nullptr, 0);
    return narrow(lower);
}

} // namespace pellmor::text

#else

#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace pellmor::text {

// Full mapping in the root locale, so "ß" stays "ß", "İ" becomes "i̇" and a final sigma is
// handled, whatever the user's own locale is.
std::string unicode_lower_case(std::string_view text) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16_length = 0;
    const auto length = static_cast<int32_t>(text.size());
    u_strFromUTF8WithSub(nullptr, 0, &utf16_length, text.data(), length, 0xFFFD, nullptr, &status);
    // A measuring call reports U_BUFFER_OVERFLOW_ERROR, which counts as a failure; only other
    // errors abandon the work and return the input unchanged.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
    // The extra unit leaves room for ICU's terminating NUL.
    std::vector<UChar> utf16(static_cast<size_t>(utf16_length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length,
                         text.data(), length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::string(text);

    status = U_ZERO_ERROR;
    // The empty locale name selects the root locale, so the result never depends on the user's
    // settings.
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
    std::string result(static_cast<size_t>(utf8_length), '\0');
    status = U_ZERO_ERROR;
    // The buffer is sized exactly with no room for a terminator; ICU reports that as a warning,
    // not a failure.
    u_strToUTF8(result.data(), utf8_length, &utf8_length, lower.data(), lower_length, &status);
    if (U_FAILURE(status)) return std::string(text);
    return result;
}

} // namespace pellmor::text

#endif
