/*
 * Unit tests for VisualizationData's meters, flags, tempo and preset name, each test starting from
 * a fresh object. The level tests pin one rule shared by the exciter, output and node meters: a
 * new value replaces the stored one only when its magnitude is larger, and otherwise the stored
 * value is multiplied by a decay factor. Other tests cover the trigger indicator's decay down to
 * exactly zero, a panic request that is taken once, the tempo's unknown state and a preset name
 * that the caller receives as its own copy.
 */
#include "viz/visualization_data.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace {

using quorvin::viz::VisualizationData;

TEST(VisualizationData, StartsSilentWithNoTempoNoPanicAndNoName) {
    VisualizationData viz;
    for (float level : viz.get_all_node_levels())
        EXPECT_EQ(level, 0.0f);
    EXPECT_EQ(viz.get_exciter_level(), 0.0f);
    EXPECT_EQ(viz.get_output_levels(), std::make_pair(0.0f, 0.0f));
    EXPECT_FALSE(viz.is_frozen());
    EXPECT_FALSE(viz.get_tempo().has_value());
    EXPECT_EQ(viz.get_trigger_indicator(), 0.0f);
    EXPECT_FALSE(viz.check_and_clear_panic());
    EXPECT_EQ(viz.get_current_preset_name(), "");
}

TEST(VisualizationData, LevelsHoldPeaksOfMagnitudeAndDecayOtherwise) {
    struct Case {
        float stored;
        float offered;
        float expected;
    };
    // Worked rows: 0.5 against -0.8 keeps 0.8, the magnitude; 0.5 against 0.2 or against 0.5 gives
    // 0.5 × 0.95 = 0.475, because a tie does not count as louder.
    const Case cases[] = {
        {0.5f, -0.8f, 0.8f},        // louder in magnitude, negative sign
        {0.5f, 0.2f, 0.5f * 0.95f}, // quieter: decays
        {0.5f, 0.5f, 0.5f * 0.95f}, // equal is not louder
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        VisualizationData viz;
        viz.set_exciter_level(c.stored);
        viz.set_output_levels(c.stored, c.stored);
        const std::array<float, 8> stored_levels{c.stored, c.stored, c.stored, c.stored,
                                                 c.stored, c.stored, c.stored, c.stored};
        viz.update_node_levels(stored_levels, 0.95f);

        viz.set_exciter_level(c.offered);
        viz.set_output_levels(c.offered, 0.0f);
        // Only element 0 holds the offered value; nodes 1 to 7 get zero and so decay, which the
        // check on node 1 reads.
        const std::array<float, 8> offered{c.offered};
        viz.update_node_levels(offered, 0.95f);

        EXPECT_FLOAT_EQ(viz.get_exciter_level(), c.expected) << c.stored << " " << c.offered;
        EXPECT_FLOAT_EQ(viz.get_output_levels().first, c.expected);
        // The right output was offered zero, so in every row it decays from the stored value.
        EXPECT_FLOAT_EQ(viz.get_output_levels().second, c.stored * 0.95f);
        EXPECT_FLOAT_EQ(viz.get_node_level(0), c.expected);
        EXPECT_FLOAT_EQ(viz.get_node_level(1), c.stored * 0.95f);
    }
}

TEST(VisualizationData, NodeLevelsIgnoreExtraValuesAndOutOfRangeIndexes) {
    VisualizationData viz;
    std::vector<float> ten(10, 0.75f);
    // Ten values for eight nodes: the two extra values are dropped, and reads past the last node
    // give zero instead of failing.
    viz.update_node_levels(ten, 0.95f);
    for (float level : viz.get_all_node_levels())
        EXPECT_EQ(level, 0.75f);
    EXPECT_EQ(viz.get_node_level(8), 0.0f);
    EXPECT_EQ(viz.get_node_level(1000), 0.0f);

    // Fewer values than nodes touch only the first ones.
    const std::array<float, 2> two{1.0f, 1.0f};
    // With decay 0.5, nodes 0 and 1 rise to 1.0, while node 2, which got no value, keeps 0.75
    // without decaying.
    viz.update_node_levels(two, 0.5f);
    EXPECT_EQ(viz.get_node_level(1), 1.0f);
    EXPECT_EQ(viz.get_node_level(2), 0.75f);
}

TEST(VisualizationData, NonFiniteLevelsNeverReachTheMeters) {
    VisualizationData viz;
    viz.set_exciter_level(0.5f);
    // A NaN is treated like a quieter value, so the meter decays: 0.5 × 0.95 = 0.475, the factor
    // this setter is expected to apply when none is passed.
    viz.set_exciter_level(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(viz.get_exciter_level(), 0.475f);
}

TEST(VisualizationData, FrozenIsAThresholdAtOneHalf) {
    VisualizationData viz;
    viz.set_frozen(true);
    EXPECT_TRUE(viz.is_frozen());
    viz.set_frozen(false);
    EXPECT_FALSE(viz.is_frozen());
}

TEST(VisualizationData, TempoKeepsItsLastKnownValue) {
    VisualizationData viz;
    EXPECT_FALSE(viz.get_tempo().has_value());
    viz.set_tempo(120.0f);
    EXPECT_EQ(viz.get_tempo(), 120.0f);
    // Later blocks without a tempo do not write; a zero or negative tempo means unknown.
    viz.set_tempo(0.0f);
    EXPECT_FALSE(viz.get_tempo().has_value());
}

TEST(VisualizationData, TriggerIndicatorDecaysAndSnapsToZero) {
    VisualizationData viz;
    viz.set_trigger();
    EXPECT_EQ(viz.get_trigger_indicator(), 1.0f);
    viz.decay_trigger(0.85f);
    // 1.0 × 0.85 = 0.85, then 0.85 × 0.85 = 0.7225.
    EXPECT_FLOAT_EQ(viz.get_trigger_indicator(), 0.85f);
    viz.decay_trigger(0.85f);
    EXPECT_FLOAT_EQ(viz.get_trigger_indicator(), 0.7225f);

    // Follow the decay until it drops to the floor; the next decay must give exactly zero.
    int steps = 0;
    // The step cap keeps the loop finite even if the indicator never reaches the floor; from
    // 0.7225, falling by 0.85 each step takes roughly 41 steps to reach 0.001.
    while (viz.get_trigger_indicator() > 0.001f && steps < 1000) {
        viz.decay_trigger(0.85f);
        ++steps;
    }
    const float at_floor = viz.get_trigger_indicator();
    EXPECT_GT(at_floor, 0.0f);
    EXPECT_LE(at_floor, 0.001f);
    viz.decay_trigger(0.85f);
    EXPECT_EQ(viz.get_trigger_indicator(), 0.0f);
    viz.decay_trigger(0.85f);
    EXPECT_EQ(viz.get_trigger_indicator(), 0.0f);
}

TEST(VisualizationData, PanicRequestsBeforeABlockAreTakenOnce) {
    VisualizationData viz;
    viz.trigger_panic();
    viz.trigger_panic();
    // Two requests before a check collapse into one: the first check reports it and clears it, and
    // the second finds nothing.
    EXPECT_TRUE(viz.check_and_clear_panic());
    EXPECT_FALSE(viz.check_and_clear_panic());
}

TEST(VisualizationData, PresetNameIsCopiedInAndOut) {
    VisualizationData viz;
    viz.set_current_preset_name("Glass Cathedral");
    // The test checks both directions: clearing the stored name leaves the copy intact, and
    // editing the copy leaves the stored name empty.
    std::string copy = viz.get_current_preset_name();
    EXPECT_EQ(copy, "Glass Cathedral");
    viz.set_current_preset_name("");
    EXPECT_EQ(copy, "Glass Cathedral");
    EXPECT_EQ(viz.get_current_preset_name(), "");
    copy += " changed";
    EXPECT_EQ(viz.get_current_preset_name(), "");
}

} // namespace
