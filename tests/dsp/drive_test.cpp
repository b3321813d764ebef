#include "dsp/drive.h"
#include "dsp/tanh.h"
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

TEST(PreciseTanh, WithinOneUnitOfTheTrueValueEverywhere) {
    int64_t worst = 0;
    for (float x = -12.0f; x <= 12.0f; x += 0.000731f) {
        const float exact = static_cast<float>(std::tanh(static_cast<double>(x)));
        worst = std::max(worst, ulps_apart(precise_tanh(x), exact));
    }
    for (float x = 1e-30f; x < 1.0f; x *= 1.01f) {
        for (float v : {x, -x}) {
            const float exact = static_cast<float>(std::tanh(static_cast<double>(v)));
            worst = std::max(worst, ulps_apart(precise_tanh(v), exact));
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(precise_tanh(0.0f), 0.0f);
    EXPECT_EQ(precise_tanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(precise_tanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ(precise_tanh(1e30f), 1.0f);
    EXPECT_TRUE(std::isnan(precise_tanh(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Drive, ShapesFollowTheirFloatFormulasExactly) {
    // Sweeps of amounts and inputs against each shape written out in 32-bit
    // float; the soft shape against the hyperbolic tangent rounded to float.
    for (uint8_t type : {Drive::Soft, Drive::Hard, Drive::Fold, Drive::Bit}) {
        for (float a : {0.001f, 0.013f, 0.25f, 0.5f, 0.77f, 1.0f}) {
            Drive drive{a, type};
            for (float x = -1.7f; x < 1.7f; x += 0.0123f) {
                const float c = (4.0f * a + 1.0f) * x;
                float s;
                if (type == Drive::Soft) {
                    s = static_cast<float>(std::tanh(static_cast<double>(c)));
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
