/*
 * Checks save_state and load_state on a parameter map holding one parameter of each kind. Saved
 * text is compact JSON with a version string, a params object keyed by identifier in sorted order,
 * each value tagged by type as bool, i32 or f32, and a fields object. Loading applies the entries
 * it can match and skips unknown identifiers or mistyped values. Text that is not such an object
 * makes the load fail and leaves every parameter as it was.
 */
#include <params/state.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace std::string_view_literals;

constexpr std::string_view colours[] = {"Red"sv, "Green"sv, "Blue"sv};

// A small map of every kind, deliberately not in identifier order.
struct Fixture {
    fw::FloatParam level{{.name = "Level",
                          .default_value = 0.8f,
                          .range = fw::FloatRange::linear(0.0f, 1.2f),
                          .unit = "",
                          .smoothing = fw::Smoothing::exponential(50.0f),
                          .value_to_text = {},
                          .text_to_value = {}}};
    fw::IntParam count{{.name = "Count", .default_value = 4, .min = 2, .max = 8}};
    fw::EnumParam colour{"Colour", 1, colours};
    fw::BoolParam on{"On", true};
    // The identifiers are listed out of alphabetical order, so the saved output shows whether keys
    // get sorted.
    fw::ParamMap map() {
        return {{"level", &level, ""},
                {"count", &count, ""},
                {"colour", &colour, "G"},
                {"b_on", &on, "G"}};
    }
};

TEST(SaveState, WritesCompactSortedJson) {
    Fixture f;
    // The enum is stored as its i32 index, not its name.
    EXPECT_EQ(fw::save_state(f.map(), "1.2.3"),
              R"({"version":"1.2.3","params":{"b_on":{"bool":true},"colour":{"i32":1},)"
              R"("count":{"i32":4},"level":{"f32":0.8}},"fields":{}})");
}

TEST(LoadState, AppliesKnownValuesAndSkipsTheRest) {
    Fixture f;
    const bool loaded =
        fw::load_state(f.map(),
                       R"({"version":"9.9","params":{"level":{"f32":0.25},"unknown":{"f32":1},)"
                       R"("count":{"f32":6.0},"colour":{"string":"Blue"},"b_on":{"bool":false}},)"
                       R"("fields":{"extra":"x"}})",
                       48000.0f);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(f.level.value(), 0.25f);
    // The next smoothed value is already 0.25, so a load snaps the smoother instead of gliding
    // from the old value.
    EXPECT_EQ(f.level.next_smoothed(), 0.25f); // smoother snapped, no glide from 0.8
    EXPECT_EQ(f.count.value(), 4);             // wrong value type
    EXPECT_EQ(f.colour.index(), 1);            // variant names are not stable identifiers
    EXPECT_FALSE(f.on.value());
}

TEST(LoadState, MendsFloatsAndKeepsSteppedValuesAsGiven) {
    Fixture f;
    ASSERT_TRUE(fw::load_state(f.map(),
                               R"({"params":{"level":{"f32":1e30},"count":{"i32":100},)"
                               R"("colour":{"i32":-7}}})",
                               std::nullopt));
    // 1e30 is clamped to the range maximum of 1.2, and the smoother snaps there even with no
    // sample rate given.
    EXPECT_EQ(f.level.value(), 1.2f); // clamped into the range
    EXPECT_EQ(f.level.next_smoothed(), 1.2f);
    // Stepped values are stored as given; the enum keeps -7 while checked_index brings it into
    // range.
    EXPECT_EQ(f.count.value(), 100); // readers clamp
    EXPECT_EQ(f.colour.index(), -7);
    EXPECT_EQ(f.colour.checked_index(), 0);

    // Null, an out-of-range number, a string, a value object with two members, a fractional i32,
    // an i32 of 2^32 and a bool written as 1: each entry is skipped and its default stays.
    for (const char* skipped :
         {R"({"params":{"level":{"f32":null}}})", R"({"params":{"level":{"f32":1e999}}})",
          R"({"params":{"level":{"f32":"0.5"}}})", R"({"params":{"level":{"f32":0.5,"i32":1}}})",
          R"({"params":{"count":{"i32":3.0}}})", R"({"params":{"count":{"i32":4294967296}}})",
          R"({"params":{"b_on":{"bool":1}}})"}) {
        Fixture g;
        fw::load_state(g.map(), skipped, 44100.0f);
        EXPECT_EQ(g.level.value(), 0.8f) << skipped;
        EXPECT_EQ(g.count.value(), 4) << skipped;
        EXPECT_TRUE(g.on.value()) << skipped;
    }
}

TEST(LoadState, RejectsAnythingThatIsNotAStateObject) {
    // Empty or blank text, non-objects, a missing or non-object params, trailing text, an
    // unterminated object, a non-string version, non-object fields and bytes that are not UTF-8.
    for (const std::string_view text :
         {""sv, "   "sv, "null"sv, "[]"sv, "{}"sv, R"({"params":[]})"sv,
          R"({"params":{"level":{"f32":0.1}}})"
          "garbage"sv,
          R"({"params":{"level":{"f32":0.1})"sv, R"({"version":1,"params":{}})"sv,
          R"({"params":{},"fields":[]})"sv, "\xff\xfe{"sv}) {
        Fixture f;
        // Half of the 0..1.2 range is 0.6, which must survive the failed load.
        f.level.set_normalized(0.5);
        EXPECT_FALSE(fw::load_state(f.map(), text, 48000.0f)) << text;
        EXPECT_FLOAT_EQ(f.level.value(), 0.6f) << text;
    }
}

TEST(State, RoundTripsThroughSaveAndLoad) {
    Fixture a;
    a.level.set_normalized(0.123);
    a.count.set_normalized(1.0);
    a.colour.set_normalized(1.0);
    a.on.set_normalized(0.0);
    const std::string saved = fw::save_state(a.map(), "1");

    Fixture b;
    ASSERT_TRUE(fw::load_state(b.map(), saved, 48000.0f));
    EXPECT_EQ(b.level.value(), a.level.value());
    // A normalised 1.0 selects the maximum of 8 and the last colour, index 2.
    EXPECT_EQ(b.count.value(), 8);
    EXPECT_EQ(b.colour.index(), 2);
    EXPECT_FALSE(b.on.value());
    // Saving the loaded map gives back exactly the same text.
    EXPECT_EQ(fw::save_state(b.map(), "1"), saved);
}

TEST(LoadState, KeysMayBeEscaped) {
    fw::FloatParam mix({.name = "Mix",
                        .default_value = 0.5f,
                        .range = fw::FloatRange::linear(0.0f, 1.0f),
                        .unit = "",
                        .smoothing = fw::Smoothing::none(),
                        .value_to_text = {},
                        .text_to_value = {}});
    const fw::ParamMap map = {{"mix", &mix, ""}};
    ASSERT_TRUE(fw::load_state(
        map, R"( { "params" : { "m\u0069x" : { "\u0066\u0033\u0032" : 0.25 } } } )", 48000.0f));
    EXPECT_EQ(mix.value(), 0.25f);
    // A repeated "params" member replaces the earlier one, as a repeated key does.
    ASSERT_TRUE(fw::load_state(map, R"({"params":{"mix":{"f32":0.75}},"params":{}})", 48000.0f));
    EXPECT_EQ(mix.value(), 0.25f);
}

} // namespace
