/*
 * Checks that each kind of parameter is written as one call on the setter, carrying the parameter
 * and its normalised value. RecordingSetter keeps the calls in order for comparison. The cases
 * cover clamping, skew, exact plain values and a 28-bit integer range.
 */
#include "framework/gui/param_write.h"
#include "framework/gui/testing/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace fw::gui {
namespace {

// There are four variants, so an enum index normalises as index / 3; index 2 gives 2/3.
constexpr std::array<std::string_view, 4> modes{"Off", "Full", "With Input", "Partial"};

FloatParamSpec float_settings(std::string name, float default_value, FloatRange range) {
    FloatParamSpec s;
    s.name = std::move(name);
    s.default_value = default_value;
    s.range = range;
    return s;
}

struct Params {
    FloatParam linear{float_settings("Mix", 0.5f, FloatRange::linear(0.0f, 1.0f))};
    FloatParam skewed{
        float_settings("Delay", 250.0f, FloatRange::skewed(1.0f, 5000.0f, skew_factor(-2.0f)))};
    FloatParam rate{
        float_settings("Rate", 1.0f, FloatRange::skewed(0.1f, 20.0f, skew_factor(-1.5f)))};
    // The range is 2 to 8, so a plain 5 normalises to (5 - 2) / 6 = 0.5, 40 clamps to 1.0 and -3
    // clamps to 0.0.
    IntParam count{{.name = "Nodes", .default_value = 4, .min = 2, .max = 8}};
    // Adjacent masks differ by 2^-28 once normalised, which is finer than a float's spacing of
    // 2^-24 near 1. Only a value kept at more than float precision can pass the round trip below.
    IntParam mask{
        {.name = "Links", .default_value = 1, .min = 0, .max = (1 << 28) - 1, .hidden = true}};
    EnumParam mode{"Freeze", 0, modes};
    BoolParam mute{"Mute", false};
};

TEST(ParamWrite, EachKindIsOnePlainSetOfItsNormalisedValue) {
    Params p;
    RecordingSetter setter;
    set_float(setter, p.linear, 0.25f);
    set_float(setter, p.skewed, 1250.0f);
    set_float(setter, p.skewed, 99999.0f); // the range clamps
    set_int(setter, p.count, 5);
    set_enum(setter, p.mode, 2);
    set_bool(setter, p.mute, true);
    set_bool(setter, p.mute, false);

    struct Expected {
        const Param* param;
        double normalized;
    };
    const Expected expected[] = {
        {&p.linear, 0.25},    {&p.skewed, p.skewed.plain_to_normalized(1250.0f)},
        {&p.skewed, 1.0},     {&p.count, 0.5}, // (5 - 2) / (8 - 2)
        {&p.mode, 2.0 / 3.0},                  // index / (variants - 1)
        {&p.mute, 1.0},       {&p.mute, 0.0},
    };
    ASSERT_EQ(setter.calls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(setter.calls[i].param, expected[i].param) << i;
        EXPECT_DOUBLE_EQ(setter.calls[i].normalized, expected[i].normalized) << i;
    }
    // A linear map would give 1250 / 5000 = 0.25, so a different result shows the skew factor
    // shapes the value.
    EXPECT_NE(p.skewed.range().normalize(1250.0f), 1250.0f / 5000.0f) << "skew is applied";
}

TEST(ParamWrite, AFloatLandsOnThePlainValueItIsGiven) {
    Params p;
    RecordingSetter setter;
    // The range holds 0.35 Hz, but its bare normalisation comes back a step beside it.
    const FloatRange& range = p.rate.range();
    // This is the test's precondition: if the bare round trip were exact, the checks below would
    // prove nothing.
    ASSERT_NE(range.unnormalize(range.normalize(0.35f)), 0.35f);
    set_float(setter, p.rate, 0.35f);
    EXPECT_EQ(p.rate.value(), 0.35f);
    // Exact equality shows the setter got the same normalised value the parameter now reports.
    EXPECT_EQ(setter.calls.back().normalized, p.rate.normalized()) << "sent what it reports";
}

TEST(ParamWrite, AWideMaskSurvivesTheNormalisedRoundTripExactly) {
    Params p;
    RecordingSetter setter;
    for (int32_t mask : {0, 1, 0x0ABCDEF, (1 << 28) - 2, (1 << 28) - 1}) {
        set_int(setter, p.mask, mask);
        EXPECT_EQ(p.mask.value(), mask);
        EXPECT_EQ(p.mask.normalized_to_plain(setter.calls.back().normalized), double(mask));
    }
}

TEST(ParamWrite, OutOfRangeValuesAreClampedNotPassedOn) {
    Params p;
    RecordingSetter setter;
    set_int(setter, p.count, 40);
    set_int(setter, p.count, -3);
    // 9 is past the last index, 3, and -1 is before 0, so these clamp to 1.0 and 0.0, as the
    // integer did.
    set_enum(setter, p.mode, 9);
    set_enum(setter, p.mode, -1);
    ASSERT_EQ(setter.calls.size(), 4u);
    EXPECT_EQ(setter.calls[0].normalized, 1.0);
    EXPECT_EQ(setter.calls[1].normalized, 0.0);
    EXPECT_EQ(setter.calls[2].normalized, 1.0);
    EXPECT_EQ(setter.calls[3].normalized, 0.0);
}

} // namespace
} // namespace fw::gui
