#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
#define FW_DENORMAL_GUARD_SSE 1
#endif

namespace fw {

// Switches flush-to-zero and denormals-are-zero on for its scope and restores the caller's mode
// afterwards, so decaying feedback tails reach exact zeros without slow denormal arithmetic and
// the host's own floating-point mode is left as it was.
class DenormalGuard {
public:
#if FW_DENORMAL_GUARD_SSE
    static constexpr uint32_t flush_to_zero_bit = 0x8000;
    static constexpr uint32_t denormals_are_zero_bit = 0x0040;

    DenormalGuard() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | flush_to_zero_bit | denormals_are_zero_bit);
    }
    ~DenormalGuard() {
        _mm_setcsr(saved_);
    }
#elif defined(__aarch64__)
    static constexpr uint64_t flush_to_zero_bit = uint64_t{1} << 24;

    DenormalGuard() {
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
        uint64_t mode = saved_ | flush_to_zero_bit;
        __asm__ __volatile__("msr fpcr, %0" : : "r"(mode));
    }
    ~DenormalGuard() {
        __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
    }
#else
    DenormalGuard() = default;
#endif

    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if FW_DENORMAL_GUARD_SSE
    uint32_t saved_;
#elif defined(__aarch64__)
    uint64_t saved_ = 0;
#endif
};

} // namespace fw
