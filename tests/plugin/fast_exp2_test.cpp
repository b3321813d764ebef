#include "plugin/fast_exp2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FastExp2, WholeNumbersAreExactPowersOfTwo) {
    for (int i = -4; i <= 4; ++i)
        EXPECT_EQ(quorvin::fast_exp2(static_cast<float>(i)), std::ldexp(1.0f, i)) << i;
}

TEST(FastExp2, FractionsFollowTheCubicTowardZero) {
    // Positive fractions are close; negative ones carry the cubic's error below zero.
    EXPECT_NEAR(quorvin::fast_exp2(0.5f), std::sqrt(2.0f), 0.001f);
    EXPECT_NEAR(quorvin::fast_exp2(1.75f), std::exp2(1.75f), 0.01f);
    EXPECT_NEAR(quorvin::fast_exp2(-0.9999f), 0.4916f, 0.0001f);
    EXPECT_NEAR(quorvin::fast_exp2(-1.5f), 0.5f * quorvin::fast_exp2(-0.5f), 1e-7f);
}

} // namespace
