/*
 * Models a host's IBStream over an in-memory string. The static vtable's read, write, seek and
 * tell entries cast `self` back to the FlakyStream and share one `position`. Read and write both
 * pass through `piece`, which applies the per-call limit and the failure point, so the knobs are
 * set before `stream()` is handed to the code under test.
 */
#pragma once

// A VST3 state stream for abuse tests: moves at most `max_piece` bytes per call, reports an
// error once `fail_at` bytes have moved, and may claim to have moved more than it was asked.

#include "vst3/abi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace robustness {

struct FlakyStream {
    // Must stay the first member: `stream()` hands out `this` as an IBStream*, and the vtable
    // pointer is read from the object's first word.
    const fw::vst3::IBStreamVtbl* vtbl;
    std::string bytes;
    int64_t position = 0;
    int32_t max_piece = 0; // 0: as asked
    int64_t fail_at = INT64_MAX;
    bool overstate = false;
    bool stall = false; // at the failure point: report success with nothing moved

    explicit FlakyStream(std::string content = {}) : vtbl(&table), bytes(std::move(content)) {}
    fw::vst3::IBStream* stream() { return reinterpret_cast<fw::vst3::IBStream*>(this); }

private:
    static FlakyStream& of(void* self) { return *static_cast<FlakyStream*>(self); }

    // How many bytes one call moves, or -1 for an error.
    int32_t piece(int32_t wanted, int64_t available) {
        // At or past `fail_at` every call fails, or with `stall` reports success having moved
        // nothing; a seek back below it lets transfers resume.
        if (position >= fail_at) return stall ? 0 : -1;
        // Example: wanted 100, 40 bytes left and fail_at 30 at position 0 give 30; max_piece 8
        // then cuts that to 8.
        int64_t n = std::min<int64_t>({wanted, available, fail_at - position});
        if (max_piece > 0) n = std::min<int64_t>(n, max_piece);
        // Past the end `available` is negative; the clamp turns that into an empty read, not an
        // error.
        return static_cast<int32_t>(std::max<int64_t>(n, 0));
    }

    static constexpr fw::vst3::IBStreamVtbl table = {
        {[](void*, const fw::vst3::TUID, void** obj) -> fw::vst3::tresult {
             // No identifier is answered, and add/release return a fixed 1 and never free the
             // stream.
             if (obj != nullptr) *obj = nullptr;
             return fw::vst3::kNoInterface;
         },
         [](void*) -> uint32_t { return 1; }, [](void*) -> uint32_t { return 1; }},
        [](void* self, void* buffer, int32_t num_bytes, int32_t* num_read) -> fw::vst3::tresult {
            FlakyStream& s = of(self);
            const int64_t left = static_cast<int64_t>(s.bytes.size()) - s.position;
            const int32_t n = s.piece(num_bytes, left);
            if (n < 0) return fw::vst3::kResultFalse;
            if (n > 0) std::memcpy(buffer, s.bytes.data() + s.position, static_cast<size_t>(n));
            s.position += n;
            // With `overstate`, any nonzero transfer reports one byte more than was asked,
            // whatever actually moved.
            if (num_read != nullptr) *num_read = s.overstate && n > 0 ? num_bytes + 1 : n;
            return fw::vst3::kResultOk;
        },
        [](void* self, void* buffer, int32_t num_bytes, int32_t* num_written) -> fw::vst3::tresult {
            FlakyStream& s = of(self);
            const int32_t n = s.piece(num_bytes, INT64_MAX);
            if (n < 0) return fw::vst3::kResultFalse;
            s.bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(n));
            s.position += n;
            if (num_written != nullptr) *num_written = s.overstate && n > 0 ? num_bytes + 1 : n;
            return fw::vst3::kResultOk;
        },
        [](void* self, int64_t pos, int32_t mode, int64_t* result) -> fw::vst3::tresult {
            FlakyStream& s = of(self);
            // Modes other than set and current count from the end: with 10 bytes, end mode and pos
            // -3 give 7.
            const int64_t base = mode == fw::vst3::kIBSeekSet ? 0
                                 : mode == fw::vst3::kIBSeekCur
                                     ? s.position
                                     : static_cast<int64_t>(s.bytes.size());
            if (base + pos < 0) return fw::vst3::kResultFalse;
            s.position = base + pos;
            if (result != nullptr) *result = s.position;
            return fw::vst3::kResultOk;
        },
        [](void* self, int64_t* pos) -> fw::vst3::tresult {
            if (pos == nullptr) return fw::vst3::kInvalidArgument;
            *pos = of(self).position;
            return fw::vst3::kResultOk;
        },
    };
};

} // namespace robustness
