/*
 * Builds every factory preset as a compile-time constant from short row descriptions, then exposes
 * the finished table as a const array. Small builders expand each row. Node calls become full node
 * records. Exciter blocks start from one shared default, and a lambda overwrites only the fields
 * that row changes. Modulation blocks come from a full or an unsynced helper. The row builder
 * gathers globals, exciter, modulation and the listed nodes into one Preset, takes the node count
 * from how many nodes were listed, and pads the remaining slots with an idle node. Table order is
 * preset index order, and each category appears in more than one run rather than as one block.
 */
#include "presets/factory_presets.h"

#include <initializer_list>

namespace quorvin::presets {

namespace {

using params::DriveTypeParam;
using params::ExciterSourceParam;
using params::FilterModeParam;
using params::FreezeModeParam;
using params::ImpulseFilterParam;
using params::LfoShapeParam;
using params::ModulationTargetParam;
using params::NoiseColorParam;
using params::NoteDivision;
using params::OscWaveformParam;
using params::TriggerModeParam;

// Short aliases for the filter modes used in node rows. FilterModeParam::Off has no alias because
// only IDLE_NODE uses it.
constexpr auto LP = FilterModeParam::LowPass;
constexpr auto HP = FilterModeParam::HighPass;
constexpr auto BP = FilterModeParam::BandPass;
constexpr auto BR = FilterModeParam::BandReject;

// Drive-type aliases for the rows. IDLE_NODE, node and synced take the same enumerators; IDLE_NODE
// spells DriveTypeParam::Soft in full, which is the same value as Soft.
constexpr auto Soft = DriveTypeParam::Soft;
constexpr auto Hard = DriveTypeParam::Hard;
constexpr auto Fold = DriveTypeParam::Fold;
constexpr auto Bit = DriveTypeParam::Bit;

// Nodes beyond a preset's node count: muted, unfiltered and clean, so raising the count later
// brings in a quiet, neutral node instead of leftovers from an earlier preset.
constexpr NodePreset IDLE_NODE{100.0f,
                               false,
                               NoteDivision::Quarter,
                               FilterModeParam::Off,
                               2000.0f,
                               0.0f,
                               DriveTypeParam::Soft,
                               0.0f,
                               0.0f,
                               false,
                               true};

// An active free-running node. Level and polarity stay neutral in every factory row; the
// character comes from delay, filter and drive.
constexpr NodePreset node(float delay_ms, FilterModeParam filter, float freq, float resonance,
                          DriveTypeParam drive, float drive_amount) {
    // The record is positional. It holds the delay, then false where synced passes true, then a
    // Quarter division that only synced rows vary. Next come the filter mode, frequency,
    // resonance, drive type and amount, then a fixed 0.0f, false, false tail shared by every
    // active factory node. IDLE_NODE differs from that tail only in its last value, which it sets
    // to true.
    return NodePreset{delay_ms,  false, NoteDivision::Quarter, filter, freq,
                      resonance, drive, drive_amount,          0.0f,   false,
                      false};
}

// An active tempo-synced node; `delay_ms` is what it plays when the host reports no tempo.
constexpr NodePreset synced(float delay_ms, NoteDivision division, FilterModeParam filter,
                            float freq, float resonance, DriveTypeParam drive, float drive_amount) {
    // Same positional layout as node, with the second value set to true and the division taken
    // from the caller. In every factory row the fallback lengths keep the ratios of their
    // divisions. In Stutter Gate, 50, 100, 200 and 400 ms pair with Sixteenth, Eighth, Quarter and
    // Half, each double the last. In Hive Mind, a 330 ms quarter gives 330 / 6 = 55 for
    // SixteenthTriplet and 330 / 4 = 82.5 for Sixteenth.
    return NodePreset{delay_ms, true,         division, filter, freq, resonance,
                      drive,    drive_amount, 0.0f,     false,  false};
}

// The shared exciter default. Rows pass it directly, and it is the starting copy for every
// exciter() call. Its source value is Off. The values are positional in ExciterPreset member
// order, so reordering that struct's members would reassign these numbers to different fields
// without any type error wherever the types still match.
constexpr ExciterPreset COMMON_EXCITER{
    ExciterSourceParam::Off,
    0.5f,
    TriggerModeParam::Trigger,
    200.0f,
    0.0f,
    0.3f,
    ImpulseFilterParam::Bandpass,
    50.0f,
    10.0f,
    NoiseColorParam::White,
    440.0f,
    0.0f,
    OscWaveformParam::Sine,
    500.0f,
    4.0f,
    0.0f,
    false,
    0.0f,
    1.0f,
};

// Accepts any callable that takes an ExciterPreset&. The table's lambdas work here because a
// lambda is implicitly constexpr when its body allows it, and the constant-evaluated table needs
// that.
template <class Change>
constexpr ExciterPreset exciter(Change change) {
    // Copying first keeps the shared default untouched, so each call starts fresh. Fields the
    // lambda leaves alone keep the common values; for example, Acid Machine never sets level and
    // so keeps COMMON_EXCITER's level.
    ExciterPreset result = COMMON_EXCITER;
    // Any return value of the callable is discarded. Only its writes through the reference reach
    // the result.
    change(result);
    return result;
}

// Arguments map one to one, in order, onto ModulationPreset's members. Every direct call in the
// table comes from a Pulse row and passes sync true with a division, such as Stutter Gate's Square
// LFO on Feedback at Sixteenth.
constexpr ModulationPreset modulation(float rate, float depth, LfoShapeParam shape,
                                      ModulationTargetParam target, bool sync,
                                      NoteDivision division) {
    // Positional aggregate init. If ModulationPreset gains or reorders members, this line must
    // follow, since every modulation block in the table reaches it directly or through slow and
    // LFO_AT_REST.
    return ModulationPreset{rate, depth, shape, target, sync, division};
}

// The modulation group of rows that leave the LFO at rest.
constexpr ModulationPreset LFO_AT_REST =
    modulation(1.0f, 0.0f, LfoShapeParam::Sine, ModulationTargetParam::DelayTimes, false,
               NoteDivision::Quarter);

// Fixes sync to false and the division to Quarter, so free-running rows state only rate, depth,
// shape and target. For example, slow(0.3f, 0.15f, Shape::Triangle, Target::FilterCutoffs) in
// Signal Forge equals modulation(0.3f, 0.15f, Triangle, FilterCutoffs, false, Quarter).
constexpr ModulationPreset slow(float rate, float depth, LfoShapeParam shape,
                                ModulationTargetParam target) {
    return modulation(rate, depth, shape, target, false, NoteDivision::Quarter);
}

// Global row settings in brace order: mix, output gain, global feedback, damping and stereo
// spread, with an optional sixth value for freeze mode. First Contact's {0.8f, 3.0f, 0.95f, 0.1f,
// 0.7f} gives mix 0.8, output gain 3.0, global feedback 0.95, damping 0.1 and spread 0.7, with
// freeze left Off.
struct Globals {
    float mix;
    float output_gain;
    float global_feedback;
    float damping;
    float stereo_spread;
    // The default member initializer keeps five-value rows at Off while Globals stays an aggregate
    // for brace init. Infinite Room, Event Horizon and Frozen Cathedral pass a sixth value:
    // WithInput, Partial and Full.
    FreezeModeParam freeze_mode = FreezeModeParam::Off;
};

// The node count follows from the active nodes given; every node after them is idle.
constexpr Preset row(std::string_view name, PresetCategory category, std::string_view description,
                     Globals globals, ExciterPreset exciter_block,
                     ModulationPreset modulation_block,
                     std::initializer_list<NodePreset> active_nodes) {
    // Value-initialising first means any Preset member not assigned below is zeroed or defaulted
    // rather than indeterminate. A constexpr function also needs this before the object can be
    // read.
    Preset preset{};
    preset.name = name;
    preset.description = description;
    preset.category = category;
    preset.mix = globals.mix;
    preset.output_gain = globals.output_gain;
    preset.global_feedback = globals.global_feedback;
    preset.damping = globals.damping;
    preset.stereo_spread = globals.stereo_spread;
    // The count is the list length. The five nodes of Corrode give node_count 5, with nodes[0] to
    // nodes[4] active. The cast narrows size_t to int32_t, which holds for any list short enough
    // to fit in nodes.
    preset.node_count = static_cast<int32_t>(active_nodes.size());
    preset.freeze_mode = globals.freeze_mode;
    // Every factory preset starts with node_links at 0; no row takes an argument that sets it.
    preset.node_links = 0;
    preset.exciter = exciter_block;
    preset.modulation = modulation_block;
    // index carries over from the copy loop into the padding loop, so the two loops together write
    // each slot of nodes once.
    size_t index = 0;
    // Active nodes fill slots from 0 in list order. The list must be no longer than nodes, because
    // index is not compared with nodes.size() before each write.
    for (const NodePreset& active : active_nodes)
        preset.nodes[index++] = active;
    // Every slot from the node count up gets IDLE_NODE. A list of exactly nodes.size() entries
    // skips this loop.
    for (; index < preset.nodes.size(); ++index)
        preset.nodes[index] = IDLE_NODE;
    // Returned by value, so each table element is its own Preset. Rows share nothing but the
    // constant blocks their parts were copied from.
    return preset;
}

// Category aliases so each row names its category in one word. The table lists categories in runs
// that repeat (Transform, Play, Pulse and Drift each appear twice), so a category's presets are
// not contiguous by index.
constexpr auto StartingPoints = PresetCategory::StartingPoints;
constexpr auto Transform = PresetCategory::Transform;
constexpr auto Play = PresetCategory::Play;
constexpr auto Pulse = PresetCategory::Pulse;
constexpr auto Drift = PresetCategory::Drift;

using Shape = LfoShapeParam;
using Target = ModulationTargetParam;
using Div = NoteDivision;

} // namespace

// Evaluated entirely at compile time. A row's position is its preset's index, so inserting or
// reordering rows shifts the index of every later preset. The size comes from
// FACTORY_PRESET_COUNT. Listing more rows than that fails to compile, and listing fewer leaves the
// trailing elements as value-initialised Preset objects.
constexpr std::array<Preset, FACTORY_PRESET_COUNT> FACTORY_PRESETS_TABLE = {
    // ---- Starting points ---------------------------------------------------------------------
    row("First Contact", StartingPoints, "Feed it audio. Hear the network respond.",
        {0.8f, 3.0f, 0.95f, 0.1f, 0.7f}, COMMON_EXCITER, LFO_AT_REST,
        {node(80.0f, LP, 3500.0f, 0.6f, Soft, 0.3f), node(137.0f, BP, 1800.0f, 0.7f, Soft, 0.2f),
         node(223.0f, HP, 400.0f, 0.5f, Hard, 0.4f), node(311.0f, LP, 2200.0f, 0.8f, Soft, 0.35f)}),
    row("Signal Forge [!]", StartingPoints, "Raw feedback sculpting. Push it.",
        {1.0f, 0.0f, 1.05f, 0.15f, 1.0f}, COMMON_EXCITER,
        slow(0.3f, 0.15f, Shape::Triangle, Target::FilterCutoffs),
        {node(45.0f, BP, 1200.0f, 0.6f, Hard, 0.5f), node(73.0f, LP, 2800.0f, 0.5f, Soft, 0.45f),
         node(118.0f, HP, 600.0f, 0.55f, Fold, 0.4f), node(191.0f, BP, 2400.0f, 0.7f, Hard, 0.35f),
         node(263.0f, LP, 1600.0f, 0.45f, Soft, 0.5f), node(347.0f, BR, 900.0f, 0.4f, Fold, 0.3f)}),
    row("Infinite Room", StartingPoints, "Freeze to capture. Release to evolve.",
        {0.85f, 2.0f, 0.98f, 0.2f, 1.0f, FreezeModeParam::WithInput}, COMMON_EXCITER,
        slow(0.1f, 0.08f, Shape::Sine, Target::DelayTimes),
        {node(500.0f, LP, 6000.0f, 0.2f, Soft, 0.05f),
         node(613.0f, LP, 5200.0f, 0.25f, Soft, 0.05f),
         node(727.0f, LP, 4500.0f, 0.2f, Soft, 0.05f),
         node(839.0f, BP, 3000.0f, 0.15f, Soft, 0.05f),
         node(953.0f, LP, 4000.0f, 0.2f, Soft, 0.05f),
         node(1061.0f, LP, 3500.0f, 0.25f, Soft, 0.05f),
         node(1187.0f, HP, 300.0f, 0.1f, Soft, 0.05f),
         node(1297.0f, LP, 3000.0f, 0.2f, Soft, 0.05f)}),

    // ---- Transform ---------------------------------------------------------------------------
    row("Melt", Transform, "Audio liquefaction through resonant feedback",
        {0.9f, -1.0f, 1.0f, 0.25f, 0.8f}, COMMON_EXCITER,
        slow(0.2f, 0.2f, Shape::Sine, Target::FilterCutoffs),
        {node(23.0f, LP, 1800.0f, 0.75f, Soft, 0.2f), node(37.0f, BP, 900.0f, 0.8f, Soft, 0.15f),
         node(53.0f, LP, 1200.0f, 0.7f, Soft, 0.2f), node(71.0f, BP, 600.0f, 0.75f, Soft, 0.1f)}),
    row("Corrode", Transform, "Bit-crushed decay into digital rust",
        {0.8f, -2.0f, 0.92f, 0.35f, 0.6f}, COMMON_EXCITER,
        slow(0.5f, 0.1f, Shape::SampleAndHold, Target::FilterCutoffs),
        {node(67.0f, LP, 3000.0f, 0.4f, Bit, 0.6f), node(101.0f, BP, 1800.0f, 0.5f, Bit, 0.5f),
         node(149.0f, HP, 800.0f, 0.35f, Bit, 0.55f), node(211.0f, LP, 2200.0f, 0.45f, Hard, 0.4f),
         node(283.0f, BR, 1400.0f, 0.3f, Bit, 0.65f)}),
    row("Shimmer Void", Transform, "Crystalline highs dissolving into space",
        {0.75f, 2.0f, 0.92f, 0.05f, 1.0f}, COMMON_EXCITER,
        slow(0.15f, 0.12f, Shape::Triangle, Target::DelayTimes),
        {node(35.0f, HP, 2000.0f, 0.5f, Soft, 0.1f), node(57.0f, BP, 5000.0f, 0.6f, Soft, 0.05f),
         node(89.0f, HP, 3500.0f, 0.45f, Soft, 0.1f), node(131.0f, BP, 7000.0f, 0.55f, Soft, 0.05f),
         node(193.0f, HP, 2500.0f, 0.4f, Soft, 0.1f),
         node(271.0f, BP, 9000.0f, 0.5f, Soft, 0.05f)}),
    row("Growl", Transform, "Aggressive low-end feedback saturation",
        {0.85f, -2.0f, 0.98f, 0.5f, 0.4f}, COMMON_EXCITER, LFO_AT_REST,
        {node(25.0f, LP, 400.0f, 0.6f, Hard, 0.7f), node(41.0f, LP, 250.0f, 0.55f, Soft, 0.8f),
         node(63.0f, BP, 180.0f, 0.65f, Fold, 0.5f), node(97.0f, LP, 600.0f, 0.5f, Hard, 0.6f)}),
    row("Ghost Choir", Transform, "Spectral voices emerge from the network",
        {0.7f, 3.0f, 0.88f, 0.15f, 1.0f}, COMMON_EXCITER,
        slow(0.08f, 0.25f, Shape::Sine, Target::FilterCutoffs),
        // Narrow band-passes on vowel formants.
        {node(45.0f, BP, 700.0f, 0.85f, Soft, 0.1f), node(67.0f, BP, 1100.0f, 0.85f, Soft, 0.1f),
         node(89.0f, BP, 2400.0f, 0.8f, Soft, 0.05f), node(113.0f, BP, 400.0f, 0.8f, Soft, 0.1f),
         node(149.0f, BP, 800.0f, 0.85f, Soft, 0.1f), node(181.0f, BP, 1700.0f, 0.8f, Soft, 0.05f),
         node(227.0f, BP, 2900.0f, 0.75f, Soft, 0.05f),
         node(263.0f, BP, 350.0f, 0.8f, Soft, 0.1f)}),

    // ---- Play: short delays tuned as pitches ----------------------------------------------------
    row("Glass Marimba", Play, "Crystalline struck tones with long decay",
        {1.0f, 4.0f, 0.85f, 0.08f, 0.8f}, exciter([](ExciterPreset& e) {
            // The impulse overrides only the fields this row needs. The node delays 3.5, 1.75,
            // 0.875 and 7.0 ms stand in octave ratios. As pitches (1000 / delay in ms) they are
            // about 286, 571, 1143 and 143 Hz.
            e.source = ExciterSourceParam::Impulse;
            e.level = 0.6f;
            e.impulse_freq = 1000.0f;
            e.impulse_resonance = 0.7f;
            e.impulse_decay = 30.0f;
            e.velocity_sensitivity = 0.8f;
            e.pitch_tracking = true;
        }),
        LFO_AT_REST,
        {node(3.5f, BP, 3000.0f, 0.5f, Soft, 0.0f), node(1.75f, BP, 5000.0f, 0.45f, Soft, 0.0f),
         node(0.875f, HP, 1500.0f, 0.4f, Soft, 0.0f), node(7.0f, LP, 6000.0f, 0.3f, Soft, 0.0f)}),
    row("Metal Strings", Play, "Harsh metallic plucks with complex overtones",
        {1.0f, 2.0f, 0.92f, 0.12f, 0.5f}, exciter([](ExciterPreset& e) {
            // The noise burst sets level, duration, velocity sensitivity and tracking; noise
            // colour and the rest come from COMMON_EXCITER. Against the 2.0 ms node, the other
            // delays sit at 1.415, 1.855, 2.245, 2.635 and 3.065 times its length, none a whole
            // number.
            e.source = ExciterSourceParam::NoiseBurst;
            e.level = 0.7f;
            e.noise_duration = 5.0f;
            e.velocity_sensitivity = 0.9f;
            e.pitch_tracking = true;
        }),
        LFO_AT_REST,
        // Inharmonic delay ratios for a clangorous spectrum.
        {node(2.0f, LP, 6000.0f, 0.3f, Hard, 0.3f), node(2.83f, BP, 4000.0f, 0.4f, Hard, 0.25f),
         node(3.71f, LP, 5000.0f, 0.35f, Soft, 0.3f), node(4.49f, HP, 1200.0f, 0.3f, Hard, 0.2f),
         node(5.27f, BP, 3000.0f, 0.45f, Fold, 0.2f), node(6.13f, LP, 4500.0f, 0.3f, Hard, 0.25f)}),
    row("Deep Bell", Play, "Massive low bell with shimmering harmonics",
        {1.0f, 3.0f, 0.94f, 0.05f, 0.9f}, exciter([](ExciterPreset& e) {
            // Read as pitches, the delays 20, 40, 16.67, 13.33 and 10 ms give 50, 25, 60, 75 and
            // 100 Hz. That is 1, 0.5, 1.2, 1.5 and 2 times the 20 ms node. This row also switches
            // the impulse filter to Lowpass, where COMMON_EXCITER holds Bandpass.
            e.source = ExciterSourceParam::Impulse;
            e.level = 0.8f;
            e.impulse_freq = 150.0f;
            e.impulse_resonance = 0.9f;
            e.impulse_filter = ImpulseFilterParam::Lowpass;
            e.impulse_decay = 80.0f;
            e.velocity_sensitivity = 0.7f;
            e.pitch_tracking = true;
        }),
        slow(0.05f, 0.03f, Shape::Sine, Target::DelayTimes),
        // Bell partials: prime, hum, tierce, quint and nominal.
        {node(20.0f, LP, 1200.0f, 0.5f, Soft, 0.1f), node(40.0f, LP, 600.0f, 0.55f, Soft, 0.1f),
         node(16.67f, BP, 1800.0f, 0.6f, Soft, 0.05f),
         node(13.33f, BP, 2500.0f, 0.55f, Soft, 0.05f),
         node(10.0f, HP, 800.0f, 0.4f, Soft, 0.05f)}),
    row("Drone Synth [!]", Play, "Self-oscillating drone generator",
        {1.0f, 0.0f, 1.05f, 0.2f, 1.0f}, exciter([](ExciterPreset& e) {
            // Gate replaces the common Trigger mode, and the oscillator runs a saw at 55 Hz. The
            // four node delays of 100, 150, 200 and 300 ms stand in the ratio 2:3:4:6.
            e.source = ExciterSourceParam::Oscillator;
            e.level = 0.4f;
            e.trigger_mode = TriggerModeParam::Gate;
            e.osc_freq = 55.0f;
            e.osc_waveform = OscWaveformParam::Saw;
            e.osc_decay = 2000.0f;
            e.velocity_sensitivity = 0.5f;
            e.pitch_tracking = true;
        }),
        slow(0.1f, 0.3f, Shape::Triangle, Target::FilterCutoffs),
        {node(100.0f, LP, 800.0f, 0.7f, Soft, 0.4f), node(150.0f, LP, 1200.0f, 0.65f, Soft, 0.35f),
         node(200.0f, BP, 500.0f, 0.7f, Soft, 0.3f), node(300.0f, LP, 1600.0f, 0.6f, Soft, 0.4f)}),
    row("Acid Machine", Play, "Screaming resonant basslines", {0.9f, -3.0f, 0.82f, 0.2f, 0.3f},
        exciter([](ExciterPreset& e) {
            // Level and trigger mode are not set, so they stay at their COMMON_EXCITER values.
            // Each node delay is 1.5 times the one before: 12, 18 and 27 ms.
            e.source = ExciterSourceParam::Oscillator;
            e.osc_freq = 110.0f;
            e.osc_waveform = OscWaveformParam::Square;
            e.osc_decay = 200.0f;
            e.velocity_sensitivity = 0.6f;
            e.pitch_tracking = true;
        }),
        slow(3.0f, 0.3f, Shape::Triangle, Target::FilterCutoffs),
        {node(12.0f, LP, 900.0f, 0.9f, Hard, 0.6f), node(18.0f, LP, 1400.0f, 0.85f, Soft, 0.5f),
         node(27.0f, BP, 700.0f, 0.88f, Hard, 0.5f)}),
    row("Pluck Ensemble", Play, "Multiple plucked strings in harmony",
        {1.0f, 4.0f, 0.88f, 0.15f, 1.0f}, exciter([](ExciterPreset& e) {
            // A worked check of the chord: dividing the 2.3 ms root by the other delays gives 2.3
            // / 1.84 = 1.25, 2.3 / 1.53 ≈ 1.50 and 2.3 / 1.15 = 2.0. The 4.6 and 3.45 ms nodes sit
            // at 0.5 and about 0.67 of the root's pitch. Level is not set and keeps the common
            // value.
            e.source = ExciterSourceParam::NoiseBurst;
            e.noise_duration = 3.0f;
            e.noise_color = NoiseColorParam::Pink;
            e.velocity_sensitivity = 0.85f;
            e.pitch_tracking = true;
        }),
        LFO_AT_REST,
        // A major chord over two octaves: root, third, fifth, octave and the notes below.
        {node(2.3f, LP, 5000.0f, 0.2f, Soft, 0.1f), node(1.84f, LP, 5500.0f, 0.2f, Soft, 0.1f),
         node(1.53f, LP, 6000.0f, 0.2f, Soft, 0.1f), node(1.15f, LP, 7000.0f, 0.15f, Soft, 0.05f),
         node(3.07f, LP, 4500.0f, 0.2f, Soft, 0.1f), node(4.6f, LP, 3500.0f, 0.25f, Soft, 0.1f),
         node(3.45f, LP, 4000.0f, 0.2f, Soft, 0.1f), node(2.74f, LP, 4800.0f, 0.2f, Soft, 0.1f)}),

    // ---- Pulse -------------------------------------------------------------------------------
    row("Stutter Gate", Pulse, "Choppy rhythmic fragmentation", {0.9f, 2.0f, 0.85f, 0.2f, 0.6f},
        COMMON_EXCITER,
        modulation(4.0f, 0.8f, Shape::Square, Target::Feedback, true, Div::Sixteenth),
        {synced(50.0f, Div::Sixteenth, LP, 3000.0f, 0.6f, Hard, 0.4f),
         synced(100.0f, Div::Eighth, BP, 1500.0f, 0.75f, Hard, 0.35f),
         synced(200.0f, Div::Quarter, HP, 400.0f, 0.5f, Soft, 0.3f),
         synced(400.0f, Div::Half, LP, 2000.0f, 0.65f, Fold, 0.25f)}),
    row("Polyrhythm", Pulse, "Interlocking delay patterns", {0.85f, 3.0f, 0.9f, 0.1f, 1.0f},
        COMMON_EXCITER, LFO_AT_REST,
        // Straight, dotted and triplet lengths against each other.
        {synced(100.0f, Div::Quarter, LP, 2500.0f, 0.5f, Soft, 0.2f),
         synced(66.7f, Div::QuarterTriplet, BP, 1800.0f, 0.55f, Soft, 0.2f),
         synced(75.0f, Div::EighthDotted, HP, 600.0f, 0.45f, Soft, 0.15f),
         synced(33.3f, Div::EighthTriplet, LP, 3200.0f, 0.5f, Hard, 0.2f),
         synced(150.0f, Div::QuarterDotted, BP, 1200.0f, 0.6f, Soft, 0.15f),
         synced(37.5f, Div::SixteenthDotted, BR, 2000.0f, 0.4f, Soft, 0.1f)}),
    row("Sidechain Pump", Pulse, "Rhythmic ducking with filter movement",
        {0.95f, 1.0f, 0.88f, 0.15f, 0.5f}, COMMON_EXCITER,
        modulation(2.0f, 0.6f, Shape::Triangle, Target::FilterCutoffs, true, Div::Quarter),
        {synced(100.0f, Div::Quarter, LP, 1800.0f, 0.55f, Soft, 0.25f),
         synced(50.0f, Div::Eighth, LP, 2400.0f, 0.5f, Soft, 0.2f),
         synced(200.0f, Div::Half, BP, 1200.0f, 0.6f, Soft, 0.2f),
         synced(25.0f, Div::Sixteenth, LP, 3000.0f, 0.45f, Soft, 0.15f)}),
    row("Dub Delay", Pulse, "Classic dub echo with filter sweeps", {0.7f, 3.0f, 0.92f, 0.25f, 0.8f},
        COMMON_EXCITER, slow(0.3f, 0.25f, Shape::Sine, Target::FilterCutoffs),
        // Dark, slightly driven repeats on quarter and dotted lengths.
        {synced(200.0f, Div::Quarter, LP, 1800.0f, 0.45f, Soft, 0.3f),
         synced(150.0f, Div::EighthDotted, BP, 1200.0f, 0.5f, Soft, 0.25f),
         synced(300.0f, Div::QuarterDotted, LP, 1400.0f, 0.4f, Soft, 0.3f),
         synced(400.0f, Div::Half, HP, 400.0f, 0.35f, Soft, 0.2f)}),
    row("Glitch Storm", Pulse, "Chaotic sample-and-hold modulation",
        {0.9f, 0.0f, 0.95f, 0.1f, 1.0f}, COMMON_EXCITER,
        modulation(8.0f, 0.5f, Shape::SampleAndHold, Target::DelayTimes, true, Div::ThirtySecond),
        {node(30.0f, BP, 2500.0f, 0.6f, Bit, 0.5f), node(17.0f, HP, 1500.0f, 0.5f, Hard, 0.45f),
         node(43.0f, LP, 3500.0f, 0.55f, Fold, 0.4f), node(11.0f, BP, 4500.0f, 0.65f, Bit, 0.5f),
         node(61.0f, BR, 1800.0f, 0.4f, Hard, 0.35f), node(23.0f, LP, 2200.0f, 0.6f, Fold, 0.45f)}),

    // ---- Drift: long delays, slow movement ------------------------------------------------------
    row("Event Horizon", Drift, "Massive gravitational pull into darkness",
        {1.0f, 0.0f, 1.02f, 0.35f, 1.0f, FreezeModeParam::Partial}, COMMON_EXCITER,
        slow(0.05f, 0.2f, Shape::Sine, Target::FilterCutoffs),
        {node(1000.0f, LP, 800.0f, 0.3f, Soft, 0.2f), node(1231.0f, LP, 600.0f, 0.35f, Soft, 0.2f),
         node(1453.0f, LP, 500.0f, 0.3f, Soft, 0.25f), node(1697.0f, LP, 400.0f, 0.35f, Soft, 0.2f),
         node(1913.0f, BP, 300.0f, 0.4f, Soft, 0.2f), node(2141.0f, LP, 700.0f, 0.3f, Soft, 0.25f),
         node(2377.0f, LP, 350.0f, 0.35f, Soft, 0.2f),
         node(2593.0f, LP, 250.0f, 0.4f, Soft, 0.3f)}),
    row("Frozen Cathedral", Drift, "Icy reverberations in vast stone halls",
        {0.8f, 2.0f, 0.96f, 0.08f, 1.0f, FreezeModeParam::Full}, COMMON_EXCITER,
        slow(0.03f, 0.05f, Shape::Sine, Target::DelayTimes),
        {node(800.0f, LP, 7000.0f, 0.15f, Soft, 0.0f), node(947.0f, HP, 500.0f, 0.1f, Soft, 0.0f),
         node(1093.0f, LP, 6000.0f, 0.2f, Soft, 0.0f),
         node(1249.0f, BP, 3500.0f, 0.15f, Soft, 0.0f),
         node(1381.0f, LP, 8000.0f, 0.1f, Soft, 0.0f), node(1523.0f, HP, 700.0f, 0.15f, Soft, 0.0f),
         node(1669.0f, LP, 5000.0f, 0.2f, Soft, 0.0f),
         node(1811.0f, BP, 4500.0f, 0.1f, Soft, 0.0f)}),
    row("Tidal", Drift, "Oceanic swells of filtered resonance", {0.85f, 1.0f, 0.93f, 0.18f, 1.0f},
        COMMON_EXCITER, slow(0.08f, 0.35f, Shape::Sine, Target::FilterCutoffs),
        {node(400.0f, LP, 1500.0f, 0.6f, Soft, 0.1f), node(523.0f, BP, 900.0f, 0.65f, Soft, 0.1f),
         node(647.0f, LP, 1200.0f, 0.6f, Soft, 0.1f), node(761.0f, BP, 700.0f, 0.7f, Soft, 0.1f),
         node(887.0f, LP, 2000.0f, 0.55f, Soft, 0.1f),
         node(1009.0f, BP, 1100.0f, 0.65f, Soft, 0.1f)}),
    row("Transmission", Drift, "Distant radio signals from the void",
        {0.9f, 0.0f, 0.88f, 0.22f, 0.7f}, exciter([](ExciterPreset& e) {
            // Gate mode with a 50 ms burst, a low 0.15 level and retrig_rate 0.5. pitch_tracking
            // is not set here, so it keeps the COMMON_EXCITER value.
            e.source = ExciterSourceParam::NoiseBurst;
            e.level = 0.15f;
            e.trigger_mode = TriggerModeParam::Gate;
            e.noise_duration = 50.0f;
            e.retrig_rate = 0.5f;
        }),
        slow(0.4f, 0.2f, Shape::SampleAndHold, Target::FilterCutoffs),
        // A narrow, crushed radio band.
        {node(150.0f, BP, 1800.0f, 0.7f, Bit, 0.3f), node(233.0f, BP, 1200.0f, 0.65f, Hard, 0.25f),
         node(317.0f, HP, 800.0f, 0.5f, Bit, 0.35f), node(401.0f, BP, 2500.0f, 0.7f, Soft, 0.2f),
         node(487.0f, LP, 3000.0f, 0.5f, Bit, 0.3f)}),
    row("Subterranean", Drift, "Deep underground resonances", {0.95f, -2.0f, 1.0f, 0.4f, 0.5f},
        COMMON_EXCITER, slow(0.02f, 0.1f, Shape::Triangle, Target::FilterCutoffs),
        {node(500.0f, LP, 300.0f, 0.6f, Soft, 0.25f), node(617.0f, LP, 200.0f, 0.65f, Soft, 0.2f),
         node(733.0f, BP, 150.0f, 0.7f, Soft, 0.2f), node(859.0f, LP, 400.0f, 0.55f, Soft, 0.3f)}),
    row("Solar Wind", Drift, "Bright particles streaming through space",
        {0.75f, 3.0f, 0.9f, 0.05f, 1.0f}, COMMON_EXCITER,
        slow(0.12f, 0.15f, Shape::Triangle, Target::DelayTimes),
        {node(25.0f, HP, 3000.0f, 0.4f, Soft, 0.1f), node(39.0f, BP, 6000.0f, 0.5f, Soft, 0.05f),
         node(53.0f, HP, 4500.0f, 0.35f, Soft, 0.1f), node(71.0f, BP, 8000.0f, 0.45f, Soft, 0.05f),
         node(97.0f, HP, 2500.0f, 0.4f, Soft, 0.1f),
         node(127.0f, LP, 12000.0f, 0.3f, Soft, 0.05f)}),
    row("Collapse", Drift, "Structure imploding in slow motion", {1.0f, 0.0f, 1.02f, 0.55f, 0.8f},
        COMMON_EXCITER, slow(0.03f, 0.08f, Shape::Sine, Target::DelayTimes),
        {node(200.0f, LP, 1500.0f, 0.5f, Fold, 0.3f), node(283.0f, BP, 900.0f, 0.55f, Soft, 0.35f),
         node(367.0f, LP, 1100.0f, 0.5f, Fold, 0.25f), node(449.0f, BR, 700.0f, 0.4f, Soft, 0.3f),
         node(541.0f, LP, 600.0f, 0.55f, Hard, 0.3f), node(619.0f, BP, 450.0f, 0.6f, Soft, 0.35f),
         node(701.0f, LP, 800.0f, 0.5f, Fold, 0.3f), node(797.0f, LP, 350.0f, 0.55f, Soft, 0.4f)}),

    // ---- Transform ---------------------------------------------------------------------------
    row("Moth Tongue", Transform, "Fluttering high-frequency texture",
        {0.75f, 1.0f, 0.88f, 0.15f, 0.9f}, COMMON_EXCITER,
        slow(8.0f, 0.25f, Shape::Triangle, Target::FilterCutoffs),
        {node(23.0f, HP, 4000.0f, 0.55f, Soft, 0.1f), node(31.0f, BP, 6500.0f, 0.6f, Soft, 0.1f),
         node(41.0f, HP, 5000.0f, 0.5f, Hard, 0.1f), node(29.0f, BP, 8000.0f, 0.55f, Soft, 0.05f)}),
    row("Petrichor", Transform, "Rain-soaked ambience", {0.7f, 2.0f, 0.85f, 0.4f, 1.0f},
        COMMON_EXCITER, slow(0.2f, 0.12f, Shape::Sine, Target::DelayTimes),
        {node(150.0f, LP, 4000.0f, 0.3f, Soft, 0.05f),
         node(211.0f, BP, 2500.0f, 0.35f, Soft, 0.05f),
         node(269.0f, LP, 3200.0f, 0.3f, Soft, 0.05f), node(331.0f, HP, 900.0f, 0.25f, Soft, 0.05f),
         node(397.0f, LP, 2800.0f, 0.3f, Soft, 0.05f),
         node(457.0f, BP, 1800.0f, 0.35f, Soft, 0.05f)}),
    row("Bone Conductor", Transform, "Resonates through solid matter",
        {0.9f, 0.0f, 0.92f, 0.25f, 0.5f}, COMMON_EXCITER, LFO_AT_REST,
        {node(35.0f, BP, 450.0f, 0.8f, Soft, 0.3f), node(47.0f, BP, 700.0f, 0.75f, Hard, 0.25f),
         node(61.0f, LP, 900.0f, 0.7f, Soft, 0.3f), node(83.0f, BP, 300.0f, 0.8f, Soft, 0.25f)}),
    row("Kudzu", Transform, "Slowly overtakes everything", {0.85f, 1.0f, 0.96f, 0.2f, 0.8f},
        COMMON_EXCITER, slow(0.08f, 0.2f, Shape::Sine, Target::Feedback),
        {node(200.0f, LP, 2200.0f, 0.45f, Soft, 0.2f), node(263.0f, BP, 1500.0f, 0.5f, Soft, 0.2f),
         node(331.0f, LP, 1800.0f, 0.45f, Soft, 0.25f), node(409.0f, BP, 1100.0f, 0.5f, Soft, 0.2f),
         node(487.0f, LP, 2600.0f, 0.4f, Soft, 0.2f)}),
    row("Taxidermy", Transform, "Preserved but lifeless", {0.8f, 0.0f, 0.75f, 0.6f, 0.4f},
        COMMON_EXCITER, LFO_AT_REST,
        // Dull, clean and barely resonant.
        {node(120.0f, LP, 1200.0f, 0.1f, Soft, 0.0f), node(170.0f, LP, 1000.0f, 0.1f, Soft, 0.0f),
         node(230.0f, BR, 1500.0f, 0.1f, Soft, 0.0f), node(290.0f, LP, 800.0f, 0.1f, Soft, 0.0f)}),
    row("Vantablack", Transform, "Absorbs all light", {1.0f, -1.0f, 0.88f, 0.7f, 0.2f},
        COMMON_EXCITER, LFO_AT_REST,
        {node(80.0f, LP, 250.0f, 0.2f, Soft, 0.1f), node(113.0f, LP, 200.0f, 0.2f, Soft, 0.1f),
         node(149.0f, LP, 180.0f, 0.25f, Soft, 0.1f), node(191.0f, LP, 300.0f, 0.2f, Soft, 0.1f),
         node(227.0f, LP, 150.0f, 0.25f, Soft, 0.1f), node(263.0f, LP, 220.0f, 0.2f, Soft, 0.1f)}),

    // ---- Play --------------------------------------------------------------------------------
    row("Thumb Piano", Play, "Kalimba-like metallic tines", {1.0f, 3.0f, 0.82f, 0.15f, 0.6f},
        exciter([](ExciterPreset& e) {
            // The delays 4.5, 1.61 and 0.83 ms are about 222, 621 and 1205 Hz. The two overtones
            // therefore lie near 2.8 and 5.4 times the fundamental rather than at whole multiples.
            e.source = ExciterSourceParam::Impulse;
            e.level = 0.6f;
            e.impulse_freq = 800.0f;
            e.impulse_resonance = 0.6f;
            e.impulse_decay = 30.0f;
            e.velocity_sensitivity = 0.7f;
            e.pitch_tracking = true;
        }),
        LFO_AT_REST,
        // A tine's fundamental with its inharmonic overtones.
        {node(4.5f, BP, 2200.0f, 0.5f, Soft, 0.0f), node(1.61f, BP, 4500.0f, 0.45f, Soft, 0.0f),
         node(0.83f, HP, 3000.0f, 0.4f, Soft, 0.0f)}),
    row("Rubber Band", Play, "Elastic plucked tension", {1.0f, 2.0f, 0.78f, 0.3f, 0.4f},
        exciter([](ExciterPreset& e) {
            // Two nodes at 8 and 12 ms, about 125 and 83 Hz, form a 3:2 ratio. The row's 6.0-rate
            // LFO on DelayTimes moves both.
            e.source = ExciterSourceParam::NoiseBurst;
            e.level = 0.55f;
            e.noise_duration = 3.0f;
            e.noise_color = NoiseColorParam::Pink;
            e.velocity_sensitivity = 0.8f;
            e.pitch_tracking = true;
        }),
        slow(6.0f, 0.15f, Shape::Sine, Target::DelayTimes),
        {node(8.0f, LP, 2500.0f, 0.5f, Soft, 0.2f), node(12.0f, LP, 1800.0f, 0.55f, Soft, 0.25f)}),
    row("Singing Bowl", Play, "Tibetan meditation resonance", {1.0f, 2.0f, 0.92f, 0.08f, 0.7f},
        exciter([](ExciterPreset& e) {
            // Level is not set, so it keeps the common value, and attack changes to 5.0. As
            // pitches, the delays 12, 4.44, 2.35 and 24 ms are about 83, 225, 426 and 42 Hz.
            e.source = ExciterSourceParam::Impulse;
            e.impulse_freq = 400.0f;
            e.impulse_resonance = 0.8f;
            e.impulse_decay = 80.0f;
            e.velocity_sensitivity = 0.6f;
            e.pitch_tracking = true;
            e.attack = 5.0f;
        }),
        slow(0.3f, 0.05f, Shape::Sine, Target::DelayTimes),
        // The bowl's partials near 1, 2.7 and 5.1 times the fundamental, and a sub-octave body.
        {node(12.0f, BP, 800.0f, 0.7f, Soft, 0.0f), node(4.44f, BP, 2200.0f, 0.65f, Soft, 0.0f),
         node(2.35f, BP, 4000.0f, 0.6f, Soft, 0.0f), node(24.0f, LP, 600.0f, 0.5f, Soft, 0.0f)}),
    row("Jaw Harp", Play, "Twangy mouth resonance", {1.0f, 1.0f, 0.8f, 0.2f, 0.3f},
        exciter([](ExciterPreset& e) {
            // The delays 6, 3 and 12 ms are octaves of one another, about 167, 333 and 83 Hz. The
            // Lowpass impulse filter replaces the common Bandpass.
            e.source = ExciterSourceParam::Impulse;
            e.level = 0.6f;
            e.impulse_freq = 150.0f;
            e.impulse_resonance = 0.7f;
            e.impulse_filter = ImpulseFilterParam::Lowpass;
            e.impulse_decay = 40.0f;
            e.velocity_sensitivity = 0.7f;
            e.pitch_tracking = true;
        }),
        slow(5.0f, 0.2f, Shape::Triangle, Target::FilterCutoffs),
        {node(6.0f, BP, 1000.0f, 0.85f, Hard, 0.3f), node(3.0f, BP, 1800.0f, 0.8f, Soft, 0.25f),
         node(12.0f, LP, 700.0f, 0.75f, Hard, 0.2f)}),
    row("Bowed Cymbal", Play, "Sustained metallic shimmer", {1.0f, 0.0f, 0.94f, 0.05f, 0.9f},
        exciter([](ExciterPreset& e) {
            // pitch_tracking is not set, so this row keeps COMMON_EXCITER's value. Gate mode and a
            // 20.0 attack replace the common trigger mode and attack. The five nodes run from 7 to
            // 17.1 ms.
            e.source = ExciterSourceParam::NoiseBurst;
            e.level = 0.4f;
            e.trigger_mode = TriggerModeParam::Gate;
            e.noise_duration = 50.0f;
            e.velocity_sensitivity = 0.5f;
            e.attack = 20.0f;
        }),
        slow(0.15f, 0.08f, Shape::Sine, Target::DelayTimes),
        {node(7.0f, HP, 3000.0f, 0.6f, Soft, 0.1f), node(9.3f, BP, 5500.0f, 0.65f, Soft, 0.1f),
         node(11.9f, HP, 4200.0f, 0.6f, Soft, 0.05f), node(14.6f, BP, 7500.0f, 0.6f, Soft, 0.1f),
         node(17.1f, HP, 6000.0f, 0.55f, Soft, 0.05f)}),
    row("Waterphone", Play, "Eerie horror movie tones", {1.0f, 1.0f, 0.9f, 0.1f, 0.8f},
        exciter([](ExciterPreset& e) {
            // Gate mode, pink noise and a 10.0 attack. The six delays from 15 to 37.7 ms share no
            // simple ratio; for example, 19.7 / 15 ≈ 1.31 and 23.9 / 15 ≈ 1.59.
            e.source = ExciterSourceParam::NoiseBurst;
            e.level = 0.45f;
            e.trigger_mode = TriggerModeParam::Gate;
            e.noise_duration = 30.0f;
            e.noise_color = NoiseColorParam::Pink;
            e.velocity_sensitivity = 0.6f;
            e.pitch_tracking = true;
            e.attack = 10.0f;
        }),
        slow(0.4f, 0.15f, Shape::Sine, Target::DelayTimes),
        // Narrow, unrelated resonances for the rods' bending pitches.
        {node(15.0f, BP, 1500.0f, 0.8f, Soft, 0.1f), node(19.7f, BP, 2300.0f, 0.8f, Soft, 0.1f),
         node(23.9f, BP, 3100.0f, 0.75f, Soft, 0.05f), node(28.3f, HP, 1200.0f, 0.7f, Soft, 0.1f),
         node(33.1f, BP, 4000.0f, 0.75f, Soft, 0.05f), node(37.7f, BP, 900.0f, 0.8f, Soft, 0.1f)}),

    // ---- Pulse -------------------------------------------------------------------------------
    row("Morse Code", Pulse, "Rhythmic dotted pulses", {0.85f, 2.0f, 0.7f, 0.3f, 0.5f},
        COMMON_EXCITER,
        modulation(1.0f, 0.6f, Shape::Square, Target::Feedback, true, Div::EighthDotted),
        {synced(150.0f, Div::EighthDotted, BP, 1000.0f, 0.7f, Hard, 0.3f),
         synced(300.0f, Div::QuarterDotted, BP, 1500.0f, 0.65f, Hard, 0.25f),
         synced(75.0f, Div::SixteenthDotted, LP, 2000.0f, 0.5f, Soft, 0.2f)}),
    row("Pendulum", Pulse, "Hypnotic swinging motion", {0.8f, 2.0f, 0.85f, 0.2f, 1.0f},
        COMMON_EXCITER, modulation(1.0f, 0.4f, Shape::Sine, Target::DelayTimes, true, Div::Half),
        // Two nodes, spread hard left and right, answering each other.
        {synced(250.0f, Div::Quarter, LP, 2500.0f, 0.5f, Soft, 0.15f),
         synced(375.0f, Div::QuarterDotted, LP, 2000.0f, 0.5f, Soft, 0.15f)}),
    row("Jackhammer", Pulse, "Industrial 16th-note assault", {0.9f, 0.0f, 0.75f, 0.4f, 0.3f},
        COMMON_EXCITER,
        modulation(1.0f, 0.5f, Shape::Square, Target::Feedback, true, Div::Sixteenth),
        {synced(62.0f, Div::Sixteenth, HP, 800.0f, 0.5f, Hard, 0.7f),
         synced(124.0f, Div::Eighth, BP, 1500.0f, 0.55f, Bit, 0.6f),
         synced(31.0f, Div::ThirtySecond, HP, 1200.0f, 0.45f, Hard, 0.65f),
         synced(248.0f, Div::Quarter, LP, 2500.0f, 0.5f, Fold, 0.5f)}),
    row("Heartbeat", Pulse, "Organic pumping pulse", {0.75f, 3.0f, 0.8f, 0.35f, 0.4f},
        COMMON_EXCITER, modulation(1.0f, 0.3f, Shape::Sine, Target::Feedback, true, Div::Half),
        {node(120.0f, LP, 600.0f, 0.5f, Soft, 0.3f), node(180.0f, LP, 400.0f, 0.55f, Soft, 0.3f)}),
    row("Hive Mind", Pulse, "Buzzing polyrhythmic swarm", {0.85f, 1.0f, 0.82f, 0.15f, 0.9f},
        COMMON_EXCITER, slow(7.0f, 0.2f, Shape::Triangle, Target::FilterCutoffs),
        {synced(55.0f, Div::SixteenthTriplet, BP, 1800.0f, 0.7f, Hard, 0.3f),
         synced(82.5f, Div::Sixteenth, BP, 2600.0f, 0.65f, Fold, 0.25f),
         synced(41.25f, Div::ThirtySecond, HP, 1500.0f, 0.6f, Hard, 0.3f),
         synced(110.0f, Div::EighthTriplet, BP, 1200.0f, 0.7f, Soft, 0.25f),
         synced(123.75f, Div::SixteenthDotted, BP, 3200.0f, 0.6f, Fold, 0.2f)}),
    row("Broken Clock", Pulse, "Irregular mechanical ticking", {0.8f, 2.0f, 0.72f, 0.25f, 0.6f},
        COMMON_EXCITER,
        modulation(0.8f, 0.3f, Shape::SampleAndHold, Target::DelayTimes, true, Div::Quarter),
        // Free-running lengths that never line up.
        {node(100.0f, HP, 2000.0f, 0.6f, Hard, 0.3f), node(137.0f, BP, 3500.0f, 0.65f, Hard, 0.25f),
         node(89.0f, HP, 2800.0f, 0.55f, Bit, 0.3f), node(211.0f, BP, 1500.0f, 0.6f, Hard, 0.2f)}),

    // ---- Drift -------------------------------------------------------------------------------
    row("Permafrost", Drift, "Ancient ice cracking", {0.9f, 0.0f, 0.94f, 0.3f, 1.0f},
        COMMON_EXCITER, slow(0.05f, 0.1f, Shape::Sine, Target::DelayTimes),
        {node(400.0f, HP, 1500.0f, 0.4f, Hard, 0.2f), node(521.0f, BP, 4000.0f, 0.5f, Soft, 0.1f),
         node(647.0f, LP, 6000.0f, 0.3f, Soft, 0.05f),
         node(773.0f, HP, 2500.0f, 0.45f, Hard, 0.15f), node(883.0f, BP, 3000.0f, 0.4f, Soft, 0.1f),
         node(1009.0f, LP, 5000.0f, 0.3f, Soft, 0.05f)}),
    row("Oil Slick", Drift, "Iridescent surface tension", {0.85f, 1.0f, 0.88f, 0.35f, 0.7f},
        COMMON_EXCITER, slow(0.2f, 0.15f, Shape::Sine, Target::FilterCutoffs),
        {node(180.0f, BP, 1600.0f, 0.6f, Soft, 0.15f), node(233.0f, BR, 2400.0f, 0.5f, Soft, 0.1f),
         node(289.0f, BP, 3200.0f, 0.6f, Soft, 0.15f), node(347.0f, LP, 2000.0f, 0.55f, Soft, 0.1f),
         node(409.0f, BP, 1100.0f, 0.6f, Soft, 0.15f)}),
    row("Bioluminescence", Drift, "Deep sea light creatures", {0.8f, 2.0f, 0.9f, 0.2f, 1.0f},
        COMMON_EXCITER, slow(0.3f, 0.2f, Shape::Sine, Target::FilterCutoffs),
        // Bright glints over a dark body.
        {node(250.0f, BP, 2500.0f, 0.7f, Soft, 0.05f), node(317.0f, LP, 900.0f, 0.5f, Soft, 0.1f),
         node(389.0f, BP, 3800.0f, 0.65f, Soft, 0.05f), node(457.0f, LP, 700.0f, 0.5f, Soft, 0.1f),
         node(523.0f, BP, 5000.0f, 0.6f, Soft, 0.05f),
         node(601.0f, LP, 1100.0f, 0.5f, Soft, 0.1f)}),
    row("Magnetic Storm", Drift, "Aurora interference patterns", {0.9f, 0.0f, 0.92f, 0.15f, 1.0f},
        COMMON_EXCITER, slow(0.4f, 0.25f, Shape::SampleAndHold, Target::FilterCutoffs),
        {node(120.0f, BP, 1400.0f, 0.6f, Fold, 0.25f), node(157.0f, BR, 2200.0f, 0.5f, Soft, 0.2f),
         node(193.0f, BP, 3100.0f, 0.6f, Fold, 0.2f), node(229.0f, HP, 900.0f, 0.5f, Soft, 0.2f),
         node(263.0f, BP, 1900.0f, 0.65f, Fold, 0.25f), node(307.0f, LP, 2600.0f, 0.5f, Soft, 0.2f),
         node(349.0f, BP, 4200.0f, 0.55f, Fold, 0.2f)}),
    row("Rust Belt", Drift, "Decaying industrial landscape", {0.85f, 0.0f, 0.86f, 0.4f, 0.6f},
        COMMON_EXCITER, slow(0.15f, 0.1f, Shape::Triangle, Target::DelayTimes),
        {node(200.0f, LP, 1500.0f, 0.5f, Bit, 0.45f), node(271.0f, BP, 900.0f, 0.55f, Hard, 0.4f),
         node(337.0f, LP, 1200.0f, 0.5f, Bit, 0.4f), node(409.0f, BR, 700.0f, 0.45f, Hard, 0.35f),
         node(479.0f, LP, 1000.0f, 0.5f, Bit, 0.5f)}),
    row("Mycelium", Drift, "Underground fungal network", {0.75f, 2.0f, 0.9f, 0.25f, 0.8f},
        COMMON_EXCITER, slow(0.1f, 0.12f, Shape::Sine, Target::DelayTimes),
        {node(150.0f, LP, 900.0f, 0.55f, Soft, 0.15f), node(191.0f, BP, 600.0f, 0.6f, Soft, 0.15f),
         node(233.0f, LP, 1100.0f, 0.5f, Soft, 0.15f), node(277.0f, BP, 450.0f, 0.6f, Soft, 0.15f),
         node(313.0f, LP, 800.0f, 0.55f, Soft, 0.15f), node(359.0f, BP, 700.0f, 0.6f, Soft, 0.15f),
         node(401.0f, LP, 1300.0f, 0.5f, Soft, 0.15f),
         node(443.0f, BP, 350.0f, 0.6f, Soft, 0.15f)}),
    row("Whale Song", Drift, "Deep ocean communication", {0.8f, 2.0f, 0.92f, 0.15f, 1.0f},
        COMMON_EXCITER, slow(0.08f, 0.2f, Shape::Sine, Target::DelayTimes),
        {node(500.0f, LP, 700.0f, 0.7f, Soft, 0.1f), node(617.0f, BP, 450.0f, 0.75f, Soft, 0.1f),
         node(743.0f, LP, 900.0f, 0.7f, Soft, 0.1f), node(863.0f, BP, 300.0f, 0.75f, Soft, 0.1f),
         node(991.0f, LP, 1200.0f, 0.65f, Soft, 0.1f)}),
    row("Static Cling", Drift, "Electric charge buildup", {0.85f, 1.0f, 0.85f, 0.1f, 0.9f},
        COMMON_EXCITER, slow(12.0f, 0.15f, Shape::SampleAndHold, Target::FilterCutoffs),
        {node(45.0f, HP, 2500.0f, 0.6f, Bit, 0.4f), node(63.0f, BP, 4000.0f, 0.6f, Hard, 0.35f),
         node(81.0f, HP, 3500.0f, 0.55f, Bit, 0.45f), node(107.0f, BP, 6000.0f, 0.6f, Hard, 0.3f)}),
    row("Geiger", Drift, "Radioactive particle detection", {0.75f, 3.0f, 0.65f, 0.2f, 0.7f},
        COMMON_EXCITER, slow(8.0f, 0.4f, Shape::SampleAndHold, Target::Feedback),
        // Dry clicks: short, bright and quickly gone.
        {node(30.0f, HP, 3000.0f, 0.5f, Hard, 0.5f), node(47.0f, HP, 4500.0f, 0.45f, Bit, 0.4f),
         node(71.0f, BP, 2500.0f, 0.55f, Hard, 0.45f)}),
    row("Tectonic", Drift, "Continental plates shifting", {0.9f, -1.0f, 0.95f, 0.4f, 0.5f},
        COMMON_EXCITER, slow(0.03f, 0.15f, Shape::Sine, Target::DelayTimes),
        {node(600.0f, LP, 250.0f, 0.6f, Soft, 0.35f), node(743.0f, LP, 180.0f, 0.6f, Soft, 0.3f),
         node(887.0f, BP, 150.0f, 0.65f, Fold, 0.25f),
         node(1031.0f, LP, 320.0f, 0.55f, Soft, 0.35f), node(1171.0f, LP, 220.0f, 0.6f, Soft, 0.3f),
         node(1327.0f, BP, 120.0f, 0.65f, Soft, 0.3f)}),
};

// Copies the compile-time table into the array declared for the rest of the program. Because its
// initializer is a constant expression, it is constant-initialised and holds every preset before
// any dynamic initialisation runs.
const std::array<Preset, FACTORY_PRESET_COUNT> FACTORY_PRESETS = FACTORY_PRESETS_TABLE;

} // namespace quorvin::presets
