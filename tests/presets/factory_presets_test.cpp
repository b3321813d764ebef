/*
 * Pins down the factory preset table: how many rows each category holds, the order of the
 * Transform rows, category codes and display names, and every row's global and modulation values.
 * Exciters are checked as a common block plus per-row changes. Node rules are checked for all
 * rows, with full node values for rows 0 and 14. Last, no two rows may look alike under a 0.01
 * tolerance on a few compared values. The expected tables are keyed by row position, so inserting
 * or reordering presets means updating those indices. Floats are compared exactly.
 */
#include "presets/factory_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace quorvin::presets;
using quorvin::params::DriveTypeParam;
using quorvin::params::FilterModeParam;
using Freeze = quorvin::params::FreezeModeParam;
using Source = quorvin::params::ExciterSourceParam;
using Trigger = quorvin::params::TriggerModeParam;
using ImpulseFilter = quorvin::params::ImpulseFilterParam;
using NoiseColor = quorvin::params::NoiseColorParam;
using Wave = quorvin::params::OscWaveformParam;
using Shape = quorvin::params::LfoShapeParam;
using Target = quorvin::params::ModulationTargetParam;
using Div = quorvin::params::NoteDivision;

// Counts by category code. The codes sum to 3 + 11 + 12 + 11 + 17 + 0 = 54 rows, and code 5 has no
// factory rows.
TEST(FactoryPresets, CategoriesComeInTheirRuns) {
    int counts[PRESET_CATEGORY_COUNT] = {};
    for (const Preset& row : FACTORY_PRESETS)
        ++counts[to_code(row.category)];
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], 11);
    EXPECT_EQ(counts[2], 12);
    EXPECT_EQ(counts[3], 11);
    EXPECT_EQ(counts[4], 17);
    EXPECT_EQ(counts[5], 0);

    // Collects the Transform names in table order, so this also fixes their order, not just their
    // membership.
    std::vector<std::string> transform;
    for (const Preset& row : FACTORY_PRESETS)
        if (row.category == PresetCategory::Transform) transform.emplace_back(row.name);
    EXPECT_EQ(transform,
              (std::vector<std::string>{"Melt", "Corrode", "Shimmer Void", "Growl", "Ghost Choir",
                                        "Moth Tongue", "Petrichor", "Bone Conductor", "Kudzu",
                                        "Taxidermy", "Vantablack"}));
    // Spot checks by position; row 53 is the last of the 54 rows.
    EXPECT_EQ(FACTORY_PRESETS[1].name, "Signal Forge [!]");
    EXPECT_EQ(FACTORY_PRESETS[11].name, "Drone Synth [!]");
    EXPECT_EQ(FACTORY_PRESETS[53].name, "Tectonic");
    EXPECT_EQ(FACTORY_PRESETS[53].description, "Continental plates shifting");
}

TEST(PresetCategory, CodesAndDisplayNames) {
    // Listed in code order, so names[code] pairs each code with its category and display name.
    const std::pair<PresetCategory, std::string_view> names[] = {
        {PresetCategory::StartingPoints, "Starting Points"},
        {PresetCategory::Transform, "Transform"},
        {PresetCategory::Play, "Play"},
        {PresetCategory::Pulse, "Pulse"},
        {PresetCategory::Drift, "Drift"},
        {PresetCategory::User, "User"},
    };
    for (uint8_t code = 0; code < PRESET_CATEGORY_COUNT; ++code) {
        EXPECT_EQ(category_from_code(code), names[code].first);
        EXPECT_EQ(display_name(names[code].first), names[code].second);
    }
    // 6 is the first code past the six listed categories and must give no category.
    EXPECT_EQ(category_from_code(6), std::nullopt);
}

// Expected values for one row. index is the row's position in FACTORY_PRESETS, not its place in
// GLOBAL_ROWS.
struct GlobalRow {
    int index;
    float mix, output_gain, global_feedback, damping, stereo_spread;
    int32_t node_count;
    Freeze freeze_mode;
    Source source;
    // The expected nodes[0].delay_ms.
    float node_1_delay_ms;
    // rate through division, in this order, form the expected ModulationPreset.
    float rate, depth;
    Shape shape;
    Target target;
    bool sync;
    Div division;
};

// Global values, exciter source, node 1 delay and LFO group of every row.
const GlobalRow GLOBAL_ROWS[] = {
    {0, 0.8f, 3.0f, 0.95f, 0.1f, 0.7f, 4, Freeze::Off, Source::Off, 80.0f, 1.0f, 0.0f, Shape::Sine,
     Target::DelayTimes, false, Div::Quarter},
    {1, 1.0f, 0.0f, 1.05f, 0.15f, 1.0f, 6, Freeze::Off, Source::Off, 45.0f, 0.3f, 0.15f,
     Shape::Triangle, Target::FilterCutoffs, false, Div::Quarter},
    {2, 0.85f, 2.0f, 0.98f, 0.2f, 1.0f, 8, Freeze::WithInput, Source::Off, 500.0f, 0.1f, 0.08f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {3, 0.9f, -1.0f, 1.0f, 0.25f, 0.8f, 4, Freeze::Off, Source::Off, 23.0f, 0.2f, 0.2f, Shape::Sine,
     Target::FilterCutoffs, false, Div::Quarter},
    {4, 0.8f, -2.0f, 0.92f, 0.35f, 0.6f, 5, Freeze::Off, Source::Off, 67.0f, 0.5f, 0.1f,
     Shape::SampleAndHold, Target::FilterCutoffs, false, Div::Quarter},
    {5, 0.75f, 2.0f, 0.92f, 0.05f, 1.0f, 6, Freeze::Off, Source::Off, 35.0f, 0.15f, 0.12f,
     Shape::Triangle, Target::DelayTimes, false, Div::Quarter},
    {6, 0.85f, -2.0f, 0.98f, 0.5f, 0.4f, 4, Freeze::Off, Source::Off, 25.0f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {7, 0.7f, 3.0f, 0.88f, 0.15f, 1.0f, 8, Freeze::Off, Source::Off, 45.0f, 0.08f, 0.25f,
     Shape::Sine, Target::FilterCutoffs, false, Div::Quarter},
    {8, 1.0f, 4.0f, 0.85f, 0.08f, 0.8f, 4, Freeze::Off, Source::Impulse, 3.5f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {9, 1.0f, 2.0f, 0.92f, 0.12f, 0.5f, 6, Freeze::Off, Source::NoiseBurst, 2.0f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {10, 1.0f, 3.0f, 0.94f, 0.05f, 0.9f, 5, Freeze::Off, Source::Impulse, 20.0f, 0.05f, 0.03f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {11, 1.0f, 0.0f, 1.05f, 0.2f, 1.0f, 4, Freeze::Off, Source::Oscillator, 100.0f, 0.1f, 0.3f,
     Shape::Triangle, Target::FilterCutoffs, false, Div::Quarter},
    {12, 0.9f, -3.0f, 0.82f, 0.2f, 0.3f, 3, Freeze::Off, Source::Oscillator, 12.0f, 3.0f, 0.3f,
     Shape::Triangle, Target::FilterCutoffs, false, Div::Quarter},
    {13, 1.0f, 4.0f, 0.88f, 0.15f, 1.0f, 8, Freeze::Off, Source::NoiseBurst, 2.3f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {14, 0.9f, 2.0f, 0.85f, 0.2f, 0.6f, 4, Freeze::Off, Source::Off, 50.0f, 4.0f, 0.8f,
     Shape::Square, Target::Feedback, true, Div::Sixteenth},
    {15, 0.85f, 3.0f, 0.9f, 0.1f, 1.0f, 6, Freeze::Off, Source::Off, 100.0f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {16, 0.95f, 1.0f, 0.88f, 0.15f, 0.5f, 4, Freeze::Off, Source::Off, 100.0f, 2.0f, 0.6f,
     Shape::Triangle, Target::FilterCutoffs, true, Div::Quarter},
    {17, 0.7f, 3.0f, 0.92f, 0.25f, 0.8f, 4, Freeze::Off, Source::Off, 200.0f, 0.3f, 0.25f,
     Shape::Sine, Target::FilterCutoffs, false, Div::Quarter},
    {18, 0.9f, 0.0f, 0.95f, 0.1f, 1.0f, 6, Freeze::Off, Source::Off, 30.0f, 8.0f, 0.5f,
     Shape::SampleAndHold, Target::DelayTimes, true, Div::ThirtySecond},
    {19, 1.0f, 0.0f, 1.02f, 0.35f, 1.0f, 8, Freeze::Partial, Source::Off, 1000.0f, 0.05f, 0.2f,
     Shape::Sine, Target::FilterCutoffs, false, Div::Quarter},
    {20, 0.8f, 2.0f, 0.96f, 0.08f, 1.0f, 8, Freeze::Full, Source::Off, 800.0f, 0.03f, 0.05f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {21, 0.85f, 1.0f, 0.93f, 0.18f, 1.0f, 6, Freeze::Off, Source::Off, 400.0f, 0.08f, 0.35f,
     Shape::Sine, Target::FilterCutoffs, false, Div::Quarter},
    {22, 0.9f, 0.0f, 0.88f, 0.22f, 0.7f, 5, Freeze::Off, Source::NoiseBurst, 150.0f, 0.4f, 0.2f,
     Shape::SampleAndHold, Target::FilterCutoffs, false, Div::Quarter},
    {23, 0.95f, -2.0f, 1.0f, 0.4f, 0.5f, 4, Freeze::Off, Source::Off, 500.0f, 0.02f, 0.1f,
     Shape::Triangle, Target::FilterCutoffs, false, Div::Quarter},
    {24, 0.75f, 3.0f, 0.9f, 0.05f, 1.0f, 6, Freeze::Off, Source::Off, 25.0f, 0.12f, 0.15f,
     Shape::Triangle, Target::DelayTimes, false, Div::Quarter},
    {25, 1.0f, 0.0f, 1.02f, 0.55f, 0.8f, 8, Freeze::Off, Source::Off, 200.0f, 0.03f, 0.08f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {26, 0.75f, 1.0f, 0.88f, 0.15f, 0.9f, 4, Freeze::Off, Source::Off, 23.0f, 8.0f, 0.25f,
     Shape::Triangle, Target::FilterCutoffs, false, Div::Quarter},
    {27, 0.7f, 2.0f, 0.85f, 0.4f, 1.0f, 6, Freeze::Off, Source::Off, 150.0f, 0.2f, 0.12f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {28, 0.9f, 0.0f, 0.92f, 0.25f, 0.5f, 4, Freeze::Off, Source::Off, 35.0f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {29, 0.85f, 1.0f, 0.96f, 0.2f, 0.8f, 5, Freeze::Off, Source::Off, 200.0f, 0.08f, 0.2f,
     Shape::Sine, Target::Feedback, false, Div::Quarter},
    {30, 0.8f, 0.0f, 0.75f, 0.6f, 0.4f, 4, Freeze::Off, Source::Off, 120.0f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {31, 1.0f, -1.0f, 0.88f, 0.7f, 0.2f, 6, Freeze::Off, Source::Off, 80.0f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {32, 1.0f, 3.0f, 0.82f, 0.15f, 0.6f, 3, Freeze::Off, Source::Impulse, 4.5f, 1.0f, 0.0f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {33, 1.0f, 2.0f, 0.78f, 0.3f, 0.4f, 2, Freeze::Off, Source::NoiseBurst, 8.0f, 6.0f, 0.15f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {34, 1.0f, 2.0f, 0.92f, 0.08f, 0.7f, 4, Freeze::Off, Source::Impulse, 12.0f, 0.3f, 0.05f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {35, 1.0f, 1.0f, 0.8f, 0.2f, 0.3f, 3, Freeze::Off, Source::Impulse, 6.0f, 5.0f, 0.2f,
     Shape::Triangle, Target::FilterCutoffs, false, Div::Quarter},
    {36, 1.0f, 0.0f, 0.94f, 0.05f, 0.9f, 5, Freeze::Off, Source::NoiseBurst, 7.0f, 0.15f, 0.08f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {37, 1.0f, 1.0f, 0.9f, 0.1f, 0.8f, 6, Freeze::Off, Source::NoiseBurst, 15.0f, 0.4f, 0.15f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {38, 0.85f, 2.0f, 0.7f, 0.3f, 0.5f, 3, Freeze::Off, Source::Off, 150.0f, 1.0f, 0.6f,
     Shape::Square, Target::Feedback, true, Div::EighthDotted},
    {39, 0.8f, 2.0f, 0.85f, 0.2f, 1.0f, 2, Freeze::Off, Source::Off, 250.0f, 1.0f, 0.4f,
     Shape::Sine, Target::DelayTimes, true, Div::Half},
    {40, 0.9f, 0.0f, 0.75f, 0.4f, 0.3f, 4, Freeze::Off, Source::Off, 62.0f, 1.0f, 0.5f,
     Shape::Square, Target::Feedback, true, Div::Sixteenth},
    {41, 0.75f, 3.0f, 0.8f, 0.35f, 0.4f, 2, Freeze::Off, Source::Off, 120.0f, 1.0f, 0.3f,
     Shape::Sine, Target::Feedback, true, Div::Half},
    {42, 0.85f, 1.0f, 0.82f, 0.15f, 0.9f, 5, Freeze::Off, Source::Off, 55.0f, 7.0f, 0.2f,
     Shape::Triangle, Target::FilterCutoffs, false, Div::Quarter},
    {43, 0.8f, 2.0f, 0.72f, 0.25f, 0.6f, 4, Freeze::Off, Source::Off, 100.0f, 0.8f, 0.3f,
     Shape::SampleAndHold, Target::DelayTimes, true, Div::Quarter},
    {44, 0.9f, 0.0f, 0.94f, 0.3f, 1.0f, 6, Freeze::Off, Source::Off, 400.0f, 0.05f, 0.1f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {45, 0.85f, 1.0f, 0.88f, 0.35f, 0.7f, 5, Freeze::Off, Source::Off, 180.0f, 0.2f, 0.15f,
     Shape::Sine, Target::FilterCutoffs, false, Div::Quarter},
    {46, 0.8f, 2.0f, 0.9f, 0.2f, 1.0f, 6, Freeze::Off, Source::Off, 250.0f, 0.3f, 0.2f, Shape::Sine,
     Target::FilterCutoffs, false, Div::Quarter},
    {47, 0.9f, 0.0f, 0.92f, 0.15f, 1.0f, 7, Freeze::Off, Source::Off, 120.0f, 0.4f, 0.25f,
     Shape::SampleAndHold, Target::FilterCutoffs, false, Div::Quarter},
    {48, 0.85f, 0.0f, 0.86f, 0.4f, 0.6f, 5, Freeze::Off, Source::Off, 200.0f, 0.15f, 0.1f,
     Shape::Triangle, Target::DelayTimes, false, Div::Quarter},
    {49, 0.75f, 2.0f, 0.9f, 0.25f, 0.8f, 8, Freeze::Off, Source::Off, 150.0f, 0.1f, 0.12f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {50, 0.8f, 2.0f, 0.92f, 0.15f, 1.0f, 5, Freeze::Off, Source::Off, 500.0f, 0.08f, 0.2f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
    {51, 0.85f, 1.0f, 0.85f, 0.1f, 0.9f, 4, Freeze::Off, Source::Off, 45.0f, 12.0f, 0.15f,
     Shape::SampleAndHold, Target::FilterCutoffs, false, Div::Quarter},
    {52, 0.75f, 3.0f, 0.65f, 0.2f, 0.7f, 3, Freeze::Off, Source::Off, 30.0f, 8.0f, 0.4f,
     Shape::SampleAndHold, Target::Feedback, false, Div::Quarter},
    {53, 0.9f, -1.0f, 0.95f, 0.4f, 0.5f, 6, Freeze::Off, Source::Off, 600.0f, 0.03f, 0.15f,
     Shape::Sine, Target::DelayTimes, false, Div::Quarter},
};

TEST(FactoryPresets, GlobalAndModulationValues) {
    // The sizes are equal and GLOBAL_ROWS lists indices 0 to 53 once each, so every row is
    // checked.
    ASSERT_EQ(std::size(GLOBAL_ROWS), FACTORY_PRESETS.size());
    for (const GlobalRow& expected : GLOBAL_ROWS) {
        const Preset& row = FACTORY_PRESETS[static_cast<size_t>(expected.index)];
        // Failures name the preset rather than only its index.
        SCOPED_TRACE(std::string(row.name));
        // EXPECT_EQ on floats is exact, so the table must hold the same literals as the presets.
        EXPECT_EQ(row.mix, expected.mix);
        EXPECT_EQ(row.output_gain, expected.output_gain);
        EXPECT_EQ(row.global_feedback, expected.global_feedback);
        EXPECT_EQ(row.damping, expected.damping);
        EXPECT_EQ(row.stereo_spread, expected.stereo_spread);
        EXPECT_EQ(row.node_count, expected.node_count);
        EXPECT_EQ(row.freeze_mode, expected.freeze_mode);
        // Every factory row has node_links at 0.
        EXPECT_EQ(row.node_links, 0);
        EXPECT_EQ(row.exciter.source, expected.source);
        EXPECT_EQ(row.nodes[0].delay_ms, expected.node_1_delay_ms);
        // Aggregate initialisation fills ModulationPreset's fields in declaration order, so this
        // list follows that order and the whole struct is compared at once.
        EXPECT_EQ(row.modulation,
                  (ModulationPreset{expected.rate, expected.depth, expected.shape, expected.target,
                                    expected.sync, expected.division}));
    }
}

// The exciter each row holds unless EXCITER_CHANGES lists the row: source Off, no velocity
// sensitivity, no pitch tracking and no attack. The 13 rows listed there are exactly the rows
// whose source in GLOBAL_ROWS is not Off.
ExciterPreset common_exciter() {
    ExciterPreset e;
    e.source = Source::Off;
    e.level = 0.5f;
    e.trigger_mode = Trigger::Trigger;
    e.impulse_freq = 200.0f;
    e.impulse_fine = 0.0f;
    e.impulse_resonance = 0.3f;
    e.impulse_filter = ImpulseFilter::Bandpass;
    e.impulse_decay = 50.0f;
    e.noise_duration = 10.0f;
    e.noise_color = NoiseColor::White;
    e.osc_freq = 440.0f;
    e.osc_fine = 0.0f;
    e.osc_waveform = Wave::Sine;
    e.osc_decay = 500.0f;
    e.retrig_rate = 4.0f;
    e.velocity_sensitivity = 0.0f;
    e.pitch_tracking = false;
    e.attack = 0.0f;
    e.spread = 1.0f;
    return e;
}

// The rows whose exciter departs from the common block, with their departures.
const std::pair<int, std::function<void(ExciterPreset&)>> EXCITER_CHANGES[] = {
    {8,
     [](ExciterPreset& e) {
         // Row 8: fields not assigned here, such as the trigger mode and the Bandpass filter, stay
         // at their common values.
         e.source = Source::Impulse;
         e.level = 0.6f;
         e.impulse_freq = 1000.0f;
         e.impulse_resonance = 0.7f;
         e.impulse_decay = 30.0f;
         e.velocity_sensitivity = 0.8f;
         e.pitch_tracking = true;
     }},
    {9,
     [](ExciterPreset& e) {
         e.source = Source::NoiseBurst;
         e.level = 0.7f;
         e.noise_duration = 5.0f;
         e.velocity_sensitivity = 0.9f;
         e.pitch_tracking = true;
     }},
    {10,
     [](ExciterPreset& e) {
         e.source = Source::Impulse;
         e.level = 0.8f;
         e.impulse_freq = 150.0f;
         e.impulse_resonance = 0.9f;
         // Rows 10 and 35 are the only rows that switch the impulse filter to Lowpass.
         e.impulse_filter = ImpulseFilter::Lowpass;
         e.impulse_decay = 80.0f;
         e.velocity_sensitivity = 0.7f;
         e.pitch_tracking = true;
     }},
    {11,
     [](ExciterPreset& e) {
         e.source = Source::Oscillator;
         e.level = 0.4f;
         // The Gate trigger mode appears in rows 11, 22, 36 and 37.
         e.trigger_mode = Trigger::Gate;
         e.osc_freq = 55.0f;
         e.osc_waveform = Wave::Saw;
         e.osc_decay = 2000.0f;
         e.velocity_sensitivity = 0.5f;
         e.pitch_tracking = true;
     }},
    {12,
     [](ExciterPreset& e) {
         e.source = Source::Oscillator;
         e.osc_freq = 110.0f;
         e.osc_waveform = Wave::Square;
         e.osc_decay = 200.0f;
         e.velocity_sensitivity = 0.6f;
         e.pitch_tracking = true;
     }},
    {13,
     [](ExciterPreset& e) {
         e.source = Source::NoiseBurst;
         e.noise_duration = 3.0f;
         e.noise_color = NoiseColor::Pink;
         e.velocity_sensitivity = 0.85f;
         e.pitch_tracking = true;
     }},
    {22,
     [](ExciterPreset& e) {
         e.source = Source::NoiseBurst;
         e.level = 0.15f;
         e.trigger_mode = Trigger::Gate;
         e.noise_duration = 50.0f;
         // Row 22 is the only row whose retrig_rate differs from the common 4.
         e.retrig_rate = 0.5f;
     }},
    {32,
     [](ExciterPreset& e) {
         e.source = Source::Impulse;
         e.level = 0.6f;
         e.impulse_freq = 800.0f;
         e.impulse_resonance = 0.6f;
         e.impulse_decay = 30.0f;
         e.velocity_sensitivity = 0.7f;
         e.pitch_tracking = true;
     }},
    {33,
     [](ExciterPreset& e) {
         e.source = Source::NoiseBurst;
         e.level = 0.55f;
         e.noise_duration = 3.0f;
         e.noise_color = NoiseColor::Pink;
         e.velocity_sensitivity = 0.8f;
         e.pitch_tracking = true;
     }},
    {34,
     [](ExciterPreset& e) {
         e.source = Source::Impulse;
         e.impulse_freq = 400.0f;
         e.impulse_resonance = 0.8f;
         e.impulse_decay = 80.0f;
         e.velocity_sensitivity = 0.6f;
         e.pitch_tracking = true;
         // Attack is set only in rows 34, 36 and 37, to 5, 20 and 10.
         e.attack = 5.0f;
     }},
    {35,
     [](ExciterPreset& e) {
         e.source = Source::Impulse;
         e.level = 0.6f;
         e.impulse_freq = 150.0f;
         e.impulse_resonance = 0.7f;
         e.impulse_filter = ImpulseFilter::Lowpass;
         e.impulse_decay = 40.0f;
         e.velocity_sensitivity = 0.7f;
         e.pitch_tracking = true;
     }},
    {36,
     [](ExciterPreset& e) {
         e.source = Source::NoiseBurst;
         e.level = 0.4f;
         e.trigger_mode = Trigger::Gate;
         e.noise_duration = 50.0f;
         e.velocity_sensitivity = 0.5f;
         e.attack = 20.0f;
     }},
    {37,
     [](ExciterPreset& e) {
         e.source = Source::NoiseBurst;
         e.level = 0.45f;
         e.trigger_mode = Trigger::Gate;
         e.noise_duration = 30.0f;
         e.noise_color = NoiseColor::Pink;
         e.velocity_sensitivity = 0.6f;
         e.pitch_tracking = true;
         e.attack = 10.0f;
     }},
};

TEST(FactoryPresets, ExcitersAreTheCommonBlockWithTheirChanges) {
    // Starts all 54 rows from the common block, applies each listed change to its row position,
    // then compares each whole ExciterPreset.
    std::vector<ExciterPreset> expected(FACTORY_PRESETS.size(), common_exciter());
    for (const auto& [index, change] : EXCITER_CHANGES)
        change(expected[static_cast<size_t>(index)]);
    for (size_t i = 0; i < FACTORY_PRESETS.size(); ++i) {
        SCOPED_TRACE(std::string(FACTORY_PRESETS[i].name));
        EXPECT_EQ(FACTORY_PRESETS[i].exciter, expected[i]);
    }
}

TEST(FactoryPresets, NodesKeepTheTableRules) {
    // Every slot at or past node_count must equal this value exactly, filter Off included.
    const NodePreset idle{100.0f,
                          false,
                          Div::Quarter,
                          FilterModeParam::Off,
                          2000.0f,
                          0.0f,
                          DriveTypeParam::Soft,
                          0.0f,
                          0.0f,
                          false,
                          true};
    // Rows whose active nodes have delay_sync on. This is separate from the LFO sync column in
    // GLOBAL_ROWS: row 15 syncs its delays while its LFO runs free, and row 18 does the reverse.
    const std::set<size_t> synced_rows = {14, 15, 16, 17, 38, 39, 40, 42};
    for (size_t i = 0; i < FACTORY_PRESETS.size(); ++i) {
        const Preset& row = FACTORY_PRESETS[i];
        SCOPED_TRACE(std::string(row.name));
        // ASSERT ends the whole test at the first out-of-range node count.
        ASSERT_GE(row.node_count, 2);
        ASSERT_LE(row.node_count, 8);
        // Walks every slot, active and idle.
        for (size_t k = 0; k < row.nodes.size(); ++k) {
            SCOPED_TRACE("node " + std::to_string(k + 1));
            const NodePreset& node = row.nodes[k];
            // Slot k is node k + 1; for example, with node_count 4, slots 4 onward must be idle.
            if (static_cast<int32_t>(k) >= row.node_count) {
                EXPECT_EQ(node, idle);
                continue;
            }
            EXPECT_EQ(node.gain, 0.0f);
            EXPECT_FALSE(node.invert);
            EXPECT_FALSE(node.mute);
            // Every active node has a filter.
            EXPECT_NE(node.filter_type, FilterModeParam::Off);
            // For example, row 14 needs every active node synced, and row 13 needs none synced.
            EXPECT_EQ(node.delay_sync, synced_rows.count(i) == 1);
            if (!node.delay_sync) {
                // Free nodes keep the Quarter default division.
                EXPECT_EQ(node.delay_division, Div::Quarter);
            }
            // Within the parameters' ranges, so the preset sounds as stored.
            EXPECT_GE(node.delay_ms, 0.1f);
            EXPECT_LE(node.delay_ms, 10000.0f);
            EXPECT_GE(node.filter_freq, 20.0f);
            EXPECT_LE(node.filter_freq, 20000.0f);
            EXPECT_GE(node.filter_resonance, 0.0f);
            EXPECT_LE(node.filter_resonance, 1.0f);
            EXPECT_GE(node.drive_amount, 0.0f);
            EXPECT_LE(node.drive_amount, 1.0f);
        }
    }
}

TEST(FactoryPresets, FirstContactAndStutterGateNodesInFull) {
    // Builds an unsynced node at the Quarter division with gain 0 and its last two fields false;
    // synced differs only in its sync flag and division.
    const auto free = [](float delay, FilterModeParam filter, float freq, float reso,
                         DriveTypeParam drive, float amount) {
        return NodePreset{delay, false,  Div::Quarter, filter, freq, reso,
                          drive, amount, 0.0f,         false,  false};
    };
    const auto synced = [](float delay, Div division, FilterModeParam filter, float freq,
                           float reso, DriveTypeParam drive, float amount) {
        return NodePreset{delay, true,   division, filter, freq, reso,
                          drive, amount, 0.0f,     false,  false};
    };
    using F = FilterModeParam;
    using D = DriveTypeParam;
    const Preset& first = FACTORY_PRESETS[0];
    // Row 0's node_count is 4, so these are all its active nodes; the first delay, 80, matches
    // GLOBAL_ROWS.
    EXPECT_EQ(first.nodes[0], free(80, F::LowPass, 3500, 0.6f, D::Soft, 0.3f));
    EXPECT_EQ(first.nodes[1], free(137, F::BandPass, 1800, 0.7f, D::Soft, 0.2f));
    EXPECT_EQ(first.nodes[2], free(223, F::HighPass, 400, 0.5f, D::Hard, 0.4f));
    EXPECT_EQ(first.nodes[3], free(311, F::LowPass, 2200, 0.8f, D::Soft, 0.35f));
    const Preset& stutter = FACTORY_PRESETS[14];
    // Row 14's divisions double from sixteenth to half as its delays double from 50 to 400; the
    // first delay, 50, matches GLOBAL_ROWS.
    EXPECT_EQ(stutter.nodes[0], synced(50, Div::Sixteenth, F::LowPass, 3000, 0.6f, D::Hard, 0.4f));
    EXPECT_EQ(stutter.nodes[1], synced(100, Div::Eighth, F::BandPass, 1500, 0.75f, D::Hard, 0.35f));
    EXPECT_EQ(stutter.nodes[2], synced(200, Div::Quarter, F::HighPass, 400, 0.5f, D::Soft, 0.3f));
    EXPECT_EQ(stutter.nodes[3], synced(400, Div::Half, F::LowPass, 2000, 0.65f, D::Fold, 0.25f));
}

TEST(FactoryPresets, NoTwoRowsLookAlikeToTheMatcher) {
    // Rows closer than the matcher's tolerance in every compared value would shadow each other.
    const auto close = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    // Each pair is checked once: 54 rows give 1431 pairs.
    for (size_t i = 0; i < FACTORY_PRESETS.size(); ++i) {
        for (size_t j = i + 1; j < FACTORY_PRESETS.size(); ++j) {
            const Preset& a = FACTORY_PRESETS[i];
            const Preset& b = FACTORY_PRESETS[j];
            // Two rows are alike only when every compared float is within 0.01 (absolute) and the
            // node count and exciter source are equal. For example, rows 46 and 50 share mix 0.8
            // and gain 2, but their feedback values, 0.9 and 0.92, differ by 0.02, so they pass.
            const bool alike = close(a.mix, b.mix) && close(a.output_gain, b.output_gain) &&
                               close(a.global_feedback, b.global_feedback) &&
                               close(a.damping, b.damping) && a.node_count == b.node_count &&
                               a.exciter.source == b.exciter.source &&
                               close(a.nodes[0].delay_ms, b.nodes[0].delay_ms);
            // Names both rows of a failing pair.
            EXPECT_FALSE(alike) << a.name << " / " << b.name;
        }
    }
}

} // namespace
