#include "synth/sine.h"

#include "test_helpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

using pellmor::synth::precise_sin;
using quorvin::dsp::testing::ulps_apart;

// The true sine rounded once to float: long double carries enough extra bits
// that its own error never moves the rounding of a float argument.
float rounded_sine(float x) {
    return static_cast<float>(std::sin(static_cast<long double>(x)));
}

TEST(PreciseSin, EqualsTheRoundedTrueSineOverTheArgumentRange) {
    // Every 97th float of magnitude below 16, both signs: the oscillators'
    // whole turn [0, 2 pi) and the coefficient angles lie inside.
    int64_t worst = 0;
    for (uint32_t bits = 0; bits < std::bit_cast<uint32_t>(16.0f); bits += 97) {
        const float x = std::bit_cast<float>(bits);
        for (const float v : {x, -x})
            worst = std::max(worst, ulps_apart(precise_sin(v), rounded_sine(v)));
    }
    EXPECT_EQ(worst, 0);
}

TEST(PreciseSin, HardArgumentsRoundCorrectly) {
    const float pi = std::numbers::pi_v<float>;
    // Next to the zeros, where the reduction must keep r's relative precision,
    // at the quadrant edges, both sides of the small-argument shortcut, the
    // oscillator's last phase before a wrap, and the smallest subnormal.
    for (const float x :
         {pi, std::nextafter(pi, 0.0f), 2.0f * pi, std::nextafter(2.0f * pi, 0.0f), 3.0f * pi,
          4.0f * pi, pi / 2.0f, 1.5f * pi, pi / 4.0f, 0.75f * pi, 0x1p-12f,
          std::nextafter(0x1p-12f, 0.0f), 0x1.d12ed2p-12f, 2.0f * pi * std::nextafter(1.0f, 0.0f),
          15.999999f, std::numeric_limits<float>::denorm_min()}) {
        for (const float v : {x, -x})
            EXPECT_EQ(precise_sin(v), rounded_sine(v)) << std::hexfloat << v;
    }
}

TEST(PreciseSin, KeepsSignedZeroAndHandsTheRestToTheLibrary) {
    EXPECT_TRUE(std::signbit(precise_sin(-0.0f)));
    EXPECT_FALSE(std::signbit(precise_sin(0.0f)));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(precise_sin(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(precise_sin(inf)));
    EXPECT_TRUE(std::isnan(precise_sin(-inf)));
    for (const float x : {16.0f, -16.0f, 100.0f, 1e30f})
        EXPECT_EQ(precise_sin(x), std::sin(x)) << x;
}

} // namespace
