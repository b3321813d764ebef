/*
 * Checks the parameter types FloatParam, IntParam, EnumParam and BoolParam through the common
 * Param interface, together with param_hash and find_param over a ParamMap. Each parameter keeps a
 * plain value and converts it to and from a normalised value in 0..1 for the host; a float also
 * feeds a smoother whose step count comes from the smoothing time and the sample rate. Floats are
 * clamped into their range and refuse NaN and infinity, while int and enum parameters store the
 * plain value as given and clamp only when it is read. Text goes both ways, through optional
 * value_to_text and text_to_value functions or built-in rules, and a float's normalised value must
 * survive being stored as its plain value and set again.
 */
#include <params/param.h>
#include <params/param_map.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace std::string_view_literals;

// Three variants give the enum two steps, and a normalised 1.0 names the last one, S&H.
constexpr std::string_view shapes[] = {"Sine"sv, "Saw"sv, "S&H"sv};

// The range is -24..6 dB, so a normalised n gives -24 + 30n: 0.6 is -6 dB and 0.9 is 3 dB. The
// smoothing time of 10 gives 10 steps at a 1000 Hz sample rate. There is no parser, so text input
// goes through the built-in unit-stripping rule.
fw::FloatParam gain_param() {
    return fw::FloatParam({.name = "Gain",
                           .default_value = 0.0f,
                           .range = fw::FloatRange::linear(-24.0f, 6.0f),
                           .unit = " dB",
                           .smoothing = fw::Smoothing::exponential(10.0f),
                           .value_to_text = [](float v) { return std::to_string(v); },
                           .text_to_value = {}});
}

// The parser answers only "nan", "inf" and "150" and refuses everything else, so
// HostTextConversion can see what happens to a non-finite or out-of-range result.
fw::FloatParam percent_param() {
    return fw::FloatParam(
        {.name = "Mix",
         .default_value = 0.5f,
         .range = fw::FloatRange::linear(0.0f, 1.0f),
         .unit = " %",
         .smoothing = fw::Smoothing::none(),
         .value_to_text = [](float v) { return std::to_string(static_cast<int>(v * 100)); },
         .text_to_value = [](std::string_view t) -> std::optional<float> {
             if (t == "nan") return std::numeric_limits<float>::quiet_NaN();
             if (t == "inf") return std::numeric_limits<float>::infinity();
             if (t == "150") return 1.5f;
             return std::nullopt;
         }});
}

TEST(Param, KindsReportTheirStepsAndFlags) {
    const auto gain = gain_param();
    const fw::IntParam count({.name = "Nodes", .default_value = 4, .min = 2, .max = 8});
    const fw::IntParam mask({.name = "Links", .default_value = 1, .max = 255, .hidden = true});
    const fw::EnumParam shape("Shape", 0, shapes);
    const fw::BoolParam sync("Sync", true);

    EXPECT_EQ(gain.kind(), fw::ParamKind::Float);
    // 0 steps marks a continuous float; an int counts max - min = 6, the enum counts its variants
    // less one = 2, and a bool counts 1.
    EXPECT_EQ(gain.step_count(), 0);
    EXPECT_EQ(count.step_count(), 6);
    EXPECT_EQ(shape.step_count(), 2);
    EXPECT_EQ(sync.step_count(), 1);
    EXPECT_FALSE(count.is_hidden());
    EXPECT_TRUE(mask.is_hidden());
    EXPECT_EQ(gain.unit(), " dB");
    // A bool that defaults to true reports 1.0 as its default normalised value.
    EXPECT_EQ(sync.default_normalized(), 1.0);
    EXPECT_TRUE(sync.value());
}

TEST(Param, SetNormalizedStoresEveryCellAndTargetsTheSmoother) {
    auto gain = gain_param();
    gain.set_sample_rate(1000.0f); // 10 ms -> 10 steps
    gain.set_normalized(0.9);
    // 0.9 on -24..6 gives -24 + 0.9 * 30 = 3.0; with no modulation, the unmodulated readings are
    // the same.
    EXPECT_FLOAT_EQ(gain.value(), 3.0f);
    EXPECT_FLOAT_EQ(gain.unmodulated_value(), 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(gain.normalized()), 0.9f);
    EXPECT_FLOAT_EQ(static_cast<float>(gain.unmodulated_normalized()), 0.9f);
    // A set starts a 10-step ramp toward the new value; reset_smoother jumps to the target, so the
    // next smoothed sample is the value itself.
    EXPECT_EQ(gain.smoother().steps_left(), 10);
    EXPECT_EQ(gain.smoother().target(), gain.value());

    gain.reset_smoother();
    EXPECT_EQ(gain.next_smoothed(), gain.value());

    // Out-of-range normalised values clamp; NaN is refused.
    gain.set_normalized(7.0);
    EXPECT_EQ(gain.value(), 6.0f);
    gain.set_normalized(std::numeric_limits<double>::quiet_NaN());
    // The NaN set leaves the previous 6.0 in place.
    EXPECT_EQ(gain.value(), 6.0f);
}

TEST(Param, SetPlainKeepsSteppedValuesAsGivenButFloatsInRange) {
    fw::IntParam count({.name = "Nodes", .default_value = 4, .min = 2, .max = 8});
    // Int values are stored unclamped: value() reads 100, clamped_value reads 8, and the
    // normalised value comes from the clamped one.
    count.set_plain(100);
    EXPECT_EQ(count.value(), 100);
    EXPECT_EQ(count.clamped_value(), 8);
    EXPECT_EQ(count.normalized(), 1.0);

    fw::EnumParam shape("Shape", 0, shapes);
    // Enums also store -4 as given and fall back to the first variant in checked_index and in
    // text, even for plain values well past the end.
    shape.set_plain(-4);
    EXPECT_EQ(shape.index(), -4);
    EXPECT_EQ(shape.checked_index(), 0);
    EXPECT_EQ(shape.to_text(shape.normalized(), true), "Sine");
    EXPECT_EQ(shape.plain_to_text(99, false), "Sine");
    // Beyond the last variant as well: the normalised value a host sees is the first one's,
    // the variant the readers use, never the last one's.
    for (const double stored : {-4.0, 3.0, 99.0}) {
        shape.set_plain(stored);
        EXPECT_EQ(shape.checked_index(), 0) << stored;
        EXPECT_EQ(shape.normalized(), 0.0) << stored;
        EXPECT_EQ(shape.unmodulated_normalized(), 0.0) << stored;
        EXPECT_EQ(shape.to_text(shape.normalized(), false), "Sine") << stored;
    }

    auto gain = gain_param();
    // Floats clamp when set, so 1e30 becomes the top, 6.0. Infinity and NaN are both refused, so
    // -3.0 survives both calls.
    gain.set_plain(1e30);
    EXPECT_EQ(gain.value(), 6.0f);
    gain.set_plain(-3.0);
    EXPECT_EQ(gain.value(), -3.0f);
    gain.set_plain(std::numeric_limits<double>::infinity());
    gain.set_plain(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(gain.value(), -3.0f);
}

// A float parameter with no smoothing, unit or text functions, for tests that change only the
// range and the default.
fw::FloatParam float_param(fw::FloatRange range, float default_value) {
    return fw::FloatParam({.name = "Value",
                           .default_value = default_value,
                           .range = range,
                           .unit = "",
                           .smoothing = fw::Smoothing::none(),
                           .value_to_text = {},
                           .text_to_value = {}});
}

// A state holds a float's plain value and nothing else, so the normalised value a host reads
// after a set must be the one a load recomputes from that plain value; and a host that sets
// what it read (an echo, a recorded automation) must not move the value.
TEST(Param, FloatReadsBackAfterItsPlainValueIsStoredAgainAndSetsBackWhatItReports) {
    const fw::FloatRange ranges[] = {
        fw::FloatRange::linear(-24.0f, 6.0f),
        fw::FloatRange::linear(0.0f, 0.99f),
        fw::FloatRange::skewed(0.1f, 10000.0f, fw::skew_factor(-2.0f)),
        fw::FloatRange::skewed(20.0f, 20000.0f, fw::skew_factor(-2.0f)),
        fw::FloatRange::skewed(0.1f, 20.0f, fw::skew_factor(-1.5f)),
    };
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const fw::FloatRange& range : ranges) {
        // set takes normalised values as a host would, while loaded gets only the plain value, as
        // a state load does.
        auto set = float_param(range, range.min);
        auto loaded = float_param(range, range.min);
        int failures = 0;
        for (int i = 0; i < 20000; ++i) {
            const double n = i < 3 ? 0.5 * i : unit(random); // 0, 0.5, 1 and random ones
            set.set_normalized(n);
            const double reported = set.normalized();
            const float plain = set.value();
            EXPECT_EQ(set.unmodulated_normalized(), reported);
            loaded.set_plain(plain);
            // Setting back the reported normalised value must leave the plain value where it was.
            set.set_normalized(reported);
            const bool same = loaded.normalized() == reported && loaded.value() == plain &&
                              set.value() == plain && set.normalized() == reported;
            // Every failure is counted, but only the first three for each range are printed.
            if (!same && ++failures <= 3)
                ADD_FAILURE() << "range " << range.min << ".." << range.max << ": set " << n
                              << " reads " << reported << " (plain " << plain << "), loaded "
                              << loaded.normalized() << ", set again " << set.normalized()
                              << " (plain " << set.value() << ")";
        }
    }

    // A value that rounds to the range's end reads as the end from the moment it is set.
    auto cutoff = float_param(fw::FloatRange::skewed(20.0f, 20000.0f, 0.25f), 1000.0f);
    // The set normalised value 0.000124 gives a plain value of exactly 20.0, so the reading
    // afterwards is 0.0, not 0.000124.
    cutoff.set_normalized(0.000124);
    EXPECT_EQ(cutoff.value(), 20.0f);
    EXPECT_EQ(cutoff.normalized(), 0.0);

    // The default is reported by the same rule, and setting it lands on the default itself:
    // 1.0 on this skew, which the plain normalisation (0.33466354) would miss by a step.
    auto rate = float_param(fw::FloatRange::skewed(0.1f, 20.0f, fw::skew_factor(-1.5f)), 1.0f);
    EXPECT_EQ(rate.normalized(), rate.default_normalized());
    EXPECT_NEAR(rate.default_normalized(), 0.334664, 1e-6);
    // Moving away first makes the next set a real change rather than a repeat of the current
    // value.
    rate.set_normalized(0.5);
    rate.set_normalized(rate.default_normalized());
    EXPECT_EQ(rate.value(), 1.0f);
    EXPECT_EQ(rate.normalized(), rate.default_normalized());
}

TEST(Param, TextsFollowTheKindRules) {
    const auto gain = gain_param();
    // 0.9 maps to 3.0 dB, printed through value_to_text; the unit is appended only when the flag
    // is true.
    EXPECT_EQ(gain.to_text(0.9, false), std::to_string(3.0f));
    EXPECT_EQ(gain.to_text(0.9, true), std::to_string(3.0f) + " dB");

    const fw::IntParam count({.name = "Nodes", .default_value = 4, .min = 2, .max = 8});
    // 0.5 on 2..8 is 2 + 0.5 * 6 = 5.
    EXPECT_EQ(count.to_text(0.5, true), "5");
    const fw::EnumParam shape("Shape", 2, shapes);
    EXPECT_EQ(shape.to_text(1.0, true), "S&H");
    const fw::BoolParam sync("Sync", false);
    // A bool prints On or Off.
    EXPECT_EQ(sync.to_text(1.0, false), "On");
    EXPECT_EQ(sync.to_text(0.0, false), "Off");
}

TEST(Param, TextOfANormalisedValueIsTheTextOfTheValueSet) {
    // The way back from a normalised value lands on a neighbour of the value that was set
    // (41.25 -> 41.250008); the host must still be shown the value itself.
    const fw::FloatParam time({.name = "Time",
                               .default_value = 10.0f,
                               .range = fw::FloatRange::skewed(0.1f, 10000.0f, 0.25f),
                               .unit = " ms",
                               .smoothing = fw::Smoothing::none(),
                               .value_to_text = {},
                               .text_to_value = {}});
    const fw::FloatParam reso({.name = "Reso",
                               .default_value = 0.5f,
                               .range = fw::FloatRange::linear(0.0f, 0.99f),
                               .unit = "",
                               .smoothing = fw::Smoothing::none(),
                               .value_to_text = {},
                               .text_to_value = {}});
    struct Case {
        const fw::FloatParam& param;
        float plain;
        std::string_view text;
    };
    const Case cases[] = {
        {time, 10.0f, "10.0 ms"},       {time, 41.25f, "41.25 ms"},
        {time, 0.875f, "0.875 ms"},     {time, 100.0f, "100.0 ms"},
        {time, 1000.0f, "1000.0 ms"},   {time, 0.1f, "0.1 ms"},
        {time, 10000.0f, "10000.0 ms"}, {time, 1234.567f, "1234.567 ms"},
        {reso, 0.99f, "0.99"}, // never a shorter neighbour outside the range ("1")
        {reso, 0.37f, "0.37"},
    };
    for (const Case& c : cases) {
        // The text must be the same whether it starts from the normalised value or from the plain
        // value directly.
        EXPECT_EQ(c.param.to_text(c.param.plain_to_normalized(c.plain), true), c.text) << c.plain;
        EXPECT_EQ(c.param.plain_to_text(c.plain, true), c.text) << c.plain;
    }
    // Without the unit flag the text is the number alone.
    EXPECT_EQ(time.to_text(time.default_normalized(), false), "10.0");
}

TEST(Param, HostTextConversion) {
    const auto gain = gain_param();
    const auto percent = percent_param();
    const fw::IntParam count({.name = "Nodes", .default_value = 4, .min = 2, .max = 8});
    const fw::EnumParam shape("Shape", 0, shapes);
    const fw::BoolParam sync("Sync", false);

    struct Case {
        const fw::Param& param;
        std::string_view text;
        std::optional<double> normalized;
    };
    // The gain unit " dB" includes its space, so "-6 dB" strips to -6, giving (-6 + 24) / 30 =
    // 0.6, while "-6dB" keeps its letters and is refused. Counts accept whole numbers only and
    // clamp even past the int range. Enum names must match exactly after trimming. ON and True in
    // any case give 1.0, and any other bool text gives 0.0 rather than a refusal.
    const Case cases[] = {
        // No parser: the unit is stripped from the end and a decimal number read.
        {gain, "-6 dB", 0.6},
        {gain, "  -6  ", 0.6},
        {gain, "-6dB", std::nullopt},
        {gain, "100", 1.0}, // clamped into the range
        {gain, "nan", std::nullopt},
        {gain, "-Infinity dB", std::nullopt},
        // With a parser: non-finite results are refused, out-of-range ones clamped.
        {percent, "150", 1.0},
        {percent, "nan", std::nullopt},
        {percent, "inf", std::nullopt},
        {percent, "abc", std::nullopt},
        {count, " 5 ", 0.5},
        {count, "+8", 1.0},
        {count, "-8", 0.0}, // clamped into the range
        {count, "+-8", std::nullopt},
        {count, "99999999999", 1.0},
        {count, "5.5", std::nullopt},
        {count, "", std::nullopt},
        {shape, " S&H ", 1.0},
        {shape, "s&h", std::nullopt},
        {sync, "ON", 1.0},
        {sync, " True ", 1.0},
        {sync, "yes", 0.0},
        {sync, "", 0.0},
    };
    for (const Case& c : cases) {
        const auto result = c.param.text_to_normalized(c.text);
        ASSERT_EQ(result.has_value(), c.normalized.has_value()) << c.param.name() << " " << c.text;
        if (result) {
            // Results are compared within 1e-6 because they are computed from floats.
            EXPECT_NEAR(*result, *c.normalized, 1e-6) << c.param.name() << " " << c.text;
        }
    }
}

TEST(ParamHash, StaysBelowTheReservedRangeAndNeverChanges) {
    // param_hash is constexpr, so this is checked at compile time: the empty string gives the
    // FNV-1a offset basis with the top bit cleared, and the mask keeps every hash below
    // 0x80000000.
    static_assert(fw::param_hash("") == (2166136261u & 0x7fffffffu));
    EXPECT_EQ(fw::param_hash("a"), 0xe40c292cu & 0x7fffffffu); // FNV-1a of "a"
    // Appending a single character changes the hash.
    EXPECT_NE(fw::param_hash("mix"), fw::param_hash("mix_"));
}

TEST(ParamMap, FindsEntriesByIdentifier) {
    auto gain = gain_param();
    fw::BoolParam sync("Sync", false);
    // Each entry pairs an identifier with a parameter pointer; lookup goes by identifier, not by
    // display name, and a miss returns nullptr.
    const fw::ParamMap map = {{"gain", &gain, ""}, {"sync", &sync, "Group"}};
    EXPECT_EQ(fw::find_param(map, "sync"), &sync);
    EXPECT_EQ(fw::find_param(map, "nope"), nullptr);
}

} // namespace
