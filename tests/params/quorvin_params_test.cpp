/*
 * Checks the full parameter set the plugin shows its host. It covers the order and groups of the
 * map, the fixed host numbers, each declaration's defaults, ranges, steps and smoothing, and the
 * text each value shows and reads back. A QuorvinParams object holds every parameter, and
 * param_map lists them as entries of identifier, group and parameter. The tests reach them only
 * through the common parameter interface of normalised values, plain values and texts.
 */
#include "params/quorvin_params.h"
#include "text_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quorvin::params;

TEST(QuorvinParams, MapListsAll121InHostOrderWithGroups) {
    QuorvinParams params;
    // The map holds 8 globals at 0..7, 8 nodes of 11 parameters at 8..95, 19 exciter parameters at
    // 96..114 and 6 modulation parameters at 115..120, which makes 121.
    const fw::ParamMap map = params.param_map();
    ASSERT_EQ(map.size(), 121u);

    const char* globals[] = {"mix",           "output",     "global_fb",   "damping",
                             "stereo_spread", "node_count", "freeze_mode", "node_links"};
    // The globals come first and have an empty group.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(map[i].id, globals[i]);
        EXPECT_EQ(map[i].group, "");
    }
    const char* node_ids[] = {
        "delay_ms", "delay_sync", "delay_division", "filter_type", "filter_freq", "filter_reso",
        "drive",    "drive_type", "gain",           "invert",      "mute"};
    for (int k = 1; k <= 8; ++k) {
        for (int j = 0; j < 11; ++j) {
            // Node k's parameter j sits at 8 + (k − 1) × 11 + j, so node 1's delay_ms is entry 8
            // and node 8's mute is entry 95.
            const auto& entry = map[8 + (k - 1) * 11 + j];
            EXPECT_EQ(entry.id, std::string(node_ids[j]) + "_" + std::to_string(k));
            EXPECT_EQ(entry.group, "Node " + std::to_string(k));
        }
    }
    // The exciter block starts with exc_source and ends with exc_spread. Every entry from 96 to
    // 114 must carry the group "Exciter".
    EXPECT_EQ(map[96].id, "exc_source");
    EXPECT_EQ(map[114].id, "exc_spread");
    for (int i = 96; i < 115; ++i)
        EXPECT_EQ(map[i].group, "Exciter");
    EXPECT_EQ(map[115].id, "mod_rate");
    EXPECT_EQ(map[120].id, "mod_division");
    for (int i = 115; i < 121; ++i)
        EXPECT_EQ(map[i].group, "Modulation");

    // Distinct parameters, distinct identifiers, distinct host numbers.
    std::set<const fw::Param*> objects;
    // Counting distinct objects, identifiers and hashes catches an entry listed twice, or two
    // identifiers that share a host number.
    std::set<std::string> ids;
    std::set<uint32_t> numbers;
    for (const auto& entry : map) {
        objects.insert(entry.param);
        ids.insert(entry.id);
        numbers.insert(fw::param_hash(entry.id));
        // Every host number stays below 2^31.
        EXPECT_LT(fw::param_hash(entry.id), 0x80000000u);
        // node_links is the only hidden parameter.
        EXPECT_EQ(entry.param->is_hidden(), entry.id == "node_links") << entry.id;
    }
    EXPECT_EQ(objects.size(), 121u);
    EXPECT_EQ(ids.size(), 121u);
    EXPECT_EQ(numbers.size(), 121u);
}

TEST(QuorvinParams, HostNumbersNeverChange) {
    // Hosts keep automation and projects under these numbers.
    EXPECT_EQ(fw::param_hash("mix"), 1469012833u);
    EXPECT_EQ(fw::param_hash("output"), 2041138948u);
    EXPECT_EQ(fw::param_hash("node_links"), 1976418759u);
    EXPECT_EQ(fw::param_hash("delay_ms_1"), 684430625u);
    EXPECT_EQ(fw::param_hash("mute_8"), 1754832715u);
    EXPECT_EQ(fw::param_hash("exc_spread"), 214901969u);
    EXPECT_EQ(fw::param_hash("mod_division"), 1307807071u);
}

TEST(QuorvinParams, DeclarationsMatchTheTables) {
    QuorvinParams p;
    struct Case {
        const fw::Param& param;
        std::string_view name;
        fw::ParamKind kind;
        double default_plain;
        std::string_view unit;
    };
    using K = fw::ParamKind;
    // Each default is checked both as declared and as the current plain value, so a fresh object
    // must start at its defaults. The division default of 5 is Quarter in NoteDivision's index
    // order.
    const Case cases[] = {
        {p.mix, "Mix", K::Float, 0.5f, " %"},
        {p.output, "Output", K::Float, 3.0, " dB"},
        {p.global_fb, "Feedback", K::Float, 0.8f, " %"},
        {p.stereo_spread, "Spread", K::Float, 0.0, " %"},
        {p.node_count, "Nodes", K::Int, 4, ""},
        {p.freeze_mode, "Freeze", K::Enum, 0, ""},
        {p.node_links, "Node Links", K::Int, 1, ""},
        {p.nodes[0].delay_ms, "Delay", K::Float, 100, ""},
        {p.nodes[7].delay_ms, "Delay", K::Float, 450, ""},
        {p.nodes[3].delay_division, "Division", K::Enum, 5, ""},
        {p.nodes[2].filter_freq, "Freq", K::Float, 2000, ""},
        {p.nodes[1].gain, "Gain", K::Float, 0, " dB"},
        {p.nodes[4].mute, "Mute", K::Bool, 0, ""},
        {p.exciter.exc_impulse_filter, "Filter", K::Enum, 1, ""},
        {p.exciter.exc_impulse_fine, "Fine", K::Float, 0, " cents"},
        {p.exciter.exc_impulse_reso, "Imp Reso", K::Float, 0.5, " %"},
        {p.exciter.exc_retrig_rate, "Retrig Rate", K::Float, 4, ""},
        {p.exciter.exc_spread, "Spread", K::Float, 1, " %"},
        {p.modulation.mod_rate, "Rate", K::Float, 1, ""},
        {p.modulation.mod_division, "Division", K::Enum, 5, ""},
        {p.modulation.mod_target, "Target", K::Enum, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.param.name(), c.name);
        EXPECT_EQ(c.param.kind(), c.kind) << c.name;
        EXPECT_EQ(c.param.default_plain(), c.default_plain) << c.name;
        EXPECT_EQ(c.param.plain(), c.default_plain) << c.name;
        EXPECT_EQ(c.param.unit(), c.unit) << c.name;
    }
    // Each node's default delay is 100 + 50k ms, running from 100 for node 1 to 450 for node 8.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(p.nodes[k].delay_ms.value(), 100.0f + 50.0f * k);

    // Four freeze variants give three steps between them; node_count's six steps give seven
    // values.
    EXPECT_EQ(p.freeze_mode.variant_count(), 4);
    EXPECT_EQ(p.nodes[0].delay_division.step_count(), 13);
    EXPECT_EQ(p.node_count.step_count(), 6);
    // node_links has 2^28 − 1 steps, enough to hold any 28-bit mask as its own step; the loop at
    // the end of the next test reads several masks back exactly.
    EXPECT_EQ(p.node_links.step_count(), 268435455);
    EXPECT_EQ(p.exciter.exc_impulse_reso.range().max, 0.99f);
    EXPECT_EQ(p.exciter.exc_attack.range().min, 0.0f);

    // Only the declared parameters glide, each over its own time.
    EXPECT_EQ(p.mix.smoother().smoothing().style, fw::SmoothingStyle::Exponential);
    EXPECT_EQ(p.mix.smoother().smoothing().time_ms, 50.0f);
    EXPECT_EQ(p.damping.smoother().smoothing().time_ms, 20.0f);
    EXPECT_EQ(p.nodes[0].filter_freq.smoother().smoothing().style, fw::SmoothingStyle::Logarithmic);
    EXPECT_EQ(p.nodes[0].gain.smoother().smoothing().time_ms, 30.0f);
    // Delay and exciter level report no smoothing style, so a new value takes effect at once.
    EXPECT_EQ(p.nodes[0].delay_ms.smoother().smoothing().style, fw::SmoothingStyle::None);
    EXPECT_EQ(p.exciter.exc_level.smoother().smoothing().style, fw::SmoothingStyle::None);
    EXPECT_EQ(p.modulation.mod_depth.smoother().smoothing().time_ms, 20.0f);
}

TEST(QuorvinParams, NormalisedDefaultsAndMidPoints) {
    QuorvinParams p;
    // On skewed ranges the normalised default lies away from the plain midpoint: a 100 ms delay
    // sits near 0.316, while 0.5 maps to about 625 ms. An output of 3 dB sits at 0.9 and a
    // feedback of 0.8 at two thirds.
    EXPECT_NEAR(p.nodes[0].delay_ms.normalized(), 0.316149, 1e-6);
    EXPECT_NEAR(p.nodes[0].filter_freq.normalized(), 0.561071, 1e-6);
    EXPECT_NEAR(p.exciter.exc_osc_freq.normalized(), 0.380771, 1e-6);
    EXPECT_NEAR(p.modulation.mod_rate.normalized(), 0.334664, 1e-6);
    EXPECT_NEAR(p.global_fb.normalized(), 0.666667, 1e-6);
    EXPECT_NEAR(p.output.normalized(), 0.9, 1e-6);
    EXPECT_NEAR(p.nodes[0].delay_ms.normalized_to_plain(0.5), 625.09, 0.005);
    EXPECT_NEAR(p.nodes[0].filter_freq.normalized_to_plain(0.5), 1268.75, 0.005);
    EXPECT_NEAR(p.modulation.mod_rate.normalized_to_plain(0.5), 2.9016, 0.0001);
}

TEST(QuorvinParams, SteppedParametersSnapToTheirSteps) {
    QuorvinParams p;
    struct Case {
        fw::Param& param;
        double normalized;
        double plain;
    };
    // Stepped values round to the nearest step. With node_count's six steps, 0.58 gives 3.48, so
    // step 3 and plain 5, while 0.59 gives 3.54, so step 4 and plain 6. Freeze's three steps put
    // 0.5 at 1.5, which becomes 2, and the division's 13 steps put 0.5 at 6.5, which becomes 7.
    const Case cases[] = {
        {p.node_count, 0.5, 5},
        {p.node_count, 0.58, 5},
        {p.node_count, 0.59, 6},
        {p.freeze_mode, 0.5, 2},
        {p.nodes[2].delay_division, 0.5, 7},
        {p.modulation.mod_shape, 1.0, 4},
    };
    for (const Case& c : cases) {
        c.param.set_normalized(c.normalized);
        EXPECT_EQ(c.param.plain(), c.plain) << c.param.name() << " " << c.normalized;
    }
    // variant<E> reads the stepped plain value as an enumeration entry: step 2 is WithInput and
    // step 7 is EighthDotted, which shows as "1/8.".
    EXPECT_EQ(variant<FreezeModeParam>(p.freeze_mode), FreezeModeParam::WithInput);
    EXPECT_EQ(variant<NoteDivision>(p.nodes[2].delay_division), NoteDivision::EighthDotted);
    EXPECT_EQ(p.nodes[2].delay_division.to_text(p.nodes[2].delay_division.normalized(), true),
              "1/8.");

    // Each mask must survive the trip to a normalised value and back unchanged, including the bit
    // 1 << 27 and the all-ones value.
    for (const int32_t mask : {268435455, (1 << 27) + 1, 0, 1, 0x5555555}) {
        p.node_links.set_normalized(p.node_links.plain_to_normalized(mask));
        EXPECT_EQ(p.node_links.value(), mask);
    }
}

TEST(QuorvinParams, HostTextsWithAndWithoutUnit) {
    QuorvinParams p;
    struct Case {
        const fw::Param& param;
        bool with_unit;
        std::string_view text;
    };
    // With the unit flag set, the declared unit is appended, as in " %" and " dB". Delay,
    // frequency and rate parameters declare no unit, so their "ms", "k" and "Hz" come from the
    // formatters and appear even without the flag.
    const Case cases[] = {
        {p.mix, true, "50 %"},
        {p.mix, false, "50"},
        {p.output, true, "3.0 dB"},
        {p.global_fb, true, "80 %"},
        {p.exciter.exc_impulse_fine, true, "+0 cents"},
        {p.nodes[0].delay_ms, true, "100 ms"},
        {p.nodes[0].filter_freq, true, "2.00k"},
        {p.exciter.exc_retrig_rate, true, "4.0 Hz"},
        {p.modulation.mod_rate, true, "1.0 Hz"},
        {p.node_count, true, "4"},
        {p.node_links, true, "1"},
        {p.freeze_mode, true, "Off"},
        {p.exciter.exc_impulse_filter, true, "Bandpass"},
        {p.nodes[5].invert, true, "Off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.param.to_text(c.param.normalized(), c.with_unit), c.text) << c.param.name();
}

TEST(QuorvinParams, HostShowsTheTextOfTheValueSet) {
    // Hosts ask for the text of a normalised value; it must be the text of the plain value
    // that the default, a preset or the user set, also where that value sits on a rounding
    // tie or a format threshold and the way back lands on its neighbour.
    QuorvinParams p;
    // These plain values sit on rounding ties or format thresholds. There the trip to a normalised
    // value and back can land slightly off and tip the text to a neighbouring one.
    const float values[] = {0.875f,  41.25f,   0.5f,    0.125f, 1.25f,  13.25f, 99.95f,
                            100.0f,  999.5f,   1000.0f, 1.0f,   10.0f,  0.75f,  0.145f,
                            9999.5f, 10000.0f, 12.5f,   -12.5f, -0.05f, 0.9f,   2.9016f};
    for (const fw::ParamEntry& entry : p.param_map()) {
        // Only float parameters are swept; the cast below relies on this check.
        if (entry.param->kind() != fw::ParamKind::Float) continue;
        const auto& param = static_cast<const fw::FloatParam&>(*entry.param);
        EXPECT_EQ(param.to_text(param.default_normalized(), true),
                  param.plain_to_text(param.default_plain(), true))
            << entry.id;
        for (const float value : values) {
            // Values outside the parameter's range are skipped.
            if (value < param.range().min || value > param.range().max) continue;
            EXPECT_EQ(param.to_text(param.plain_to_normalized(value), true),
                      param.plain_to_text(value, true))
                << entry.id << " " << value;
        }
    }
    // Values from the factory presets that sit on ties of their formats.
    EXPECT_EQ(p.nodes[0].delay_ms.to_text(p.nodes[0].delay_ms.plain_to_normalized(41.25), true),
              "41.2 ms");
    EXPECT_EQ(p.nodes[0].delay_ms.to_text(p.nodes[0].delay_ms.plain_to_normalized(0.875), true),
              "0.88 ms");
}

TEST(QuorvinParams, EveryShownTextReadsBackAsAValueShowingTheSameText) {
    // Hosts hand a parameter's own text back to it (a user edits the text field), with or
    // without the unit.
    QuorvinParams p;
    for (const fw::ParamEntry& entry : p.param_map()) {
        const fw::Param& param = *entry.param;
        int failures = 0;
        for (const double n : quorvin::params_test::text_sweep_points(param, 2000)) {
            for (const bool with_unit : {false, true}) {
                const std::string text = param.to_text(n, with_unit);
                const auto back = param.text_to_normalized(text);
                // A refused text counts as a failure and is shown as "(refused)".
                const std::string again = back ? param.to_text(*back, with_unit) : "(refused)";
                // Only the first three failures of each parameter are reported, so one broken
                // format does not flood the log.
                if (again != text && ++failures <= 3)
                    ADD_FAILURE() << entry.id << ": \"" << text << "\" reads back as \"" << again
                                  << "\"";
            }
        }
    }
}

TEST(QuorvinParams, HostTextToValue) {
    QuorvinParams p;
    struct Case {
        const fw::Param& param;
        std::string_view text;
        std::optional<double> plain;
    };
    // Texts go through the parameter's own parser and then clamp to its range, so "150" for mix
    // becomes 1.0 while feedback accepts "120%" as 1.2. "+5 cents" is accepted here although
    // parse_cents alone refuses it. "1000 ms" parses just below 1000, because 1000 itself would
    // show "1.00 s".
    const Case cases[] = {
        {p.output, "-6 dB", -6.0},
        {p.output, "-6", -6.0},
        {p.nodes[0].gain, " -6 dB ", -6.0},
        {p.exciter.exc_retrig_rate, "4", 4.0},
        // The rates' own texts read back; other texts with their "Hz" do not.
        {p.exciter.exc_retrig_rate, "4.0 Hz", 4.0},
        {p.exciter.exc_retrig_rate, "4 Hz", std::nullopt},
        {p.exciter.exc_retrig_rate, "4.00 Hz", std::nullopt},
        {p.exciter.exc_retrig_rate, "4.0Hz", std::nullopt},
        {p.modulation.mod_rate, "4 Hz", std::nullopt},
        {p.modulation.mod_rate, "0.50 Hz", 0.5},
        {p.modulation.mod_rate, "0.5 Hz", std::nullopt},
        {p.modulation.mod_rate, "2", 2.0},
        {p.mix, "150", 1.0}, // clamped
        {p.mix, "25 %", 0.25},
        {p.global_fb, "120%", 1.2},
        {p.mix, "nan", std::nullopt},
        {p.mix, "inf", std::nullopt},
        {p.nodes[0].delay_ms, "-infinity", std::nullopt},
        {p.nodes[0].delay_ms, "1.5 s", 1500.0},
        {p.nodes[0].filter_freq, "1.5kHz", 1500.0},
        {p.nodes[0].filter_freq, "2.00k", 2000.0},
        {p.exciter.exc_osc_fine, "+-5", -5.0},
        {p.exciter.exc_osc_fine, "+5 cents", 5.0}, // shown so
        {p.exciter.exc_impulse_fine, "-100 cents", -100.0},
        {p.exciter.exc_osc_fine, "5 cents", std::nullopt},
        {p.exciter.exc_osc_fine, "+5cents", std::nullopt},
        // A number at a format's edge reads as a value beside it that shows the same text.
        {p.nodes[0].delay_ms, "1000 ms", 999.9999},
        {p.exciter.exc_osc_freq, "10.00k", 9999.999},
        {p.nodes[0].delay_division, " 1/4T ", 6.0},
        {p.nodes[0].delay_division, "1/4t", std::nullopt},
        {p.node_count, "7", 7.0},
        {p.nodes[0].mute, "TRUE", 1.0},
    };
    for (const Case& c : cases) {
        const auto normalized = c.param.text_to_normalized(c.text);
        ASSERT_EQ(normalized.has_value(), c.plain.has_value()) << c.param.name() << " " << c.text;
        if (normalized) {
            // The tolerance is relative: 0.1 % of the expected plain value, plus 1e-6 so that an
            // expected zero still has room.
            EXPECT_NEAR(c.param.normalized_to_plain(*normalized), *c.plain,
                        1e-3 * std::abs(*c.plain) + 1e-6)
                << c.param.name() << " " << c.text;
        }
    }
}

} // namespace
