/*
 * Tests the preset JSON writer and reader. The writer must reproduce a stored golden file byte for
 * byte. The reader accepts object and array forms, keys in any order and unknown keys, and must
 * reject malformed input with a Json error whose detail starts with a given message. Most reader
 * cases start from golden_text and differ from it in one place, made with replace_once. A
 * randomized mutation test checks that any damaged input either fails cleanly or survives writing
 * and reading again.
 */
#include "presets/preset_json.h"
#include "sample_presets.h"

#include <json/float_text.h>

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

namespace {

using namespace quorvin::presets;
using preset_samples::user_preset_from_row;
using preset_samples::varied_user_preset;
namespace qp = quorvin::params;

std::string read_data_file(const char* name) {
    // Reads from the folder named by QUORVIN_PRESETS_TEST_DATA. A missing file gives empty text,
    // which the golden test guards against before comparing.
    std::ifstream in(std::string(QUORVIN_PRESETS_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces only the first match. A pattern that is no longer in the text records a failure and
// returns the text unchanged, so the case built from it cannot pass silently.
std::string replace_once(std::string text, std::string_view from, std::string_view to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The file text of the varied preset, the base of the reader cases.
const std::string& golden_text() {
    // Read once and kept for the life of the process.
    static const std::string text = read_data_file("varied.quorvin");
    return text;
}

TEST(PresetFileWriter, MatchesTheGoldenFileByteForByte) {
    const auto text = user_preset_to_json(varied_user_preset());
    ASSERT_TRUE(text.ok());
    ASSERT_FALSE(golden_text().empty());
    EXPECT_EQ(text.value(), golden_text());
}

// 147 lines means 146 line breaks, and the last character is the closing brace, so there is no
// final newline. This holds for every factory row.
TEST(PresetFileWriter, EveryFileHas147LinesAndNoFinalLineBreak) {
    for (const Preset& row : FACTORY_PRESETS) {
        const auto text = user_preset_to_json(user_preset_from_row(row));
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(std::count(text.value().begin(), text.value().end(), '\n'), 146) << row.name;
        EXPECT_EQ(text.value().back(), '}');
    }
}

TEST(PresetFileWriter, RefusesValuesAFileCannotHold) {
    UserPreset infinite = varied_user_preset();
    infinite.nodes[3].gain = std::numeric_limits<float>::infinity();
    UserPreset not_a_number = varied_user_preset();
    not_a_number.mix = std::numeric_limits<float>::quiet_NaN();
    UserPreset broken_text = varied_user_preset();
    // The description is not valid UTF-8. Like infinity and NaN, it must make the writer fail with
    // Json.
    broken_text.description = "caf\xC3";
    for (const UserPreset* preset : {&infinite, &not_a_number, &broken_text}) {
        const auto text = user_preset_to_json(*preset);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().kind, PresetError::Kind::Json);
    }
}

TEST(FormatFloat32, ReadsBackAsTheSameFloat) {
    // Includes values whose shortest form needs all nine digits, and subnormals.
    std::mt19937 random(7);
    std::vector<float> values = {std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(), 16777217.0f, 0.3f};
    for (int i = 0; i < 2000; ++i) {
        const auto bits = static_cast<uint32_t>(random());
        const float value = std::bit_cast<float>(bits);
        if (std::isfinite(value)) values.push_back(value);
    }
    for (float value : values) {
        UserPreset preset = varied_user_preset();
        preset.mix = value;
        const auto text = user_preset_to_json(preset);
        ASSERT_TRUE(text.ok());
        const auto back = user_preset_from_json(text.value());
        ASSERT_TRUE(back.ok()) << fw::json::format_float(value);
        EXPECT_EQ(std::bit_cast<uint32_t>(back.value().mix), std::bit_cast<uint32_t>(value))
            << fw::json::format_float(value);
    }
}

TEST(PresetFileReader, RoundTripsEveryFactoryRowAndTheVariedPreset) {
    // Every factory row and the varied preset must read back equal to what was written.
    std::vector<UserPreset> presets = {varied_user_preset()};
    for (const Preset& row : FACTORY_PRESETS)
        presets.push_back(user_preset_from_row(row));
    for (const UserPreset& preset : presets) {
        const auto back = user_preset_from_json(user_preset_to_json(preset).value());
        ASSERT_TRUE(back.ok()) << back.error().detail;
        EXPECT_EQ(back.value(), preset) << preset.name;
    }
}

// A compact preset in the reader's other accepted forms: every record as an array in key
// order, variants in the object form, numbers written as integers and with exponents.
constexpr std::string_view ARRAY_FORM = R"([
  "A", "",
  1, -6e0, 0.8, 0, 0.5, 4, {"Full": null}, 3,
  ["Impulse", 0.5, "Gate", 200, 0, 0.3, "Lowpass", 50, 10, "Pink", 440, 0, "Saw", 500, 4,
   0, true, 0, 1],
  [1E0, 0, "Square", "Feedback", false, {"Quarter" : null}],
  [[100, false, "Quarter", "Off", 2000, 0, "Soft", 0, 0, false, true],
   [100, false, "Quarter", "Off", 2000, 0, "Soft", 0, 0, false, true],
   [100, false, "Quarter", "Off", 2000, 0, "Soft", 0, 0, false, true],
   [100, false, "Quarter", "Off", 2000, 0, "Soft", 0, 0, false, true],
   [100, false, "Quarter", "Off", 2000, 0, "Soft", 0, 0, false, true],
   [100, false, "Quarter", "Off", 2000, 0, "Soft", 0, 0, false, true],
   [100, false, "Quarter", "Off", 2000, 0, "Soft", 0, 0, false, true],
   {"mute": true, "invert": false, "gain": 0, "drive_amount": 0, "drive_type": "Bit",
    "filter_resonance": 0, "filter_freq": 2000, "filter_type": "BandReject",
    "delay_division": "Whole", "delay_sync": true, "delay_ms": 12.5}]
])";

TEST(PresetFileReader, AcceptsArraysObjectVariantsAndAnyNumberForm) {
    // ARRAY_FORM gives records positionally in key order. -6e0 and 1E0 read as -6 and 1, and
    // variants given as one-key objects with null read like the plain names.
    const auto preset = user_preset_from_json(ARRAY_FORM);
    ASSERT_TRUE(preset.ok()) << preset.error().detail;
    const UserPreset& p = preset.value();
    EXPECT_EQ(p.name, "A");
    EXPECT_EQ(p.mix, 1.0f);
    EXPECT_EQ(p.output_gain, -6.0f);
    EXPECT_EQ(p.freeze_mode, qp::FreezeModeParam::Full);
    EXPECT_EQ(p.node_links, 3);
    EXPECT_EQ(p.exciter.noise_color, qp::NoiseColorParam::Pink);
    EXPECT_TRUE(p.exciter.pitch_tracking);
    EXPECT_EQ(p.modulation.rate, 1.0f);
    EXPECT_EQ(p.modulation.division, qp::NoteDivision::Quarter);
    EXPECT_EQ(p.nodes[7].delay_ms, 12.5f);
    EXPECT_EQ(p.nodes[7].filter_type, qp::FilterModeParam::BandReject);
    EXPECT_EQ(p.nodes[7].delay_division, qp::NoteDivision::Whole);
}

TEST(PresetFileReader, KeysInAnyOrderAndUnknownKeysAnywhere) {
    // Reverse the top-level order by moving "name" to the end, and add unknown keys of every
    // shape at every level.
    std::string text = golden_text();
    text = replace_once(text, "  \"name\": \"Bass: Deep/Low? \\\"Ünïcode\\\" ✓\",\n", "");
    text = replace_once(
        text, "\n  ]\n}",
        "\n  ],\n  \"name\": \"Moved\",\n  \"future\": {\"a\": [1, {\"b\": null}]}\n}");
    text = replace_once(text, "\"level\": 0.7,", "\"level\": 0.7, \"extra\": [true, \"x\", -1e5],");
    text = replace_once(text, "\"sync\": true,",
                        "\"sync\": true, \"note\": \"\\u00e9\\ud83d\\ude00\",");
    text = replace_once(text, "\"mute\": false", "\"mute\": false, \"colour\": null");
    const auto preset = user_preset_from_json(text);
    ASSERT_TRUE(preset.ok()) << preset.error().detail;
    UserPreset expected = varied_user_preset();
    expected.name = "Moved";
    EXPECT_EQ(preset.value(), expected);
}

TEST(PresetFileReader, ValuesAreNotLimitedOnReading) {
    // The reader does not clamp: node_count 12, mix 5 and a negative node_links all come back as
    // written.
    std::string text = replace_once(golden_text(), "\"node_count\": 6", "\"node_count\": 12");
    text = replace_once(text, "\"mix\": 0.35", "\"mix\": 5");
    text = replace_once(text, "\"node_links\": 134217729", "\"node_links\": -7");
    const auto preset = user_preset_from_json(text);
    ASSERT_TRUE(preset.ok()) << preset.error().detail;
    EXPECT_EQ(preset.value().node_count, 12);
    EXPECT_EQ(preset.value().mix, 5.0f);
    EXPECT_EQ(preset.value().node_links, -7);
}

// One rejected input with a label for the trace; message is compared as a prefix of the detail.
struct RejectCase {
    const char* what;
    std::string text;
    std::string message; // the start of the reader's message
};

std::string nodes_with(int count) {
    std::string text = golden_text();
    // The offset of 10 is the length of "\"nodes\": [". The first node's text runs to its first
    // closing brace, so node records must hold no nested objects. That text is repeated count
    // times, with commas between, in place of the whole array up to its closing "\n  ]". A count
    // of 0 gives an empty array.
    const size_t open = text.find("\"nodes\": [") + 10;
    const size_t close = text.rfind("\n  ]");
    const std::string first_node = text.substr(open, text.find("}", open) + 1 - open);
    std::string nodes;
    for (int i = 0; i < count; ++i)
        nodes += (i ? "," : "") + first_node;
    return text.substr(0, open) + nodes + text.substr(close);
}

std::string deep_nesting(int depth) {
    // Puts an unknown key holding depth nested empty arrays before "mix", so only the nesting
    // depth can make the file fail.
    return replace_once(golden_text(), "\"mix\"",
                        "\"deep\": " + std::string(static_cast<size_t>(depth), '[') +
                            std::string(static_cast<size_t>(depth), ']') + ", \"mix\"");
}

TEST(PresetFileReader, RejectsInvalidFilesWithTheReadersMessage) {
    const std::string& g = golden_text();
    // Each case breaks one thing: a key, a length, a type, a number range, a variant name, the
    // encoding or the nesting. A float such as 4.0 or 3e0 is refused for an integer field even
    // when it is whole. 2147483648 is one more than the largest i32, and 1e39 is beyond the
    // largest f32. Variant names must match exactly, case included; display names such as "S&H"
    // are refused.
    const std::vector<RejectCase> cases = {
        {"missing key", replace_once(g, "\"modulation\"", "\"modulations\""),
         "missing field `modulation` at line 147 column 1"},
        {"missing nested key", replace_once(g, "\"spread\": 0.5", "\"spreads\": 0.5"),
         "missing field `spread`"},
        {"duplicate key", replace_once(g, "\"mix\": 0.35,", "\"mix\": 0.35, \"mix\": 0.4,"),
         "duplicate field `mix`"},
        {"seven nodes", nodes_with(7), "invalid length 7, expected an array of length 8"},
        {"nine nodes", nodes_with(9), "trailing characters"},
        {"nodes as object", replace_once(g, "\"nodes\": [", "\"nodes\": {\"a\": 1}, \"x\": ["),
         "invalid type: map, expected an array of length 8"},
        {"float for integer", replace_once(g, "\"node_count\": 6", "\"node_count\": 4.0"),
         "invalid type: floating point `4.0`, expected i32"},
        {"exponent for integer", replace_once(g, "\"node_count\": 6", "\"node_count\": 3e0"),
         "invalid type: floating point `3.0`, expected i32"},
        {"integer out of range",
         replace_once(g, "\"node_links\": 134217729", "\"node_links\": 2147483648"),
         "invalid value: integer `2147483648`, expected i32"},
        {"float beyond 32 bits", replace_once(g, "\"mix\": 0.35", "\"mix\": 1e39"),
         "number out of range"},
        {"null number", replace_once(g, "\"mix\": 0.35", "\"mix\": null"),
         "invalid type: null, expected f32"},
        {"string number", replace_once(g, "\"damping\": 0.125", "\"damping\": \"0.125\""),
         "invalid type: string \"0.125\", expected f32"},
        {"integer boolean", replace_once(g, "\"pitch_tracking\": true", "\"pitch_tracking\": 1"),
         "invalid type: integer `1`, expected a boolean"},
        {"number name", replace_once(g, "\"name\": \"Bass", "\"name\": 5, \"x\": \"Bass"),
         "invalid type: integer `5`, expected a string"},
        {"short exciter array",
         replace_once(g, "\"exciter\": {", "\"exciter\": [\"Off\"], \"x\": {"),
         "invalid length 1, expected struct ExciterPreset with 19 elements"},
        {"modulation as string",
         replace_once(g, "\"modulation\": {", "\"modulation\": \"slow\", \"x\": {"),
         "invalid type: string \"slow\", expected struct ModulationPreset"},
        {"whole file an array too short", "[\"a\", \"b\", 1]",
         "invalid length 3, expected struct UserPreset with 13 elements"},
        {"node record neither object nor array",
         nodes_with(0).replace(nodes_with(0).find("\"nodes\": [") + 10, 0, "true"),
         "invalid type: boolean `true`, expected struct NodePreset"},
        {"display name for source", replace_once(g, "\"NoiseBurst\"", "\"Noise\""),
         "unknown variant `Noise`, expected one of `Off`, `Impulse`, `NoiseBurst`, `Oscillator`"},
        {"display name for shape", replace_once(g, "\"SampleAndHold\"", "\"S&H\""),
         "unknown variant `S&H`, expected one of `Sine`, `Triangle`, `Sawtooth`, `Square`, "
         "`SampleAndHold`"},
        {"display name for freeze", replace_once(g, "\"WithInput\"", "\"With Input\""),
         "unknown variant `With Input`"},
        {"node filter name for impulse filter", replace_once(g, "\"Highpass\"", "\"HighPass\""),
         "unknown variant `HighPass`, expected one of `Lowpass`, `Bandpass`, `Highpass`"},
        {"case differs", replace_once(g, "\"LowPass\"", "\"lowpass\""),
         "unknown variant `lowpass`, expected one of `LowPass`, `HighPass`, `BandPass`, "
         "`BandReject`, `Off`"},
        {"variant as number", replace_once(g, "\"WithInput\"", "2"), "expected value"},
        {"variant object with a value", replace_once(g, "\"WithInput\"", "{\"WithInput\": 1}"),
         "invalid type: integer `1`, expected unit"},
        {"byte-order mark", "\xEF\xBB\xBF" + g, "expected value at line 1 column 1"},
        {"trailing text", g + "\n}", "trailing characters at line 148 column 1"},
        {"trailing comma", replace_once(g, "\"mute\": false\n", "\"mute\": false,\n"),
         "trailing comma"},
        {"truncated", g.substr(0, g.size() / 2), "EOF while parsing"},
        {"empty", "", "EOF while parsing a value"},
        {"raw control character", replace_once(g, "Line one", "Line\tone"),
         "control character (\\u0000-\\u001F) found while parsing a string"},
        {"lone surrogate", replace_once(g, "Line one", "\\udc00"), "lone leading surrogate"},
        {"bad escape", replace_once(g, "Line one", "\\q"), "invalid escape"},
        {"deep nesting", deep_nesting(5000), "recursion limit exceeded"},
        {"invalid UTF-8", replace_once(g, "Ünïcode", "\xC3("),
         "stream did not contain valid UTF-8"},
    };
    for (const RejectCase& c : cases) {
        // Labels any failure with the case's name, since the loop runs many cases.
        SCOPED_TRACE(c.what);
        const auto preset = user_preset_from_json(c.text);
        ASSERT_FALSE(preset.ok());
        EXPECT_EQ(preset.error().kind, PresetError::Kind::Json);
        EXPECT_EQ(preset.error().detail.substr(0, c.message.size()), c.message)
            << preset.error().detail;
    }
}

TEST(PresetFileReader, NestingWithinTheLimitIsSkipped) {
    // Depth 100 passes and the unknown key is skipped, so the limit lies between 100 and 5000.
    const auto preset = user_preset_from_json(deep_nesting(100));
    EXPECT_TRUE(preset.ok()) << preset.error().detail;
}

// Thousands of damaged copies of a valid file: none may crash, each either fails with a JSON
// error or yields a record that survives writing and reading again.
TEST(PresetFileReader, SurvivesMutatedFiles) {
    const std::string& base = golden_text();
    // The fixed seed makes every run mutate the same way, so a failure can be reproduced.
    std::mt19937 random(20261212);
    // Short pieces that touch the grammar: brackets, separators, quotes and escapes, number forms,
    // including one too large for a float, literals, a partial key, an empty node array and deep
    // nesting.
    const std::string interesting[] = {"{",
                                       "}",
                                       "[",
                                       "]",
                                       ",",
                                       ":",
                                       "\"",
                                       "\\",
                                       "\\u",
                                       "-",
                                       "e",
                                       "1e999",
                                       "null",
                                       "true",
                                       "\xC3",
                                       "\x00",
                                       "0.0",
                                       "\"mix\": 1,",
                                       "\"nodes\": []",
                                       "[[[[[["};
    int loaded = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string text = base;
        // One to four edits per copy. The loop stops once the text is empty, because every edit
        // takes a position modulo its size.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            // The six kinds of edit: overwrite a byte, delete up to 16 bytes, insert a piece, cut
            // the text at a position, copy a slice of up to 63 bytes elsewhere, or swap two bytes.
            switch (random() % 6) {
            case 0:
                text[at] = static_cast<char>(random());
                break;
            case 1:
                text.erase(at, 1 + random() % 16);
                break;
            case 2:
                text.insert(at, interesting[random() % std::size(interesting)]);
                break;
            case 3:
                text.resize(at);
                break;
            case 4:
                // substr clamps a count that runs past the end, so a slice near the end is just
                // shorter.
                text.insert(at, text.substr(random() % text.size(), random() % 64));
                break;
            default:
                std::swap(text[at], text[random() % text.size()]);
                break;
            }
        }
        const auto preset = user_preset_from_json(text);
        // A rejected copy must fail as Json with a non-empty message, never as another kind or
        // without detail.
        if (!preset.ok()) {
            ASSERT_EQ(preset.error().kind, PresetError::Kind::Json);
            ASSERT_FALSE(preset.error().detail.empty());
            continue;
        }
        ++loaded;
        // Whatever the reader accepts, the writer must be able to write, and reading that output
        // must give an equal record.
        const auto again = user_preset_to_json(preset.value());
        ASSERT_TRUE(again.ok()) << again.error().detail;
        const auto back = user_preset_from_json(again.value());
        ASSERT_TRUE(back.ok()) << back.error().detail;
        ASSERT_EQ(back.value(), preset.value());
    }
    // Some mutations (white space, digits) keep the file valid; the check above ran on them.
    EXPECT_GT(loaded, 0);
}

} // namespace
