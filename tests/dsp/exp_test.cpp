#include "synth/exp.h"

#include "test_helpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

using pellmor::synth::precise_exp;
using pellmor::synth::precise_exp10;
using quorvin::dsp::testing::ulps_apart;

// The true values rounded once to float: long double carries enough
// extra bits that its own error never moves the rounding of a float argument.
float rounded_exp(float x) {
    return static_cast<float>(std::exp(static_cast<long double>(x)));
}

TEST(PreciseExp, EqualsTheRoundedTrueExponentialOverTheArgumentRange) {
    // Every 97th float of magnitude below 80, both signs: the envelopes'
    // arguments, 0 down to -8, lie inside.
    int64_t worst = 0;
    for (uint32_t bits = 0; bits < std::bit_cast<uint32_t>(80.0f); bits += 97) {
        const float x = std::bit_cast<float>(bits);
        for (const float v : {x, -x})
            worst = std::max(worst, ulps_apart(precise_exp(v), rounded_exp(v)));
    }
    EXPECT_EQ(worst, 0);
}

TEST(PreciseExp, HardArgumentsRoundCorrectly) {
    // Zero and the smallest arguments, where e^x rounds to 1 or a neighbour;
    // the halfway points of the reduction, multiples of ln 2, the envelope's
    // far end and the edges of the range.
    for (const float x : {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 0x1p-25f, 0x1p-24f,
                          0x1.000002p-24f, 0.34657359f, 0.6931472f, 1.0f, -8.0f, -1.5f, 79.99999f,
                          -79.99999f, 1e-7f}) {
        for (const float v : {x, -x})
            EXPECT_EQ(precise_exp(v), rounded_exp(v)) << std::hexfloat << v;
    }
}

float rounded_exp10(float x) {
    return static_cast<float>(
        std::exp(static_cast<long double>(x) * std::numbers::ln10_v<long double>));
}

TEST(PreciseExp10, EqualsTheRoundedTruePowerOfTenOverTheArgumentRange) {
    // Every 97th float of magnitude below 30, both signs: gains from -600 to
    // +600 dB, the output level's -24 to +6 dB among them.
    int64_t worst = 0;
    for (uint32_t bits = 0; bits < std::bit_cast<uint32_t>(30.0f); bits += 97) {
        const float x = std::bit_cast<float>(bits);
        for (const float v : {x, -x})
            worst = std::max(worst, ulps_apart(precise_exp10(v), rounded_exp10(v)));
    }
    EXPECT_EQ(worst, 0);
    // Whole decibels of the output level, where 0 dB must give exactly 1.
    for (int db = -24; db <= 6; ++db) {
        const float x = static_cast<float>(db) / 20.0f;
        EXPECT_EQ(precise_exp10(x), rounded_exp10(x)) << db << " dB";
    }
    EXPECT_EQ(precise_exp10(0.0f), 1.0f);
    EXPECT_EQ(precise_exp10(1.0f), 10.0f);
    EXPECT_EQ(precise_exp10(-1.0f), 0.1f);
}

TEST(PreciseExp, HandsArgumentsOutsideItsRangeToTheLibrary) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(precise_exp(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(precise_exp(inf), inf);
    EXPECT_EQ(precise_exp(-inf), 0.0f);
    for (const float x : {80.0f, -80.0f, 88.7f, -100.0f, 1e30f})
        EXPECT_EQ(precise_exp(x), std::exp(x)) << x;
    EXPECT_TRUE(std::isnan(precise_exp10(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(precise_exp10(inf), inf);
    EXPECT_EQ(precise_exp10(-inf), 0.0f);
    for (const float x : {30.0f, -30.0f, 38.5f, -40.0f})
        EXPECT_EQ(precise_exp10(x), std::pow(10.0f, x)) << x;
}

} // namespace
