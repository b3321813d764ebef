/*
 * Checks how plain parameter values map to and from the normalised 0..1 scale: the skew factor,
 * linear and skewed float ranges with clamping, rounding in the stepped int, enum and bool
 * parameters, and an exact round trip across a 28-bit integer range.
 */
#include <params/param.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FloatRange, SkewFactorIsTwoToTheExponent) {
    EXPECT_EQ(fw::skew_factor(-2.0f), 0.25f);
    // The expected values are 2^-1.5 and its reciprocal 2^1.5.
    EXPECT_FLOAT_EQ(fw::skew_factor(-1.5f), 0.35355338f);
    EXPECT_FLOAT_EQ(1.0f / fw::skew_factor(-1.5f), 2.828427f);
}

TEST(FloatRange, LinearAndSkewedMappingsMatchTheirFormulas) {
    const auto linear = fw::FloatRange::linear(-24.0f, 6.0f);
    // (3 - -24) / (6 - -24) = 27 / 30 = 0.9.
    EXPECT_FLOAT_EQ(linear.normalize(3.0f), 0.9f);
    EXPECT_FLOAT_EQ(linear.unnormalize(0.9f), 3.0f);

    const auto delay = fw::FloatRange::skewed(0.1f, 10000.0f, fw::skew_factor(-2.0f));
    // The expected values fit ((x - min) / (max - min))^skew: (99.9 / 9999.9)^0.25 ≈ 0.3161, and
    // back, 0.5^4 * 9999.9 + 0.1 ≈ 625.09.
    EXPECT_NEAR(delay.normalize(100.0f), 0.316149, 1e-6);
    EXPECT_NEAR(delay.unnormalize(0.5f), 625.09375, 1e-3);

    const auto rate = fw::FloatRange::skewed(0.1f, 20.0f, fw::skew_factor(-1.5f));
    EXPECT_NEAR(rate.normalize(1.0f), 0.334664, 1e-6);
    EXPECT_NEAR(rate.unnormalize(0.5f), 2.9016, 1e-4);
}

TEST(FloatRange, ClampsBothDirections) {
    const auto range = fw::FloatRange::skewed(20.0f, 20000.0f, 0.25f);
    EXPECT_EQ(range.normalize(-5.0f), 0.0f);
    EXPECT_EQ(range.normalize(1e9f), 1.0f);
    EXPECT_EQ(range.unnormalize(-1.0f), 20.0f);
    EXPECT_EQ(range.unnormalize(2.0f), 20000.0f);
}

TEST(SteppedMapping, RoundsHalfStepsAwayFromZero) {
    fw::IntParam count({.name = "Nodes", .default_value = 4, .min = 2, .max = 8});
    struct Case {
        double normalized;
        double plain;
    };
    for (const Case c : {Case{0.0, 2},
                         {0.5, 5},
                         {0.58, 5},
                         {0.59, 6},
                         {1.0, 8},
                         {-3.0, 2},
                         {7.0, 8},
                         {1.0 / 12.0, 3}}) {
        EXPECT_EQ(count.normalized_to_plain(c.normalized), c.plain) << c.normalized;
    }

    static constexpr std::string_view names[] = {"a", "b", "c", "d", "e", "f", "g",
                                                 "h", "i", "j", "k", "l", "m", "n"};
    fw::EnumParam division("Division", 5, names);
    EXPECT_EQ(division.normalized_to_plain(0.5), 7.0); // 6.5 rounds up
    // The default index 5 over the 13 steps between 14 names.
    EXPECT_DOUBLE_EQ(division.default_normalized(), 5.0 / 13.0);

    fw::BoolParam sync("Sync", false);
    // For a bool, exactly 0.5 still reads as false; anything above it reads as true.
    EXPECT_EQ(sync.normalized_to_plain(0.5), 0.0);
    EXPECT_EQ(sync.normalized_to_plain(0.500001), 1.0);
}

// 268435455 is 2^28 - 1, so every value must survive a trip through the normalised double without
// drifting by one.
TEST(SteppedMapping, TwentyEightBitMaskSurvivesTheNormalisedRoundTrip) {
    fw::IntParam mask({.name = "Mask", .default_value = 1, .min = 0, .max = 268435455});
    auto round_trip = [&](int32_t value) {
        mask.set_normalized(mask.plain_to_normalized(value));
        return mask.value();
    };
    for (const int32_t value : {0, 1, (1 << 27) + 1, 268435455, 268435454, 1 << 24, (1 << 24) + 1})
        EXPECT_EQ(round_trip(value), value);
    // A stride of 9973 samples the whole range without trying every value.
    for (int32_t value = 0; value <= 268435455; value += 9973)
        ASSERT_EQ(round_trip(value), value);
}

} // namespace
