/*
 * Checks how presets reach the host and come back from it. RecordingSetter keeps each set as the
 * host would get it, in order, as a parameter pointer and a normalised double, and the fixture
 * turns those pointers back into identifiers. ApplyingSetter writes the sets into the parameters,
 * so capture and the matcher can read them back. Together the tests cover the order and count of
 * the 121 sets, clamping at the range ends, exact switches and masks, the capture round trip, user
 * presets, the matcher's seven values and apply and match without allocation.
 */
#include "applying_setter.h"
#include "presets/factory_presets.h"
#include "presets/preset.h"
#include "presets/preset_match.h"
#include "sample_presets.h"

#include <allocation_counter.h>
#include <params/param.h>
#include <params/quorvin_params.h>
#include <process/param_setter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quorvin::presets;
using preset_samples::ApplyingSetter;
using preset_samples::user_preset_from_row;
using quorvin::params::QuorvinParams;
namespace qp = quorvin::params;

// Records every set as the host would receive it.
class RecordingSetter final : public fw::ParamSetter {
public:
    struct Set {
        const fw::Param* param;
        double normalized;
    };
    // Room for 256 sets covers two full applies (2 × 121 = 242). The allocation test applies twice
    // into one recorder, and pushing into this space needs no reallocation while the counter runs.
    RecordingSetter() { sets.reserve(256); }
    // Only the pointer is kept; the fixture's map gives the identifier later, so recording does no
    // string work.
    void set_normalized(const fw::Param& param, double normalized) override {
        sets.push_back({&param, normalized});
    }
    std::vector<Set> sets;
};

// The order in which an apply reaches the host.
std::vector<std::string> apply_order() {
    // Thirty-three global, exciter and modulation identifiers in the order the apply sends them.
    std::vector<std::string> ids = {"mix",
                                    "output",
                                    "global_fb",
                                    "damping",
                                    "stereo_spread",
                                    "node_count",
                                    "freeze_mode",
                                    "node_links",
                                    "exc_source",
                                    "exc_level",
                                    "exc_trigger_mode",
                                    "exc_impulse_freq",
                                    "exc_impulse_fine",
                                    "exc_impulse_reso",
                                    "exc_impulse_filter",
                                    "exc_impulse_decay",
                                    "exc_noise_dur",
                                    "exc_noise_color",
                                    "exc_osc_freq",
                                    "exc_osc_fine",
                                    "exc_osc_wave",
                                    "exc_osc_decay",
                                    "exc_retrig_rate",
                                    "exc_velocity",
                                    "exc_pitch_track",
                                    "exc_attack",
                                    "exc_spread",
                                    "mod_rate",
                                    "mod_depth",
                                    "mod_shape",
                                    "mod_target",
                                    "mod_sync",
                                    "mod_division"};
    // Node identifiers follow node by node, all eleven for node 1 before node 2. That gives 33 + 8
    // × 11 = 121, the set count asserted below.
    for (int k = 1; k <= 8; ++k)
        for (const char* id :
             {"delay_ms", "delay_sync", "delay_division", "filter_type", "filter_freq",
              "filter_reso", "drive_type", "drive", "gain", "invert", "mute"})
            ids.push_back(std::string(id) + "_" + std::to_string(k));
    return ids;
}

// The pointer-to-identifier map is built once per test from the parameter map, so every recorded
// set can be named.
class PresetApply : public ::testing::Test {
protected:
    PresetApply() {
        for (const auto& entry : params.param_map())
            ids[entry.param] = entry.id;
    }

    // The sets of one apply by identifier.
    std::map<std::string, double> by_id(const RecordingSetter& setter) const {
        // If one apply set a parameter twice, only the later value would remain here; the order
        // test shows each identifier once.
        std::map<std::string, double> values;
        for (const auto& set : setter.sets)
            values[ids.at(set.param)] = set.normalized;
        return values;
    }

    QuorvinParams params;
    std::map<const fw::Param*, std::string> ids;
};

TEST_F(PresetApply, Sets121ParametersInOrderWithExactValues) {
    RecordingSetter setter;
    // The recorder changes no parameter, so params keep their defaults throughout this test.
    FACTORY_PRESETS[0].apply(setter, params);

    std::vector<std::string> order;
    for (const auto& set : setter.sets)
        order.push_back(ids.at(set.param));
    EXPECT_EQ(order, apply_order());

    const auto v = by_id(setter);
    // The expected value is the float 0.8 widened to double, so the set carries the float's value
    // rather than the decimal 0.8.
    EXPECT_EQ(v.at("mix"), double(0.8f));
    EXPECT_EQ(v.at("output"), double(27.0f / 30.0f));
    // Integer and variant parameters go out as step over step count in double, here step 2 of 6.
    EXPECT_EQ(v.at("node_count"), 2.0 / 6.0);
    EXPECT_EQ(v.at("freeze_mode"), 0.0);
    EXPECT_EQ(v.at("node_links"), 0.0);
    EXPECT_EQ(v.at("exc_impulse_filter"), 0.5);
    EXPECT_EQ(v.at("mod_division"), 5.0 / 13.0);
    EXPECT_EQ(v.at("filter_type_2"), 2.0 / 4.0);
    EXPECT_EQ(v.at("drive_type_3"), 1.0 / 3.0);
    // Only a tolerance is used here, because 100 ms is not an exact normalised value.
    EXPECT_NEAR(v.at("delay_ms_5"), 0.316149, 1e-6); // the idle block's 100 ms
    // Idle nodes are written too: filters off, muted.
    for (int k = 5; k <= 8; ++k) {
        EXPECT_EQ(v.at("filter_type_" + std::to_string(k)), 1.0);
        EXPECT_EQ(v.at("mute_" + std::to_string(k)), 1.0);
    }
}

TEST_F(PresetApply, OutOfRangeValuesAreSentAsTheEndsOfTheRange) {
    Preset preset = FACTORY_PRESETS[0];
    // Each field here lies outside its range, above or below, and is expected at the matching end:
    // 0.0 or 1.0.
    preset.global_feedback = 1.5f;
    preset.node_count = 12;
    preset.damping = -3.0f;
    preset.modulation.rate = 0.03f;
    preset.nodes[0].delay_ms = 50000.0f;
    preset.node_links = 300000000;
    RecordingSetter high;
    preset.apply(high, params);
    auto v = by_id(high);
    EXPECT_EQ(v.at("global_fb"), 1.0);
    EXPECT_EQ(v.at("node_count"), 1.0);
    EXPECT_EQ(v.at("damping"), 0.0);
    EXPECT_EQ(v.at("mod_rate"), 0.0);
    EXPECT_EQ(v.at("delay_ms_1"), 1.0);
    EXPECT_EQ(v.at("node_links"), 1.0);

    // The integer low ends: a count of 0 and a negative mask both go out as 0.0.
    preset.node_count = 0;
    preset.node_links = -1;
    RecordingSetter low;
    preset.apply(low, params);
    v = by_id(low);
    EXPECT_EQ(v.at("node_count"), 0.0);
    EXPECT_EQ(v.at("node_links"), 0.0);
}

TEST_F(PresetApply, SwitchesAreExactlyZeroOrOneAndMasksSurviveExactly) {
    Preset preset = FACTORY_PRESETS[14];
    // 2^27 + 1 = 134217729 needs more than a float's 24-bit mantissa and would round to 134217728
    // as a float. Reading it back exactly shows the normalised double path keeps it.
    preset.node_links = (1 << 27) + 1;
    RecordingSetter setter;
    preset.apply(setter, params);
    for (const auto& set : setter.sets) {
        // Only Bool parameters are checked; other kinds may take any value between 0 and 1.
        if (set.param->kind() == fw::ParamKind::Bool) {
            EXPECT_TRUE(set.normalized == 0.0 || set.normalized == 1.0) << ids.at(set.param);
        }
    }

    ApplyingSetter host(params);
    preset.apply(host, params);
    EXPECT_EQ(params.node_links.value(), (1 << 27) + 1);
    EXPECT_TRUE(params.nodes[0].delay_sync.value());
}

TEST_F(PresetApply, EveryRowCapturesBackAndIsFoundByTheMatcher) {
    ApplyingSetter host(params);
    for (const Preset& row : FACTORY_PRESETS) {
        SCOPED_TRACE(std::string(row.name));
        row.apply(host, params);
        const UserPreset captured = UserPreset::from_params(params, "snap", "shot");
        EXPECT_EQ(captured.name, "snap");
        EXPECT_EQ(captured.description, "shot");

        // Integers, variants and switches come back exactly; floats up to the normalised
        // round trip, and LFO rates below the parameter's floor as that floor.
        UserPreset expected = user_preset_from_row(row);
        expected.name = "snap";
        expected.description = "shot";
        // A rate below the parameter's floor of 0.1 is captured as the floor.
        expected.modulation.rate = std::max(row.modulation.rate, 0.1f);
        // The tolerance is relative above magnitude 1 and absolute below it: a target of 2000
        // allows 0.2, a target of 0.5 allows 0.0001.
        const auto near = [](float a, float b) {
            return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b));
        };
        // Fields near their expected value are replaced by it, so the one whole-struct comparison
        // below still shows any field that is off by more, as well as any exact field.
        UserPreset rounded = captured;
        const auto snap = [&](float& value, float target) {
            if (near(value, target)) value = target;
        };
        snap(rounded.mix, expected.mix);
        snap(rounded.output_gain, expected.output_gain);
        snap(rounded.global_feedback, expected.global_feedback);
        snap(rounded.damping, expected.damping);
        snap(rounded.stereo_spread, expected.stereo_spread);
        for (auto [value, target] :
             {std::pair{&rounded.exciter.level, expected.exciter.level},
              {&rounded.exciter.impulse_freq, expected.exciter.impulse_freq},
              {&rounded.exciter.impulse_fine, expected.exciter.impulse_fine},
              {&rounded.exciter.impulse_resonance, expected.exciter.impulse_resonance},
              {&rounded.exciter.impulse_decay, expected.exciter.impulse_decay},
              {&rounded.exciter.noise_duration, expected.exciter.noise_duration},
              {&rounded.exciter.osc_freq, expected.exciter.osc_freq},
              {&rounded.exciter.osc_fine, expected.exciter.osc_fine},
              {&rounded.exciter.osc_decay, expected.exciter.osc_decay},
              {&rounded.exciter.retrig_rate, expected.exciter.retrig_rate},
              {&rounded.exciter.velocity_sensitivity, expected.exciter.velocity_sensitivity},
              {&rounded.exciter.attack, expected.exciter.attack},
              {&rounded.exciter.spread, expected.exciter.spread},
              {&rounded.modulation.rate, expected.modulation.rate},
              {&rounded.modulation.depth, expected.modulation.depth}})
            snap(*value, target);
        for (size_t k = 0; k < rounded.nodes.size(); ++k) {
            NodePreset& n = rounded.nodes[k];
            const NodePreset& e = expected.nodes[k];
            snap(n.delay_ms, e.delay_ms);
            snap(n.filter_freq, e.filter_freq);
            snap(n.filter_resonance, e.filter_resonance);
            snap(n.drive_amount, e.drive_amount);
            snap(n.gain, e.gain);
        }
        EXPECT_EQ(rounded, expected);

        // The row just applied must be the one the matcher names.
        EXPECT_EQ(find_matching_preset(params), row.name);

        // Applying the snapshot sends the same sets as the row, up to the same resolution.
        RecordingSetter from_row;
        RecordingSetter from_snapshot;
        row.apply(from_row, params);
        captured.apply(from_snapshot, params);
        // The captured snapshot must produce the same 121 sets in the same order as the row, each
        // within 1e-5 in normalised terms.
        ASSERT_EQ(from_snapshot.sets.size(), 121u);
        for (size_t i = 0; i < from_row.sets.size(); ++i) {
            EXPECT_EQ(from_snapshot.sets[i].param, from_row.sets[i].param);
            EXPECT_NEAR(from_snapshot.sets[i].normalized, from_row.sets[i].normalized, 1e-5)
                << ids.at(from_row.sets[i].param);
        }
    }
}

TEST_F(PresetApply, AUserPresetAppliesAsAPresetWithoutItsTexts) {
    const UserPreset user = preset_samples::varied_user_preset();
    const Preset preset = user.to_preset();
    EXPECT_TRUE(preset.name.empty());
    EXPECT_TRUE(preset.description.empty());
    EXPECT_EQ(preset.category, PresetCategory::User);
    // Nodes and the link mask carry over unchanged; only the texts are dropped and the category
    // becomes User.
    EXPECT_EQ(preset.nodes, user.nodes);
    EXPECT_EQ(preset.node_links, user.node_links);

    RecordingSetter via_user;
    RecordingSetter via_preset;
    user.apply(via_user, params);
    preset.apply(via_preset, params);
    ASSERT_EQ(via_user.sets.size(), 121u);
    for (size_t i = 0; i < via_user.sets.size(); ++i) {
        EXPECT_EQ(via_user.sets[i].param, via_preset.sets[i].param);
        // Both paths must agree exactly, not just within a tolerance.
        EXPECT_EQ(via_user.sets[i].normalized, via_preset.sets[i].normalized);
    }
}

TEST_F(PresetApply, CaptureKeepsStoredIntegersAndMapsUnknownVariantsToTheFirst) {
    // A host state may store values outside the ranges.
    params.node_links.set_plain(300000000);
    params.node_count.set_plain(12);
    params.freeze_mode.set_plain(9);
    params.nodes[7].delay_division.set_plain(14);
    params.modulation.mod_shape.set_plain(-1);
    const UserPreset captured = UserPreset::from_params(params, "", "");
    // Stored integers are kept as they are, outside the range or not.
    EXPECT_EQ(captured.node_links, 300000000);
    EXPECT_EQ(captured.node_count, 12);
    // An index past the variants (9, 14, -1) becomes the first variant in each case.
    EXPECT_EQ(captured.freeze_mode, qp::FreezeModeParam::Off);
    EXPECT_EQ(captured.nodes[7].delay_division, qp::NoteDivision::Whole);
    EXPECT_EQ(captured.modulation.shape, qp::LfoShapeParam::Sine);
    // Node 8's delay is untouched by this test, so its default comes back.
    EXPECT_EQ(captured.nodes[7].delay_ms, 450.0f); // node 8's own default
}

TEST_F(PresetApply, MatcherComparesOnlyItsSevenValues) {
    ApplyingSetter host(params);
    EXPECT_EQ(find_matching_preset(params), std::nullopt); // the defaults are no factory row

    Preset stutter = FACTORY_PRESETS[14];
    // The changes here all lie outside the matcher's seven values, so the row is still found.
    stutter.stereo_spread = 0.0f;
    stutter.modulation.depth = 0.0f;
    stutter.freeze_mode = qp::FreezeModeParam::Full;
    stutter.nodes[3].gain = -12.0f;
    stutter.apply(host, params);
    EXPECT_EQ(find_matching_preset(params), "Stutter Gate");

    Preset off_by_a_hair = FACTORY_PRESETS[14];
    // A shift of about 0.01 in mix is enough to lose the match.
    off_by_a_hair.mix += 0.0101f;
    off_by_a_hair.apply(host, params);
    EXPECT_EQ(find_matching_preset(params), std::nullopt);

    Preset impulse = FACTORY_PRESETS[0];
    impulse.exciter.source = qp::ExciterSourceParam::Impulse;
    impulse.apply(host, params);
    EXPECT_EQ(find_matching_preset(params), std::nullopt);

    // An index beyond the sources counts as Off.
    FACTORY_PRESETS[0].apply(host, params);
    // The unknown source index 7 is read as Off, and row 0 still matches.
    params.exciter.exc_source.set_plain(7);
    EXPECT_EQ(find_matching_preset(params), "First Contact");
}

TEST_F(PresetApply, ApplyAndMatchAllocateNothing) {
    RecordingSetter setter;
    ApplyingSetter host(params);
    // Row 20 is applied before counting starts. The applies that follow go only to the recorder,
    // so the params still hold row 20, which the matcher names below.
    FACTORY_PRESETS[20].apply(host, params);
    const UserPreset user = preset_samples::varied_user_preset();
    // Allocations are counted only from here on; the user preset and the recorder's reserve are
    // made before this line.
    test_support::AllocationCounter counter;
    FACTORY_PRESETS[5].apply(setter, params);
    user.apply(setter, params);
    const auto match = find_matching_preset(params);
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(match, "Frozen Cathedral");
}

} // namespace
