#include "dsp/fast_tanh_tan.h"
#include "dsp/filter.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace quorvin::dsp {
namespace {

TEST(MultiModeFilter, CoefficientsAt1000HzAnd44100Hz) {
    MultiModeFilter fresh;
    EXPECT_EQ(fresh.a1, 0.8712248f);
    EXPECT_EQ(fresh.a2, 0.06216945f);
    EXPECT_EQ(fresh.a3, 0.00443633f);
    EXPECT_EQ(fresh.k, 2.0f);

    // Recomputed through the tangent: equal within a few units in the last place.
    MultiModeFilter computed;
    computed.set_cutoff(1000.0f);
    EXPECT_FLOAT_EQ(computed.a1, 0.8712248f);
    EXPECT_FLOAT_EQ(computed.a2, 0.06216945f);
    EXPECT_FLOAT_EQ(computed.a3, 0.00443633f);

    computed.set_resonance(1.0f);
    EXPECT_FLOAT_EQ(computed.k, 0.1f);
}

TEST(MultiModeFilter, SettersClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float requested;
        float stored;
    };
    for (const Case c : {Case{10.0f, 20.0f}, Case{-5.0f, 20.0f}, Case{nan, 20.0f},
                         Case{30000.0f, 0.49f * 44100.0f}, Case{5000.0f, 5000.0f}}) {
        MultiModeFilter filter;
        filter.set_cutoff(c.requested);
        EXPECT_EQ(filter.cutoff, c.stored) << c.requested;
        EXPECT_TRUE(std::isfinite(filter.a1) && std::isfinite(filter.a3));
    }
    for (const Case c : {Case{-1.0f, 0.0f}, Case{2.0f, 1.0f}, Case{nan, 0.0f}, Case{0.3f, 0.3f}}) {
        MultiModeFilter filter;
        filter.set_resonance(c.requested);
        EXPECT_EQ(filter.resonance, c.stored) << c.requested;
    }
}

TEST(MultiModeFilter, SampleRateReclampsCutoffAndKeepsStates) {
    MultiModeFilter filter;
    filter.set_cutoff(20000.0f);
    filter.process(1.0f);
    const float ic1 = filter.ic1eq;
    const float ic2 = filter.ic2eq;
    filter.set_sample_rate(22050.0f);
    EXPECT_EQ(filter.cutoff, 0.49f * 22050.0f);
    EXPECT_EQ(filter.ic1eq, ic1);
    EXPECT_EQ(filter.ic2eq, ic2);

    MultiModeFilter reference;
    reference.set_sample_rate(22050.0f);
    reference.set_cutoff(0.49f * 22050.0f);
    EXPECT_EQ(filter.a1, reference.a1);
    EXPECT_EQ(filter.a2, reference.a2);
}

// Steady-state gain of one mode at DC and at the cutoff (the tangent prewarp
// puts the analogue response exactly there): low- and high-pass meet at 1/k
// at the cutoff, band-pass peaks there at 1/k, band-reject notches it.
float steady_gain(uint8_t mode, float frequency, float resonance) {
    constexpr float rate = 48000.0f;
    MultiModeFilter filter;
    filter.set_sample_rate(rate);
    filter.set_cutoff(1000.0f);
    filter.set_resonance(resonance);
    filter.mode = mode;
    float peak = 0.0f;
    const int settle = 96000;
    for (int n = 0; n < settle + 4800; ++n) {
        const float phase =
            2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(n) / rate;
        const float x = frequency == 0.0f ? 1.0f : std::sin(phase);
        const float y = filter.process(x);
        if (n >= settle) peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

TEST(MultiModeFilter, ModesHaveTheirStateVariableResponses) {
    struct Case {
        uint8_t mode;
        float resonance;
        float dc_gain;
        float cutoff_gain;
    };
    for (const Case c : {Case{MultiModeFilter::LowPass, 0.0f, 1.0f, 0.5f},
                         Case{MultiModeFilter::HighPass, 0.0f, 0.0f, 0.5f},
                         Case{MultiModeFilter::BandPass, 0.0f, 0.0f, 0.5f},
                         Case{MultiModeFilter::BandReject, 0.0f, 1.0f, 0.0f},
                         Case{MultiModeFilter::BandPass, 1.0f, 0.0f, 10.0f}}) {
        EXPECT_NEAR(steady_gain(c.mode, 0.0f, c.resonance), c.dc_gain, 0.01f)
            << "mode " << int(c.mode);
        EXPECT_NEAR(steady_gain(c.mode, 1000.0f, c.resonance), c.cutoff_gain,
                    0.01f * std::max(1.0f, c.cutoff_gain))
            << "mode " << int(c.mode);
    }
}

TEST(MultiModeFilter, OffPassesInputAndHoldsStatesUntilSwitchedBack) {
    MultiModeFilter filter;
    filter.set_resonance(0.7f);
    for (int n = 0; n < 50; ++n)
        filter.process(n % 7 == 0 ? 1.0f : -0.25f);
    MultiModeFilter untouched = filter;

    filter.mode = MultiModeFilter::Off;
    for (float x : {0.3f, -1.5f, 1e-3f, 7.0f})
        EXPECT_EQ(filter.process(x), x);
    EXPECT_EQ(filter.ic1eq, untouched.ic1eq);
    EXPECT_EQ(filter.ic2eq, untouched.ic2eq);

    filter.mode = MultiModeFilter::LowPass;
    for (float x : {0.5f, -0.5f, 0.25f})
        EXPECT_EQ(filter.process(x), untouched.process(x));
}

TEST(MultiModeFilter, RatesBelowTheCutoffRangeStayStable) {
    // Below 40.8163 Hz [20, 0.49 × rate] is empty: the upper bound wins.
    for (float rate : {40.0f, 30.0f, 1.0f, 0.0f, -44100.0f}) {
        MultiModeFilter filter;
        filter.set_sample_rate(rate);
        filter.set_cutoff(1000.0f);
        filter.set_resonance(1.0f);
        float largest = 0.0f;
        for (int n = 0; n < 10000; ++n) {
            const float y = filter.process(n % 3 == 0 ? 1.0f : -1.0f);
            ASSERT_TRUE(std::isfinite(y)) << rate;
            largest = std::max(largest, std::fabs(y));
        }
        EXPECT_LT(largest, 100.0f) << rate;
    }
}

TEST(MultiModeFilter, CoefficientsFollowTheFloatFormulaExactly) {
    // g = tan(pi × cutoff / rate) with each step rounded to float, then
    // k, a1 = 1 / ((k + g) g + 1), a2 = a1 g, a3 = a2 g, for sweeps of
    // cutoffs at several rates, the rate changed between the sweeps.
    MultiModeFilter filter;
    for (float rate : {44100.0f, 96000.0f, 22050.0f, 48000.0f, 44056.3f, 768000.0f}) {
        filter.set_sample_rate(rate);
        for (float resonance : {0.0f, 0.37f, 1.0f}) {
            filter.set_resonance(resonance);
            for (float cutoff = 20.0f; cutoff < 0.49f * rate; cutoff = cutoff * 1.0173f + 0.31f) {
                filter.set_cutoff(cutoff);
                const float g = fast_tan(std::numbers::pi_v<float> * cutoff / rate);
                const float k = 2.0f - 1.9f * resonance;
                const float a1 = 1.0f / ((k + g) * g + 1.0f);
                ASSERT_EQ(filter.a1, a1) << rate << " Hz, cutoff " << cutoff;
                ASSERT_EQ(filter.a2, a1 * g) << rate << " Hz, cutoff " << cutoff;
                ASSERT_EQ(filter.a3, a1 * g * g) << rate << " Hz, cutoff " << cutoff;
                ASSERT_EQ(filter.k, k);
            }
        }
    }
}

TEST(MultiModeFilter, BatchedCutoffsEqualSettingEachFilter) {
    // Eleven filters (a full batch and a partial one) at assorted rates and
    // resonances, including rates whose tangent argument leaves [0, pi/2),
    // moved through a sweep of requests that also hits both clamps and NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float rates[] = {44100.0f, 48000.0f, 96000.0f,  22050.0f, 192000.0f, 8000.0f,
                           30.0f,    0.0f,     -44100.0f, 44100.0f, 88200.0f};
    constexpr std::size_t count = std::size(rates);
    MultiModeFilter batched[count];
    MultiModeFilter single[count];
    MultiModeFilter* pointers[count];
    for (std::size_t i = 0; i < count; ++i) {
        for (MultiModeFilter* f : {&batched[i], &single[i]}) {
            f->set_sample_rate(rates[i]);
            f->set_resonance(0.09f * static_cast<float>(i));
        }
        pointers[i] = &batched[i];
    }
    for (int step = 0; step < 400; ++step) {
        float requests[count];
        for (std::size_t i = 0; i < count; ++i) {
            requests[i] =
                step == 7 ? nan : 5.0f * std::pow(1.03f, static_cast<float>(step + 9 * i));
            single[i].set_cutoff(requests[i]);
        }
        MultiModeFilter::set_cutoffs(pointers, requests, count);
        for (std::size_t i = 0; i < count; ++i) {
            const MultiModeFilter& b = batched[i];
            const MultiModeFilter& s = single[i];
            ASSERT_EQ(std::bit_cast<uint32_t>(b.cutoff), std::bit_cast<uint32_t>(s.cutoff))
                << "filter " << i << ", step " << step;
            for (auto field : {&MultiModeFilter::k, &MultiModeFilter::a1, &MultiModeFilter::a2,
                               &MultiModeFilter::a3}) {
                ASSERT_EQ(std::bit_cast<uint32_t>(b.*field), std::bit_cast<uint32_t>(s.*field))
                    << "filter " << i << ", step " << step;
            }
        }
    }
}

TEST(MultiModeFilter, CutoffSetBackAfterABatchedMoveTakesItsCoefficientsAgain) {
    // A cutoff moved in a batch and then set back to where it was set alone: the
    // coefficients are those of the cutoff set back, at every resonance and rate.
    for (const float rate : {44100.0f, 96000.0f}) {
        for (const float resonance : {0.0f, 0.7f}) {
            MultiModeFilter own;
            own.set_sample_rate(rate);
            own.set_resonance(resonance);
            own.set_cutoff(1500.0f);
            MultiModeFilter moved = own;
            MultiModeFilter* pointer = &moved;
            const float up = 6000.0f;
            MultiModeFilter::set_cutoffs(&pointer, &up, 1);
            moved.set_cutoff(1500.0f);
            for (auto field : {&MultiModeFilter::k, &MultiModeFilter::a1, &MultiModeFilter::a2,
                               &MultiModeFilter::a3})
                EXPECT_EQ(std::bit_cast<uint32_t>(moved.*field),
                          std::bit_cast<uint32_t>(own.*field))
                    << rate << " Hz, resonance " << resonance;
        }
    }
}

TEST(MultiModeFilter, TangentArgumentIsTheCorrectlyRoundedQuotient) {
    // pi × cutoff through the double reciprocal of the rate equals the float
    // division (the network divides where that is cheaper): every cutoff the
    // clamp lets through at the common rates, every 61st float at the ends
    // of the plain range and at odd rates.
    struct Case {
        float rate;
        uint32_t step;
    };
    for (const Case c : {Case{44100.0f, 1}, Case{48000.0f, 1}, Case{96000.0f, 1}, Case{1.0f, 61},
                         Case{41.3f, 61}, Case{22050.0f, 61}, Case{44056.3f, 61},
                         Case{192000.0f, 61}, Case{768000.0f, 61}, Case{1e9f, 61}}) {
        const double reciprocal = 1.0 / static_cast<double>(c.rate);
        const float low = MultiModeFilter::clamp_cutoff(0.0f, c.rate);
        const float high = MultiModeFilter::clamp_cutoff(HUGE_VALF, c.rate);
        for (uint32_t bits = std::bit_cast<uint32_t>(low); bits <= std::bit_cast<uint32_t>(high);
             bits += c.step) {
            const float cutoff = std::bit_cast<float>(bits);
            const float quotient = std::numbers::pi_v<float> * cutoff / c.rate;
            ASSERT_EQ(
                std::bit_cast<uint32_t>(MultiModeFilter::tangent_argument(cutoff, reciprocal)),
                std::bit_cast<uint32_t>(quotient))
                << cutoff << " Hz at " << c.rate << " Hz";
        }
    }
}

TEST(FastTan, WithinTwoUnitsOfTheTrueTangentForEveryFloat) {
    // Every float from 2^-14 (below 20 Hz at 768 kHz) up to the largest
    // float below pi/2, which covers 0.49 × any rate: 126 million of them.
    const auto exact = [](double x) { return std::tan(x); };
    EXPECT_LE(testing::worst_ulps_over(0x1p-14f, fast_tan_last, fast_tan, exact), 2);
    // Below, the argument itself, which is the true value rounded.
    for (float x = 1e-30f; x < 0x1p-14f; x *= 1.01f) {
        EXPECT_EQ(fast_tan(x), x);
        EXPECT_EQ(static_cast<float>(exact(x)), x);
    }
}

TEST(FastTan, ArgumentsOutsideTheFilterRangeKeepTheLibraryResult) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(fast_tan(0.0f), 0.0f);
    EXPECT_TRUE(std::isnan(fast_tan(nan)));
    for (float x : {-0.3f, -1.2f, 1.5707964f, 2.0f, 100.0f})
        EXPECT_EQ(fast_tan(x), std::tan(x)) << x;
}

TEST(MultiModeFilter, StepFollowsTheStateVariableFormulaInFloat) {
    // Every mode against the step written out in its order, on an irregular
    // input, with the coefficients the filter holds.
    for (uint8_t mode : {MultiModeFilter::LowPass, MultiModeFilter::HighPass,
                         MultiModeFilter::BandPass, MultiModeFilter::BandReject}) {
        MultiModeFilter filter;
        filter.set_sample_rate(48000.0f);
        filter.set_cutoff(2345.6f);
        filter.set_resonance(0.83f);
        filter.mode = mode;
        float ic1 = 0.0f;
        float ic2 = 0.0f;
        for (int n = 0; n < 2000; ++n) {
            const float x = std::sin(0.37f * static_cast<float>(n)) + (n % 11 == 0 ? 0.8f : 0.0f);
            const float w = x - ic2;
            const float bp = filter.a1 * ic1 + filter.a2 * w;
            const float lp = ic2 + filter.a2 * ic1 + filter.a3 * w;
            ic1 = 2.0f * bp - ic1;
            ic2 = 2.0f * lp - ic2;
            const float hp = x - filter.k * bp - lp;
            const float outputs[] = {lp, hp, bp, hp + lp};
            ASSERT_EQ(filter.process(x), outputs[mode]) << "mode " << int(mode) << ", " << n;
        }
    }
}

} // namespace
} // namespace quorvin::dsp
