/*
 * Checks the host-state text of QuorvinParams. fw::save_state writes each parameter under its id
 * with an f32, i32 or bool tag, and fw::load_state reads such text back into a ParamMap at a
 * sample rate and reports whether it loaded. The tests pin a fresh instance's text byte for byte,
 * reload a saved state to identical text, and apply partial, extreme, random, mutated and deeply
 * nested input. Through all of it, a load either succeeds into in-range values or fails and leaves
 * every value as it was.
 */
#include "params/quorvin_params.h"

#include <params/state.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvin::params;

// Written into every saved text as its version field, so default_state must change with it; the
// loads below pass another version or none and still succeed.
constexpr std::string_view version = "0.2.1";

// Ids appear in byte order, so drive_1 precedes drive_type_1 and each family's 1 to 8 run
// together. Stepped and integer values are i32, switches bool, and floats always carry a decimal
// point, as in 100.0. The fuzz test mutates this text as its well-formed starting point.
const std::string default_state =
    R"({"version":"0.2.1","params":{"damping":{"f32":0.0},"delay_division_1":{"i32":5},)"
    R"("delay_division_2":{"i32":5},"delay_division_3":{"i32":5},"delay_division_4":{"i32":5},)"
    R"("delay_division_5":{"i32":5},"delay_division_6":{"i32":5},"delay_division_7":{"i32":5},)"
    R"("delay_division_8":{"i32":5},"delay_ms_1":{"f32":100.0},"delay_ms_2":{"f32":150.0},)"
    R"("delay_ms_3":{"f32":200.0},"delay_ms_4":{"f32":250.0},"delay_ms_5":{"f32":300.0},)"
    R"("delay_ms_6":{"f32":350.0},"delay_ms_7":{"f32":400.0},"delay_ms_8":{"f32":450.0},)"
    R"("delay_sync_1":{"bool":false},"delay_sync_2":{"bool":false},)"
    R"("delay_sync_3":{"bool":false},"delay_sync_4":{"bool":false},)"
    R"("delay_sync_5":{"bool":false},"delay_sync_6":{"bool":false},)"
    R"("delay_sync_7":{"bool":false},"delay_sync_8":{"bool":false},"drive_1":{"f32":0.0},)"
    R"("drive_2":{"f32":0.0},"drive_3":{"f32":0.0},"drive_4":{"f32":0.0},"drive_5":{"f32":0.0},)"
    R"("drive_6":{"f32":0.0},"drive_7":{"f32":0.0},"drive_8":{"f32":0.0},)"
    R"("drive_type_1":{"i32":0},"drive_type_2":{"i32":0},"drive_type_3":{"i32":0},)"
    R"("drive_type_4":{"i32":0},"drive_type_5":{"i32":0},"drive_type_6":{"i32":0},)"
    R"("drive_type_7":{"i32":0},"drive_type_8":{"i32":0},"exc_attack":{"f32":0.0},)"
    R"("exc_impulse_decay":{"f32":500.0},"exc_impulse_filter":{"i32":1},)"
    R"("exc_impulse_fine":{"f32":0.0},"exc_impulse_freq":{"f32":1000.0},)"
    R"("exc_impulse_reso":{"f32":0.5},"exc_level":{"f32":0.5},"exc_noise_color":{"i32":0},)"
    R"("exc_noise_dur":{"f32":50.0},"exc_osc_decay":{"f32":500.0},"exc_osc_fine":{"f32":0.0},)"
    R"("exc_osc_freq":{"f32":440.0},"exc_osc_wave":{"i32":0},"exc_pitch_track":{"bool":false},)"
    R"("exc_retrig_rate":{"f32":4.0},"exc_source":{"i32":0},"exc_spread":{"f32":1.0},)"
    R"("exc_trigger_mode":{"i32":0},"exc_velocity":{"f32":0.0},"filter_freq_1":{"f32":2000.0},)"
    R"("filter_freq_2":{"f32":2000.0},"filter_freq_3":{"f32":2000.0},)"
    R"("filter_freq_4":{"f32":2000.0},"filter_freq_5":{"f32":2000.0},)"
    R"("filter_freq_6":{"f32":2000.0},"filter_freq_7":{"f32":2000.0},)"
    R"("filter_freq_8":{"f32":2000.0},"filter_reso_1":{"f32":0.0},"filter_reso_2":{"f32":0.0},)"
    R"("filter_reso_3":{"f32":0.0},"filter_reso_4":{"f32":0.0},"filter_reso_5":{"f32":0.0},)"
    R"("filter_reso_6":{"f32":0.0},"filter_reso_7":{"f32":0.0},"filter_reso_8":{"f32":0.0},)"
    R"("filter_type_1":{"i32":0},"filter_type_2":{"i32":0},"filter_type_3":{"i32":0},)"
    R"("filter_type_4":{"i32":0},"filter_type_5":{"i32":0},"filter_type_6":{"i32":0},)"
    R"("filter_type_7":{"i32":0},"filter_type_8":{"i32":0},"freeze_mode":{"i32":0},)"
    R"("gain_1":{"f32":0.0},"gain_2":{"f32":0.0},"gain_3":{"f32":0.0},"gain_4":{"f32":0.0},)"
    R"("gain_5":{"f32":0.0},"gain_6":{"f32":0.0},"gain_7":{"f32":0.0},"gain_8":{"f32":0.0},)"
    R"("global_fb":{"f32":0.8},"invert_1":{"bool":false},"invert_2":{"bool":false},)"
    R"("invert_3":{"bool":false},"invert_4":{"bool":false},"invert_5":{"bool":false},)"
    R"("invert_6":{"bool":false},"invert_7":{"bool":false},"invert_8":{"bool":false},)"
    R"("mix":{"f32":0.5},"mod_depth":{"f32":0.0},"mod_division":{"i32":5},)"
    R"("mod_rate":{"f32":1.0},"mod_shape":{"i32":0},"mod_sync":{"bool":false},)"
    R"("mod_target":{"i32":0},"mute_1":{"bool":false},"mute_2":{"bool":false},)"
    R"("mute_3":{"bool":false},"mute_4":{"bool":false},"mute_5":{"bool":false},)"
    R"("mute_6":{"bool":false},"mute_7":{"bool":false},"mute_8":{"bool":false},)"
    R"("node_count":{"i32":4},"node_links":{"i32":1},"output":{"f32":3.0},)"
    R"("stereo_spread":{"f32":0.0}},"fields":{}})";

TEST(HostState, DefaultStateIsTheGoldenText) {
    QuorvinParams params;
    EXPECT_EQ(fw::save_state(params.param_map(), version), default_state);
}

// Values chosen to be hard to carry through text: an output position with many digits, and
// node_links at 2^27 + 1 = 134217729, which needs 28 significant bits and so cannot be held
// exactly by a float's 24-bit significand.
TEST(HostState, SetValuesSurviveSaveAndLoad) {
    QuorvinParams a;
    a.mix.set_normalized(0.3);
    a.output.set_normalized(0.123456);
    a.node_links.set_normalized(a.node_links.plain_to_normalized((1 << 27) + 1));
    a.nodes[6].filter_freq.set_normalized(0.77);
    a.nodes[2].delay_division.set_normalized(1.0);
    a.exciter.exc_pitch_track.set_normalized(1.0);
    a.modulation.mod_rate.set_normalized(0.01);
    const std::string saved = fw::save_state(a.param_map(), version);

    QuorvinParams b;
    ASSERT_TRUE(fw::load_state(b.param_map(), saved, 48000.0f));
    // Saving the loaded copy again must give the same text, which covers every parameter rather
    // than only the few compared below.
    EXPECT_EQ(fw::save_state(b.param_map(), version), saved);
    EXPECT_EQ(b.output.value(), a.output.value());
    EXPECT_EQ(b.node_links.value(), (1 << 27) + 1);
    EXPECT_EQ(variant<NoteDivision>(b.nodes[2].delay_division), NoteDivision::ThirtySecond);
    EXPECT_TRUE(b.exciter.exc_pitch_track.value());
}

// The state names an older version, an unknown id, node_count under the f32 tag although it is
// saved as i32, and division index 13, and its fields object carries a key; the load still reports
// success.
TEST(HostState, PartialStateChangesOnlyWhatItNamesAndFits) {
    QuorvinParams params;
    ASSERT_TRUE(fw::load_state(params.param_map(),
                               R"({"version":"0.1.0","params":{"mix":{"f32":0.25},)"
                               R"("no_such_param":{"f32":0.5},"node_count":{"f32":6.0},)"
                               R"("delay_division_3":{"i32":13}},"fields":{"x":"y"}})",
                               44100.0f));
    EXPECT_EQ(params.mix.value(), 0.25f);
    // Loading snaps the smoother, so its first step already returns 0.25 instead of gliding from
    // the 0.5 default.
    EXPECT_EQ(params.mix.next_smoothed(), 0.25f);
    // The f32-tagged entry is not taken for this i32 parameter, so the default 4 remains.
    EXPECT_EQ(params.node_count.value(), 4);
    // delay_division_3 lands on nodes[2]: ids count from 1, the array from 0. Index 13 shows as
    // 1/32.
    EXPECT_EQ(
        params.nodes[2].delay_division.to_text(params.nodes[2].delay_division.normalized(), true),
        "1/32");

    // Everything else is untouched.
    QuorvinParams reference;
    // The reference applies only the two expected changes, so equal saved texts prove that the
    // unknown id and the rejected node_count entry moved nothing else.
    reference.mix.set_plain(0.25);
    reference.nodes[2].delay_division.set_plain(13);
    EXPECT_EQ(fw::save_state(params.param_map(), version),
              fw::save_state(reference.param_map(), version));
}

// Every float inside its range and finite, every stepped value readable without stepping
// outside a table.
void expect_valid(const fw::ParamMap& map, const std::string& input) {
    // Only float and enum parameters get further checks; other kinds, such as node_count, may hold
    // any loaded value and are checked for their normalized position alone.
    for (const auto& entry : map) {
        const fw::Param& param = *entry.param;
        const double normalized = param.normalized();
        ASSERT_TRUE(normalized >= 0.0 && normalized <= 1.0) << entry.id << " after " << input;
        if (param.kind() == fw::ParamKind::Float) {
            const auto& fp = static_cast<const fw::FloatParam&>(param);
            ASSERT_TRUE(std::isfinite(fp.value())) << entry.id << " after " << input;
            ASSERT_GE(fp.value(), fp.range().min) << entry.id;
            ASSERT_LE(fp.value(), fp.range().max) << entry.id;
            // Steps the smoother once, so a non-finite glide shows up even when value() looks
            // right.
            ASSERT_TRUE(std::isfinite(fp.next_smoothed())) << entry.id;
        }
        if (param.kind() == fw::ParamKind::Enum) {
            const auto& ep = static_cast<const fw::EnumParam&>(param);
            ASSERT_LT(ep.checked_index(), ep.variant_count());
            ASSERT_FALSE(param.to_text(normalized, true).empty());
        }
    }
}

std::vector<double> plain_values(const fw::ParamMap& map) {
    std::vector<double> values;
    for (const auto& entry : map)
        values.push_back(entry.param->plain());
    return values;
}

// Makes one to four random edits so the parser meets text that is almost right. The tokens aim at
// JSON structure, type tags, numbers above the float maximum near 3.4e38 (1e39), below its
// smallest subnormal (1e-46), one past INT32_MAX, beyond 64 bits, non-JSON NaN, an escaped NUL, a
// byte never valid in UTF-8, and the start of a second mix entry.
std::string mutate(std::string text, std::mt19937& random) {
    static const std::string_view tokens[] = {"{",        "}",
                                              "[",        "]",
                                              ",",        ":",
                                              "\"",       "null",
                                              "true",     "1e39",
                                              "-1e999",   "NaN",
                                              "\"f32\"",  "\"i32\"",
                                              "\"bool\"", "2147483648",
                                              "-0.0",     "\\u0000",
                                              "\xff",     "\"mix\":{\"f32\":",
                                              "1e-46",    "99999999999999999999"};
    const int edits = 1 + static_cast<int>(random() % 4);
    // Stops once an erase or truncation empties the text, since random() % text.size() would then
    // divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = random() % text.size();
        switch (random() % 5) {
        case 0:
            text[at] = static_cast<char>(random());
            break;
        case 1:
            text.erase(at, 1 + random() % 8);
            break;
        case 2:
            text.insert(at, tokens[random() % std::size(tokens)]);
            break;
        case 3:
            text.resize(at);
            break; // truncated
        // Inserting right after the next colon puts the token at the front of whatever value
        // follows, for example 1e39 before 100.0; with no colon from at onward, or one as the last
        // character, nothing changes.
        default: {
            // Replace a number with an extreme one.
            const std::size_t colon = text.find(':', at);
            if (colon != std::string::npos && colon + 1 < text.size())
                text.insert(colon + 1, tokens[random() % std::size(tokens)]);
        }
        }
    }
    return text;
}

// A random JSON value of bounded size, numbers from the awkward corners included.
std::string random_value(std::mt19937& random, int depth) {
    // Zeros of both signs, the float maximum 3.4028235e38 and values just past it, 1e999 beyond
    // double, INT32_MIN, INT32_MAX and one past it, 13 and 14 around the last division index, and
    // non-numbers of each JSON kind.
    static const std::string_view scalars[] = {
        "0",     "-0",    "1",     "-1",   "0.5",         "1e38",        "-1e38",      "1e39",
        "1e-46", "1e999", "13",    "14",   "-2147483648", "2147483647",  "2147483648", "true",
        "false", "null",  "\"x\"", "\"\"", "268435455",   "3.4028235e38"};
    // pick 0 to 5 gives a scalar, 6 and 7 an object, 8 and 9 an array; past depth 3 only scalars
    // come back, so no value nests more than four containers deep.
    const auto pick = random() % 10;
    if (depth > 3 || pick < 6) return std::string(scalars[random() % std::size(scalars)]);
    std::string text = pick < 8 ? "{" : "[";
    const int count = static_cast<int>(random() % 3);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        if (pick < 8)
            text += i == 0 && random() % 2 ? "\"f32\":" : (random() % 2 ? "\"i32\":" : "\"bool\":");
        text += random_value(random, depth + 1);
    }
    return text + (pick < 8 ? "}" : "]");
}

// A well-formed envelope with one to eight entries under real ids drawn from the map, repeats
// possible, each holding a random value; because the ids exist, many of these loads succeed and
// write parameters.
std::string random_state(std::mt19937& random, const fw::ParamMap& map) {
    std::string text = R"({"version":"0.2.1","params":{)";
    const int count = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += '"' + map[random() % map.size()].id + "\":";
        text += random_value(random, 0);
    }
    return text + R"(},"fields":{}})";
}

// Seeded, so the same 4000 inputs come on each run. i % 4 == 0 gives up to 199 random bytes, 1 a
// random_state, 2 and 3 a mutated default_state. The same params carry over between inputs, so a
// bad value left by one load meets every later check.
TEST(HostState, HostileStatesNeverLeaveInvalidValues) {
    std::mt19937 random(2024);
    QuorvinParams params;
    const fw::ParamMap map = params.param_map();
    int loaded = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string input;
        if (i % 4 == 0) {
            input.resize(random() % 200);
            for (char& c : input)
                c = static_cast<char>(random());
        } else if (i % 4 == 1) {
            input = random_state(random, map);
        } else {
            input = mutate(default_state, random);
        }
        const std::vector<double> before = plain_values(map);
        if (fw::load_state(map, input, 48000.0f)) {
            ++loaded;
        } else {
            // A rejected load must be all or nothing: no entry parsed before the error may have
            // been applied.
            ASSERT_EQ(plain_values(map), before) << input;
        }
        expect_valid(map, input);
    }
    EXPECT_GT(loaded, 1000); // the structured states do reach the parameters
}

// No version or fields here, and the load still succeeds. Floats past their range clamp to its
// ends (mix to 1, output to -24, filter_freq_1 from -5 up to 20), the null value is skipped, and
// the index -1 reads as Off.
TEST(HostState, ExtremeValuesAreClampedOrSkipped) {
    QuorvinParams params;
    ASSERT_TRUE(fw::load_state(params.param_map(),
                               R"({"params":{"mix":{"f32":1e38},"output":{"f32":-1e38},)"
                               R"("damping":{"f32":null},"filter_freq_1":{"f32":-5},)"
                               R"("node_count":{"i32":2147483647},"freeze_mode":{"i32":-1}}})",
                               48000.0f));
    EXPECT_EQ(params.mix.value(), 1.0f);
    EXPECT_EQ(params.output.value(), -24.0f);
    EXPECT_EQ(params.damping.value(), 0.0f);
    EXPECT_EQ(params.nodes[0].filter_freq.value(), 20.0f);
    EXPECT_EQ(params.node_count.value(), 2147483647); // kept as given; readers clamp
    EXPECT_EQ(params.node_count.clamped_value(), 8);
    EXPECT_EQ(variant<FreezeModeParam>(params.freeze_mode), FreezeModeParam::Off);
    expect_valid(params.param_map(), "extremes");
}

// Each whole-document case must fail without exhausting the stack; the later cases show that a
// value too deep is skipped on its own, while an unclosed one fails the whole load.
TEST(HostState, DeepNestingNeitherCrashesNorLoads) {
    QuorvinParams params;
    const std::size_t depth = 300'000; // far beyond what a recursive reader's stack survives
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_FALSE(fw::load_state(params.param_map(), arrays, 48000.0f));

    std::string objects;
    for (std::size_t i = 0; i < depth / 8; ++i)
        objects += "{\"a\":";
    objects += "1";
    objects += std::string(depth / 8, '}');
    EXPECT_FALSE(fw::load_state(params.param_map(), objects, 48000.0f));

    // Deep nesting inside an otherwise valid state is skipped, the rest still loads.
    const std::string nested_value = R"({"params":{"mix":{"f32":0.75},"output":{"f32":)" +
                                     std::string(depth, '[') + std::string(depth, ']') + "}}}";
    EXPECT_TRUE(fw::load_state(params.param_map(), nested_value, 48000.0f));
    EXPECT_EQ(params.mix.value(), 0.75f);
    EXPECT_EQ(params.output.value(), 3.0f);

    const std::string unclosed = R"({"params":{"mix":{"f32":0.1},"x":)" + std::string(depth, '[');
    EXPECT_FALSE(fw::load_state(params.param_map(), unclosed, 48000.0f));
    // mix stays 0.75 although the unclosed text sets it to 0.1 before the error: nothing is
    // applied until the whole text has parsed.
    EXPECT_EQ(params.mix.value(), 0.75f);
}

} // namespace
