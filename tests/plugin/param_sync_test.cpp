/*
 * Drives Quorvin's parameter copy, sync_params_to_dsp(tempo_known, tempo), and reads the engine
 * fields it writes. Tests set parameters through the PluginTest fixture, then sync directly or run
 * blocks. They cover tempo-synced delay and LFO rates, clamped conversions, out-of-range indexes,
 * the decay picked per exciter source, inactive nodes and pitch tracking across blocks. Values
 * kept between copies are checked against a fresh instance.
 */
#include "plugin_fixture.h"

#include "params/enums.h"

#include <cmath>

namespace plugin_test {
namespace {

using quorvin::params::NoteDivision;
using quorvin::params::to_index;

using ParamSync = PluginTest;

// Each case gets its own instance at its rate and one process call with the case's tempo;
// expected_base is the unclamped time, expected_delay what the line receives. At 120 BPM a quarter
// lasts 0.5 s, 22050 samples at 44.1 kHz; 100 ms free gives 4410; 10 s at 192 kHz gives 1920000.
TEST_F(ParamSync, TempoSyncedDelayFollowsTheHostTempoAndClampsToTheLine) {
    struct Case {
        float sample_rate;
        bool sync;
        std::optional<double> tempo;
        NoteDivision division;
        float delay_ms;
        float expected_base;
        float expected_delay;
    };
    // The base keeps the unclamped 1920000 while the line itself is capped at this length.
    const float longest = static_cast<float>(quorvin::Quorvin::max_delay_samples - 4);
    const Case cases[] = {
        {44100.0f, true, 120.0, NoteDivision::Quarter, 100.0f, 22050.0f, 22050.0f},
        // Without a host tempo the free time applies.
        {44100.0f, true, std::nullopt, NoteDivision::Quarter, 100.0f, 4410.0f, 4410.0f},
        // A tempo the host cannot mean counts as unknown.
        {44100.0f, true, 0.0, NoteDivision::Quarter, 100.0f, 4410.0f, 4410.0f},
        {44100.0f, true, std::nan(""), NoteDivision::Quarter, 100.0f, 4410.0f, 4410.0f},
        {44100.0f, false, 120.0, NoteDivision::Quarter, 250.0f, 11025.0f, 11025.0f},
        // 1/1 at 30 BPM lasts 8,000 ms.
        {44100.0f, true, 30.0, NoteDivision::Whole, 100.0f, 352800.0f, 352800.0f},
        // 10 s at 192 kHz fills the whole line; the read needs four samples of room.
        {192000.0f, false, std::nullopt, NoteDivision::Quarter, 10000.0f, 1920000.0f, longest},
    };
    for (const Case& c : cases) {
        auto local = std::make_unique<quorvin::Quorvin>();
        local->initialize({c.sample_rate, 1, 4096});
        auto& node = local->shared_params->nodes[0];
        set(node.delay_sync, c.sync ? 1.0 : 0.0);
        set(node.delay_division, to_index(c.division));
        set(node.delay_ms, c.delay_ms);

        fw::NoteQueue queue;
        fw::ProcessContext context{queue, {c.tempo}};
        fw::StereoBuffer empty;
        empty.channel_count = 2;
        local->process(empty, context);

        SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz, tempo " << c.tempo.value_or(-1)
                                        << ", sync " << c.sync);
        EXPECT_FLOAT_EQ(local->base_delay_samples[0], c.expected_base);
        EXPECT_FLOAT_EQ(local->network.nodes[0].delay.delay_samples, c.expected_delay);
    }
}

// Rate is tempo / 60 beats per second over the division's length in beats. At 120 BPM a quarter
// gives 2 Hz and a thirty-second (1/8 beat) 16 Hz; 300 BPM gives 40 Hz, and 600 BPM 80 Hz, held at
// 50. At 1 BPM a whole note gives 1/240 Hz, raised to 0.01.
TEST_F(ParamSync, TempoSyncedLfoRate) {
    struct Case {
        double tempo;
        NoteDivision division;
        float expected_hz;
    };
    const Case cases[] = {
        {120.0, NoteDivision::Quarter, 2.0f},       {120.0, NoteDivision::ThirtySecond, 16.0f},
        {300.0, NoteDivision::ThirtySecond, 40.0f}, // still below the 50 Hz ceiling
        {600.0, NoteDivision::ThirtySecond, 50.0f}, // 80 Hz clamps
        {1.0, NoteDivision::Whole, 0.01f},          // 1/240 Hz clamps up
    };
    set(params().modulation.mod_sync, 1.0);
    for (const Case& c : cases) {
        set(params().modulation.mod_division, to_index(c.division));
        plugin->sync_params_to_dsp(true, c.tempo);
        EXPECT_FLOAT_EQ(plugin->lfo.frequency, c.expected_hz) << c.tempo;
    }
    // No tempo: the free rate.
    set(params().modulation.mod_rate, 3.5);
    // mod_sync is still on; with the tempo unknown the free mod_rate applies.
    plugin->sync_params_to_dsp(false, 0.0);
    EXPECT_FLOAT_EQ(plugin->lfo.frequency, 3.5f);
}

// Feedback 1.2 reaches both fields as set. Fine tune pushes each frequency past its end (a
// semitone at ±100, as the pitch test shows), yet they stay at 10000 and 20. Gain -24 dB becomes
// 10^(-24/20) ≈ 0.0631. Out-of-range indexes fall back to variant 0, and node_count 40 caps at 8.
TEST_F(ParamSync, ClampsConversionsAndEngineIndexes) {
    auto& ex = params().exciter;
    set(params().global_fb, 1.2);
    set(ex.exc_impulse_freq, 10000.0);
    set(ex.exc_impulse_fine, 100.0);
    set(ex.exc_osc_freq, 20.0);
    set(ex.exc_osc_fine, -100.0);
    set(params().nodes[0].gain, -24.0);
    // Indexes from a host state outside the variants read as the first variant.
    set(params().nodes[0].filter_type, 9.0);
    set(params().nodes[0].drive_type, -3.0);
    set(ex.exc_source, 7.0);
    set(params().freeze_mode, 200.0);
    set(params().node_count, 40.0);

    plugin->sync_params_to_dsp(false, 0.0);

    EXPECT_FLOAT_EQ(plugin->network.feedback, 1.2f);
    EXPECT_FLOAT_EQ(plugin->base_global_feedback, 1.2f);
    EXPECT_FLOAT_EQ(plugin->exciter.impulse.frequency, 10000.0f);
    EXPECT_FLOAT_EQ(plugin->exciter.osc_frequency, 20.0f);
    EXPECT_NEAR(plugin->network.nodes[0].output_gain, 0.0631f, 0.0001f);
    EXPECT_EQ(plugin->network.nodes[0].filter.mode, 0);
    EXPECT_EQ(plugin->network.nodes[0].drive.drive_type, 0);
    EXPECT_EQ(plugin->exciter.source, 0);
    EXPECT_FALSE(plugin->network.frozen);
    EXPECT_EQ(plugin->network.num_nodes, 8u);
}

// Sources 0 and 1 both take the impulse decay, 2 the noise duration, 3 the oscillator decay.
TEST_F(ParamSync, BaseExciterDecayFollowsTheSource) {
    auto& ex = params().exciter;
    set(ex.exc_impulse_decay, 300.0);
    set(ex.exc_noise_dur, 40.0);
    set(ex.exc_osc_decay, 900.0);
    const std::pair<int, float> cases[] = {{0, 300.0f}, {1, 300.0f}, {2, 40.0f}, {3, 900.0f}};
    for (auto [source, expected] : cases) {
        set(ex.exc_source, source);
        plugin->sync_params_to_dsp(false, 0.0);
        EXPECT_FLOAT_EQ(plugin->base_exciter_decay, expected) << source;
    }
}

// The copy skips a node beyond node_count, so its delay and mute keep the values from when it was
// active. Once node_count covers it again, the pending 1000 ms arrives as 44100 samples, the
// fixture's 44.1 kHz rate.
TEST_F(ParamSync, InactiveNodesKeepTheirSettingsUntilTheyReturn) {
    set(params().node_count, 8.0);
    plugin->sync_params_to_dsp(false, 0.0);
    const float node5_delay = plugin->network.nodes[4].delay.delay_samples;

    set(params().node_count, 2.0);
    set(params().nodes[4].delay_ms, 1000.0);
    set(params().nodes[4].mute, 1.0);
    plugin->sync_params_to_dsp(false, 0.0);
    EXPECT_EQ(plugin->network.num_nodes, 2u);
    EXPECT_EQ(plugin->network.nodes[4].delay.delay_samples, node5_delay);
    EXPECT_FALSE(plugin->network.nodes[4].mute);

    set(params().node_count, 8.0);
    plugin->sync_params_to_dsp(false, 0.0);
    EXPECT_FLOAT_EQ(plugin->network.nodes[4].delay.delay_samples, 44100.0f);
    EXPECT_TRUE(plugin->network.nodes[4].mute);
}

// Note 81 is 880 Hz, an octave above the 440 Hz of note 69; both oscillator and impulse follow it.
TEST_F(ParamSync, TrackedPitchOutlastsTheBlockOfItsNote) {
    auto& ex = params().exciter;
    set(ex.exc_source, 3.0); // oscillator
    set(ex.exc_osc_freq, 1000.0);
    set(ex.exc_impulse_freq, 1000.0);
    set(ex.exc_pitch_track, 1.0);

    note_on(0, 81); // 880 Hz
    run(16);
    run(16); // the next block's parameter copy must not restore the knob frequency
    EXPECT_FLOAT_EQ(plugin->exciter.osc_frequency, 880.0f);
    EXPECT_FLOAT_EQ(plugin->exciter.impulse.frequency, 880.0f);

    // Without tracking the knobs (with their fine tune) rule again.
    set(ex.exc_pitch_track, 0.0);
    set(ex.exc_osc_fine, 100.0);
    run(16);
    // Fine 100 raises the 1000 Hz knob by one semitone, to about 1059.46 Hz.
    EXPECT_NEAR(plugin->exciter.osc_frequency, 1000.0f * std::exp2(1.0f / 12.0f), 0.01f);
}

// What the parameter copy writes, compared bit for bit with what a new instance reading the
// same parameters writes: whatever was worked out blocks ago and kept must still be right.
void expect_same_settings(const quorvin::Quorvin& kept, const quorvin::Quorvin& fresh) {
    // Floats are compared exactly, so a kept value from another route or an old rate fails even
    // when close. Gains are compared for active nodes only.
    const auto& a = kept.network;
    const auto& b = fresh.network;
    EXPECT_EQ(a.pan_positions, b.pan_positions);
    EXPECT_EQ(a.pan_left, b.pan_left);
    EXPECT_EQ(a.pan_right, b.pan_right);
    for (std::size_t i = 0; i < a.num_nodes; ++i)
        EXPECT_EQ(a.nodes[i].output_gain, b.nodes[i].output_gain) << "node " << i;
    const auto& x = kept.exciter;
    const auto& y = fresh.exciter;
    EXPECT_EQ(x.impulse.frequency, y.impulse.frequency);
    EXPECT_EQ(x.osc_frequency, y.osc_frequency);
    EXPECT_EQ(x.impulse.max_length, y.impulse.max_length);
    EXPECT_EQ(x.noise.length, y.noise.length);
    EXPECT_EQ(x.osc_decay_ms, y.osc_decay_ms);
    EXPECT_EQ(x.osc_decay_coef, y.osc_decay_coef);
    EXPECT_EQ(x.attack_ms, y.attack_ms);
    EXPECT_EQ(x.attack_increment, y.attack_increment);
}

TEST_F(ParamSync, KeptConversionsFollowTheirSettingsTheRateAndTheLfo) {
    using quorvin::params::ExciterSourceParam;
    using quorvin::params::ModulationTargetParam;
    auto& ex = params().exciter;
    // Builds a second instance on the same shared_params at the given rate, gives its exciter the
    // note under test, then runs one copy on each with the tempo unknown and compares what they
    // wrote.
    auto compare = [&](float rate, uint8_t note) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, note " << int{note});
        auto fresh = std::make_unique<quorvin::Quorvin>();
        fresh->shared_params = plugin->shared_params;
        fresh->initialize({rate, 1, 4096});
        fresh->exciter.note = note;
        const bool tempo_known = false;
        plugin->sync_params_to_dsp(tempo_known, 0.0);
        fresh->sync_params_to_dsp(tempo_known, 0.0);
        expect_same_settings(*plugin, *fresh);
    };

    // The LFO moves each source's decay in turn, sample by sample; every copy sets it back.
    set(params().modulation.mod_target, to_index(ModulationTargetParam::ExciterDecay));
    set(params().modulation.mod_depth, 1.0);
    set(params().modulation.mod_rate, 7.0);
    set(ex.exc_attack, 20.0);
    // For each source, the note and 300 samples let the LFO move that source's decay before the
    // copy must set it back.
    for (auto source : {ExciterSourceParam::Impulse, ExciterSourceParam::NoiseBurst,
                        ExciterSourceParam::Oscillator}) {
        set(ex.exc_source, to_index(source));
        note_on(0);
        run(300);
        compare(44100.0f, 60);
    }

    // Settings moved, one group at a time, with the LFO at rest.
    set(params().modulation.mod_depth, 0.0);
    const std::pair<fw::FloatParam*, double> moves[] = {
        {&params().stereo_spread, 0.3}, {&params().nodes[1].gain, -7.5},
        {&ex.exc_impulse_fine, 35.0},   {&ex.exc_osc_fine, -20.0},
        {&ex.exc_impulse_decay, 40.0},  {&ex.exc_noise_dur, 12.0},
        {&ex.exc_osc_decay, 2500.0},    {&ex.exc_attack, 0.0},
    };
    // One setting per step with 64 samples between, so a kept value that misses a change of its
    // own input fails at that step.
    for (auto [param, value] : moves) {
        set(*param, value);
        run(64);
        compare(44100.0f, 60);
    }

    // A new rate, and a tracked note.
    plugin->initialize({96000.0f, 1, 4096});
    run(64);
    compare(96000.0f, 60);
    set(ex.exc_pitch_track, 1.0);
    note_on(0, 81);
    run(64);
    compare(96000.0f, 81);
}

} // namespace
} // namespace plugin_test
