#include "dsp/drive.h"
#include "dsp/fast_tanh_tan.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quorvin::dsp {
namespace {

TEST(Drive, AmountBelowThresholdPassesInputUnchanged) {
    for (uint8_t type : {Drive::Soft, Drive::Hard, Drive::Fold, Drive::Bit}) {
        Drive drive{0.0009f, type};
        for (float x : {0.3f, -0.77f, 3.0f})
            EXPECT_EQ(drive.process(x), x) << int(type);
    }
}

TEST(Drive, WorkedValuesOfEachShape) {
    struct Case {
        uint8_t type;
        float amount;
        float input;
        float expected;
    };
    const Case cases[] = {
        {Drive::Hard, 1.0f, 0.5f, 1.0f}, // clamp(2.5)
        {Drive::Hard, 1.0f, -0.5f, -1.0f},
        {Drive::Hard, 1.0f, 0.1f, 0.5f},  // inside the clamp: c itself
        {Drive::Fold, 1.0f, 0.1f, -0.5f}, // c = 0.5 folds to -c
        {Drive::Fold, 1.0f, 0.3f, -0.5f}, // c = 1.5: folded back from -1
        {Drive::Fold, 1.0f, 0.6f, 1.0f},  // c = 3: the next turning point
        {Drive::Fold, 1.0f, -0.1f, 0.5f},
        {Drive::Bit, 1.0f, 0.3f, 0.3125f},   // N = 12.8: round(3.84) / 12.8
        {Drive::Bit, 1.0f, -0.3f, -0.3125f}, // half away from zero, symmetric
        {Drive::Soft, 1.0f, 0.2f, std::tanh(1.0f)},
        {Drive::Soft, 0.5f, 0.2f, 0.2f * 0.5f + std::tanh(0.6f) * 0.5f},
        {Drive::Hard, 0.5f, 0.5f, 0.5f * 0.5f + 1.0f * 0.5f},
    };
    for (const Case& c : cases) {
        Drive drive{c.amount, c.type};
        EXPECT_FLOAT_EQ(drive.process(c.input), c.expected)
            << "type " << int(c.type) << " amount " << c.amount << " input " << c.input;
    }
}

TEST(Drive, BitShapeQuantisesTheRawInput) {
    // With amount 0.5: N = 256 × 0.525 = 134.4, independent of the pre-gain.
    Drive drive{0.5f, Drive::Bit};
    const float levels = 256.0f * (1.0f - 0.95f * 0.5f);
    const float x = 0.3f;
    EXPECT_FLOAT_EQ(drive.process(x), x * 0.5f + std::round(x * levels) / levels * 0.5f);
}

using testing::ulps_apart;

TEST(FastTanh, WithinOneUnitOfTheTrueValueForEveryFloat) {
    // Every float from 2^-12 to 10, the range the approximation covers
    // (134 million of them), and both signs on a sweep.
    const auto exact = [](double x) { return std::tanh(x); };
    EXPECT_LE(testing::worst_ulps_over(0x1p-12f, 10.0f, fast_tanh, exact), 1);
    int64_t worst = 0;
    for (float x = -12.0f; x <= 12.0f; x += 0.000731f)
        worst = std::max(worst, ulps_apart(fast_tanh(x), static_cast<float>(exact(x))));
    EXPECT_LE(worst, 1);
    // Below 2^-12 the argument itself, which is the true value rounded;
    // beyond 10 the true value rounds to ±1.
    for (float x = 1e-30f; x < 0x1p-12f; x *= 1.01f) {
        EXPECT_EQ(fast_tanh(x), x);
        EXPECT_EQ(static_cast<float>(std::tanh(static_cast<double>(x))), x);
    }
    EXPECT_EQ(static_cast<float>(std::tanh(10.0)), 1.0f);
    // So is the curve's own value at 10, which the network's vectors take
    // for every magnitude beyond.
    EXPECT_EQ(fast_tanh(10.0f), 1.0f);
    EXPECT_EQ(fast_tanh(0.0f), 0.0f);
    EXPECT_EQ(fast_tanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(fast_tanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ(fast_tanh(1e30f), 1.0f);
    EXPECT_EQ(fast_tanh(-10.5f), -1.0f);
    EXPECT_TRUE(std::isnan(fast_tanh(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Drive, ShapesFollowTheirFloatFormulasExactly) {
    // Sweeps of amounts and inputs against each shape written out in 32-bit
    // float; the soft shape with the engine's tangent (held to the true one
    // by FastTanh).
    for (uint8_t type : {Drive::Soft, Drive::Hard, Drive::Fold, Drive::Bit}) {
        for (float a : {0.001f, 0.013f, 0.25f, 0.5f, 0.77f, 1.0f}) {
            Drive drive{a, type};
            for (float x = -1.7f; x < 1.7f; x += 0.0123f) {
                const float c = (4.0f * a + 1.0f) * x;
                float s;
                if (type == Drive::Soft) {
                    s = fast_tanh(c);
                } else if (type == Drive::Hard) {
                    s = std::clamp(c, -1.0f, 1.0f);
                } else if (type == Drive::Fold) {
                    const float u = 0.25f * c + 0.25f;
                    s = 4.0f * std::fabs(u - std::floor(u) - 0.5f) - 1.0f;
                } else {
                    const float levels = std::max(2.0f, 256.0f * (1.0f - 0.95f * a));
                    s = std::round(x * levels) / levels;
                }
                ASSERT_EQ(drive.process(x), x * (1.0f - a) + s * a)
                    << "type " << int(type) << " amount " << a << " input " << x;
            }
        }
    }
}

} // namespace
} // namespace quorvin::dsp
