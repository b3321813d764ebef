#include "process/denormal_guard.h"

#include <gtest/gtest.h>

#include <cfloat>

#if FW_DENORMAL_GUARD_SSE
#include <xmmintrin.h>
#endif

namespace {

// Keeps the compiler from folding the arithmetic at build time.
float halve(float x) {
    volatile float v = x;
    return v * 0.5f;
}

TEST(DenormalGuard, FlushesDenormalsOnlyInsideItsScope) {
    const float smallest_normal = FLT_MIN;
    EXPECT_GT(halve(smallest_normal), 0.0f) << "the test expects gradual underflow by default";
    {
        fw::DenormalGuard guard;
        EXPECT_EQ(halve(smallest_normal), 0.0f);
    }
    EXPECT_GT(halve(smallest_normal), 0.0f);
}

#if FW_DENORMAL_GUARD_SSE
TEST(DenormalGuard, RestoresTheCallersModeEvenWhenItWasAlreadyOn) {
    const unsigned original = _mm_getcsr();
    // A host that runs with flush-to-zero already on must keep it after our call.
    _mm_setcsr(original | fw::DenormalGuard::flush_to_zero_bit);
    { fw::DenormalGuard guard; }
    EXPECT_EQ(_mm_getcsr(), original | fw::DenormalGuard::flush_to_zero_bit);

    // Nested guards unwind to the outer mode, not to a default.
    _mm_setcsr(original);
    {
        fw::DenormalGuard outer;
        { fw::DenormalGuard inner; }
        EXPECT_EQ(halve(FLT_MIN), 0.0f);
    }
    EXPECT_EQ(_mm_getcsr(), original);
}
#endif

} // namespace
