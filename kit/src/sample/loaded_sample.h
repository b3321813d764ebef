#pragma once

#include "sample/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellmor::sample {

// A decoded mono sample. Immutable once built: the library's cache and any number of players
// share it through a std::shared_ptr<const LoadedSample>.
struct LoadedSample {
    std::vector<float> samples; // mono, at `sample_rate`
    std::string name;           // the name given to the loader ("<raw>" for raw samples)
    uint32_t source_sample_rate = 0;
    uint32_t sample_rate = 0; // the target rate, or the source rate when nothing was converted
    float duration = 0.0f;    // seconds: sample count / sample_rate, both as 32-bit floats
    uint16_t channels = 1;    // channel count of the source
};

// Why a sample could not be loaded.
struct LoadError {
    enum class Kind : uint8_t {
        FileNotFound,      // the file could not be opened or its header was refused
        UnsupportedFormat, // a file type the library does not load
        DecodeError,       // reading the samples failed
        ResampleError,     // the rate conversion failed
    };

    Kind kind = Kind::FileNotFound;
    std::string detail;

    static LoadError file_not_found(std::string detail) {
        return {Kind::FileNotFound, std::move(detail)};
    }
    static LoadError unsupported_format(std::string detail) {
        return {Kind::UnsupportedFormat, std::move(detail)};
    }
    static LoadError decode_error(std::string detail) {
        return {Kind::DecodeError, std::move(detail)};
    }
    static LoadError resample_error(std::string detail) {
        return {Kind::ResampleError, std::move(detail)};
    }
    // A failed allocation "while ..." `during`. Never throws: should even its text find no
    // memory, "out of memory" alone stands in (short enough for the string's inline buffer).
    static LoadError out_of_memory(Kind kind, std::string_view during) noexcept {
        try {
            return {kind, "out of memory while " + std::string(during)};
        } catch (...) {
            return {kind, "out of memory"};
        }
    }

    // "File not found: ...", "Unsupported format: ...", "Decode error: ..." or
    // "Resample error: ...".
    std::string display_text() const {
        switch (kind) {
        case Kind::FileNotFound:
            return "File not found: " + detail;
        case Kind::UnsupportedFormat:
            return "Unsupported format: " + detail;
        case Kind::DecodeError:
            return "Decode error: " + detail;
        case Kind::ResampleError:
            return "Resample error: " + detail;
        }
        return detail;
    }

    friend bool operator==(const LoadError&, const LoadError&) = default;
};

template <class T>
using LoadResult = Result<T, LoadError>;

} // namespace pellmor::sample
