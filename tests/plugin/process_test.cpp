#include "plugin_fixture.h"

#include "params/enums.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace plugin_test {
namespace {

using quorvin::params::ExciterSourceParam;
using quorvin::params::FreezeModeParam;
using quorvin::params::LfoShapeParam;
using quorvin::params::ModulationTargetParam;
using quorvin::params::to_index;

class Process : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        set(params().exciter.exc_source, to_index(ExciterSourceParam::Impulse));
    }
};

TEST_F(Process, NoteOnActsAtItsSamplePosition) {
    // The same note at position 0 of one instance and at 10 of another: the second output is
    // the first one ten samples later, and silent before. Whole-sample delays keep the
    // network's reads independent of where the write position stands.
    auto configure = [](quorvin::Quorvin& q) {
        q.initialize({48000.0f, 1, 4096});
        auto& p = *q.shared_params;
        set(p.mix, 1.0);
        set(p.output, 0.0);
        set(p.exciter.exc_source, to_index(ExciterSourceParam::Impulse));
        const double whole_sample_ms[] = {2.5, 3.0, 5.0, 10.0}; // 120, 144, 240, 480 samples
        for (std::size_t i = 0; i < 4; ++i)
            set(p.nodes[i].delay_ms, whole_sample_ms[i]);
    };
    auto reference = std::make_unique<quorvin::Quorvin>();
    configure(*reference);
    configure(*plugin);

    fw::NoteQueue reference_notes;
    reference_notes.push({fw::NoteEventKind::NoteOn, 0, 60, 1.0f, 0});
    StereoBlock expected(1024);
    fw::StereoBuffer expected_view = expected.view();
    fw::ProcessContext reference_context{reference_notes, {}};
    reference->process(expected_view, reference_context);

    note_on(10);
    StereoBlock out = run(1034);

    for (std::size_t s = 0; s < 10; ++s) {
        EXPECT_EQ(out.left[s], 0.0f) << s;
        EXPECT_EQ(out.right[s], 0.0f) << s;
    }
    for (std::size_t s = 0; s < expected.left.size(); ++s) {
        ASSERT_EQ(out.left[s + 10], expected.left[s]) << s;
        ASSERT_EQ(out.right[s + 10], expected.right[s]) << s;
    }
    EXPECT_NE(expected.left[200], 0.0f); // the note did sound
    EXPECT_FLOAT_EQ(viz().get_trigger_indicator(), 0.85f);
}

TEST_F(Process, GateNoteOnAndOffAtOneSampleStaySilent) {
    set(params().exciter.exc_source, to_index(ExciterSourceParam::Oscillator));
    set(params().exciter.exc_trigger_mode, to_index(quorvin::params::TriggerModeParam::Gate));
    set(params().nodes[0].delay_ms, 0.1);

    note_on(5);
    note_off(5);
    StereoBlock gated = run(512);
    for (std::size_t s = 0; s < gated.left.size(); ++s)
        ASSERT_EQ(gated.left[s], 0.0f) << s;
    EXPECT_EQ(viz().get_exciter_level(), 0.0f);

    // Held for a while instead, the same note sounds.
    note_on(5);
    note_off(300);
    StereoBlock held = run(512);
    EXPECT_NE(held.left[200], 0.0f);
}

TEST_F(Process, DryMixAtZeroDecibelsReturnsTheInputBitForBit) {
    set(params().mix, 0.0);
    set(params().output, 0.0);
    for (auto& node : params().nodes)
        set(node.delay_ms, 1.0);
    StereoBlock block(1024);
    for (std::size_t s = 0; s < block.left.size(); ++s) {
        block.left[s] = 0.9f * std::sin(0.05f * static_cast<float>(s));
        block.right[s] = -0.7f * std::cos(0.031f * static_cast<float>(s));
    }
    const StereoBlock input = block;
    note_on(0);
    process(block);

    EXPECT_EQ(block.left, input.left);
    EXPECT_EQ(block.right, input.right);
    // The network still ran on the input and the exciter, and published its levels.
    EXPECT_GT(viz().get_node_level(0), 0.0f);
    EXPECT_GT(viz().get_node_level(1), 0.0f);
}

TEST_F(Process, MixGlidesAlongItsSmoother) {
    set(params().mix, 0.0);
    params().mix.set_normalized(1.0); // 50 ms glide to fully wet
    StereoBlock block(4096, 0.5f);    // the wet side stays silent for the first 100 ms
    process(block);
    EXPECT_GT(block.left[0], 0.49f);
    EXPECT_LT(block.left[1000], block.left[10]);
    EXPECT_EQ(block.left[2205], 0.0f); // 50 ms at 44.1 kHz: fully wet
}

TEST_F(Process, PanicDuringAFrozenSoundStartsTheNextPieceFromSilence) {
    note_on(0);
    run(8192); // the echoes of the note circulate
    set(params().freeze_mode, to_index(FreezeModeParam::Full));
    run(64);
    ASSERT_TRUE(plugin->network.frozen);
    ASSERT_TRUE(viz().is_frozen());
    // A frozen network keeps ringing.
    StereoBlock ringing = run(2048);
    ASSERT_NE(ringing.left.back(), 0.0f);

    viz().trigger_panic();
    viz().trigger_panic();
    StereoBlock after = run(512);
    for (float x : after.left)
        ASSERT_EQ(x, 0.0f);
    EXPECT_FALSE(viz().is_frozen());
    EXPECT_FALSE(viz().check_and_clear_panic());

    // The freeze parameter is still set: the following piece freezes again from the feedback.
    run(1);
    EXPECT_TRUE(plugin->network.frozen);
    EXPECT_FLOAT_EQ(plugin->network.freeze_start, params().global_fb.value());
}

TEST_F(Process, LfoModulatesEachTargetFromItsBase) {
    // A square LFO gives +1 on the first sample of a cycle; depth 1 makes m = 1, two octaves.
    struct Case {
        ModulationTargetParam target;
        float (*read)(const quorvin::Quorvin&);
        float expected;
    };
    const Case cases[] = {
        {ModulationTargetParam::DelayTimes,
         [](const quorvin::Quorvin& q) { return q.network.nodes[1].delay.delay_samples; },
         150.0f / 1000.0f * 44100.0f * 1.2f},
        {ModulationTargetParam::FilterCutoffs,
         [](const quorvin::Quorvin& q) { return q.network.nodes[1].filter.cutoff; },
         2000.0f * 4.0f},
        {ModulationTargetParam::Feedback,
         [](const quorvin::Quorvin& q) { return q.network.feedback; }, 0.8f + 0.3f},
        {ModulationTargetParam::ExciterDecay,
         [](const quorvin::Quorvin& q) { return static_cast<float>(q.exciter.impulse.max_length); },
         2000.0f / 1000.0f * 44100.0f}, // 500 ms four times longer
    };
    for (const Case& c : cases) {
        auto local = std::make_unique<quorvin::Quorvin>();
        local->initialize({44100.0f, 1, 4096});
        auto& mod = local->shared_params->modulation;
        set(local->shared_params->exciter.exc_source, to_index(ExciterSourceParam::Impulse));
        set(mod.mod_shape, to_index(LfoShapeParam::Square));
        set(mod.mod_target, to_index(c.target));
        set(mod.mod_depth, 1.0);

        fw::NoteQueue queue;
        fw::ProcessContext context{queue, {}};
        StereoBlock one(1);
        fw::StereoBuffer view = one.view();
        local->process(view, context);
        EXPECT_FLOAT_EQ(c.read(*local), c.expected) << to_index(c.target);
    }
}

TEST_F(Process, NegativeSwingsUseTheApproximatePowerOfTwo) {
    // Half a cycle in, the square LFO is -1: cutoffs two octaves down.
    auto& mod = params().modulation;
    set(mod.mod_shape, to_index(LfoShapeParam::Square));
    set(mod.mod_target, to_index(ModulationTargetParam::FilterCutoffs));
    set(mod.mod_depth, 0.5); // m = -0.5, one octave down
    set(mod.mod_rate, 1.0);
    run(30000); // about 0.68 of a cycle
    EXPECT_FLOAT_EQ(plugin->network.nodes[0].filter.cutoff, 1000.0f);
}

TEST_F(Process, CutoffsTakeTheirOwnCoefficientsAgainOnceTheLfoStops) {
    // A sample of cutoffs two octaves up, then none: the filters are back at their own
    // cutoffs with those cutoffs' coefficients, not the last moved ones.
    auto& mod = params().modulation;
    set(mod.mod_shape, to_index(LfoShapeParam::Square));
    set(mod.mod_target, to_index(ModulationTargetParam::FilterCutoffs));
    set(mod.mod_depth, 1.0);
    run(1);
    ASSERT_FLOAT_EQ(plugin->network.nodes[1].filter.cutoff, 8000.0f);

    set(mod.mod_depth, 0.0);
    run(1);
    const quorvin::dsp::MultiModeFilter& filter = plugin->network.nodes[1].filter;
    quorvin::dsp::MultiModeFilter own;
    own.set_sample_rate(filter.sample_rate);
    own.set_resonance(filter.resonance);
    own.set_cutoff(2000.0f);
    EXPECT_FLOAT_EQ(filter.cutoff, 2000.0f);
    for (auto field : {&quorvin::dsp::MultiModeFilter::k, &quorvin::dsp::MultiModeFilter::a1,
                       &quorvin::dsp::MultiModeFilter::a2, &quorvin::dsp::MultiModeFilter::a3})
        EXPECT_EQ(std::bit_cast<uint32_t>(filter.*field), std::bit_cast<uint32_t>(own.*field));
}

TEST_F(Process, DepthAtTheThresholdModulatesNothing) {
    auto& mod = params().modulation;
    set(mod.mod_shape, to_index(LfoShapeParam::Square));
    set(mod.mod_target, to_index(ModulationTargetParam::Feedback));

    set(mod.mod_depth, 0.001);
    run(1);
    EXPECT_FLOAT_EQ(plugin->network.feedback, 0.8f);
    const float phase = plugin->lfo.phase;
    EXPECT_GT(phase, 0.0f); // the LFO ran all the same

    set(mod.mod_depth, 0.002);
    run(1);
    EXPECT_GT(plugin->network.feedback, 0.8f);
}

TEST_F(Process, FeedbackModulationFromAHighBaseStopsAtTheClamp) {
    auto& mod = params().modulation;
    set(params().global_fb, 1.2);
    set(mod.mod_shape, to_index(LfoShapeParam::Sine));
    set(mod.mod_target, to_index(ModulationTargetParam::Feedback));
    set(mod.mod_depth, 1.0);
    set(mod.mod_rate, 20.0);

    // One-sample pieces: each restores the base, then modulates it once.
    for (int s = 0; s < 2205; ++s) {
        quorvin::dsp::Lfo next = plugin->lfo;
        next.frequency = 20.0f;
        const float v = next.process();
        run(1);
        const float expected = std::min(1.5f, 1.2f + 0.3f * v);
        ASSERT_FLOAT_EQ(plugin->network.feedback, expected) << s;
        ASSERT_LE(plugin->network.feedback, 1.5f);
    }
}

TEST_F(Process, ZeroLengthPieceStillCopiesParametersTakesPanicAndDecays) {
    for (auto& node : params().nodes)
        set(node.delay_ms, 0.1);
    note_on(0);
    run(64);
    const auto [left_before, right_before] = viz().get_output_levels();
    ASSERT_GT(left_before, 0.0f);
    const float node_before = viz().get_node_level(0);

    set(params().damping, 0.25);
    viz().trigger_panic();
    note_on(0, 64); // carried by the empty piece: it must not be lost
    run(0);

    EXPECT_FLOAT_EQ(plugin->network.damping, 0.25f);
    EXPECT_FALSE(viz().check_and_clear_panic());
    EXPECT_FLOAT_EQ(viz().get_output_levels().first, left_before * 0.95f);
    EXPECT_FLOAT_EQ(viz().get_node_level(0), node_before * 0.95f);
    EXPECT_TRUE(plugin->exciter.gate);
    EXPECT_EQ(plugin->exciter.note, 64);
    EXPECT_EQ(viz().get_trigger_indicator(), 0.85f);
}

TEST_F(Process, BuffersWithoutTwoChannelsAreLeftAlone) {
    std::vector<float> mono(64, 0.25f);
    fw::StereoBuffer buffer;
    buffer.channels = {mono.data(), nullptr};
    buffer.channel_count = 1;
    buffer.frame_count = 64;
    note_on(3);
    process(buffer);
    for (float x : mono)
        EXPECT_EQ(x, 0.25f);
    // The piece is empty, not lost: its note still acts.
    EXPECT_TRUE(plugin->exciter.gate);
    EXPECT_FLOAT_EQ(viz().get_trigger_indicator(), 0.85f);

    fw::StereoBuffer none;
    none.frame_count = 64;
    process(none);
}

TEST_F(Process, PublishedTempoKeepsTheLastOneTheHostReported) {
    tempo = 120.0;
    run(16);
    ASSERT_EQ(viz().get_tempo(), 120.0f);
    // No tempo, or one no host can mean, leaves the last known one in place.
    for (std::optional<double> none :
         {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-60.0),
          std::optional<double>(std::nan(""))}) {
        tempo = none;
        run(16);
        EXPECT_EQ(viz().get_tempo(), 120.0f) << none.value_or(-1.0);
    }
    tempo = 90.5;
    run(0);
    EXPECT_EQ(viz().get_tempo(), 90.5f);
}

TEST_F(Process, NonFiniteInputNeitherEscapesNorPoisonsTheNetwork) {
    set(params().mix, 0.5);
    StereoBlock block(256, 0.1f);
    block.left[17] = std::numeric_limits<float>::quiet_NaN();
    block.right[90] = std::numeric_limits<float>::infinity();
    process(block);
    for (std::size_t s = 0; s < block.left.size(); ++s) {
        ASSERT_TRUE(std::isfinite(block.left[s])) << s;
        ASSERT_TRUE(std::isfinite(block.right[s])) << s;
    }
    note_on(0);
    StereoBlock later = run(8192);
    float peak = 0.0f;
    for (float x : later.left) {
        ASSERT_TRUE(std::isfinite(x));
        peak = std::max(peak, std::fabs(x));
    }
    EXPECT_GT(peak, 0.0f);
}

TEST_F(Process, RunawayNetworkIsClearedAndPlaysAgain) {
    // Two nodes at +6 dB with feedback 1.2 and nothing to tame them: the loop gain is 1.2, so
    // the ring grows until it overflows.
    set(params().node_count, 2.0);
    for (auto& node : params().nodes) {
        set(node.gain, 6.0);
        set(node.delay_ms, 0.1);
        set(node.filter_type, to_index(quorvin::params::FilterModeParam::Off));
    }
    set(params().global_fb, 1.2);
    note_on(0);
    bool cleared = false;
    for (int block = 0; block < 40; ++block) {
        StereoBlock out = run(1024);
        for (float x : out.left)
            ASSERT_TRUE(std::isfinite(x)) << block;
        if (plugin->network.nodes[0].last_output == 0.0f) cleared = true;
    }
    EXPECT_TRUE(cleared);

    // Tamed again, a note sounds.
    for (auto& node : params().nodes)
        set(node.gain, 0.0);
    set(params().global_fb, 0.5);
    note_on(0);
    // (Short delays without filters die away within the block: below the silence floor the
    // network is cleared, so look at the loudest sample, not a late one.)
    StereoBlock out = run(1024);
    float peak = 0.0f;
    for (float x : out.left)
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.01f);
}

// A plug-in at 44.1 kHz with four nodes, its output 70 % theirs and 30 % its input.
std::unique_ptr<quorvin::Quorvin> four_node_plugin() {
    auto plugin = std::make_unique<quorvin::Quorvin>();
    plugin->initialize({44100.0f, 1, 4096});
    set(plugin->shared_params->mix, 0.7);
    set(plugin->shared_params->node_count, 4.0);
    return plugin;
}

// One host block, in place: `whole` takes it in one call, `single` one sample at a time with
// each note at its sample. `block` goes to `whole`, a copy to `single`, which is returned.
StereoBlock process_whole_and_sample_by_sample(quorvin::Quorvin& whole, quorvin::Quorvin& single,
                                               StereoBlock& block,
                                               const std::vector<fw::NoteEvent>& events) {
    StereoBlock expected = block;
    fw::NoteQueue notes;
    for (const fw::NoteEvent& event : events)
        notes.push(event);
    fw::ProcessContext context{notes, {}};
    fw::StereoBuffer view = block.view();
    whole.process(view, context);

    for (uint32_t s = 0; s < expected.left.size(); ++s) {
        fw::NoteQueue one;
        for (fw::NoteEvent event : events) {
            if (event.timing != s) continue;
            event.timing = 0;
            one.push(event);
        }
        fw::ProcessContext one_context{one, {}};
        fw::StereoBuffer frame;
        frame.channels = {&expected.left[s], &expected.right[s]};
        frame.channel_count = 2;
        frame.frame_count = 1;
        single.process(frame, one_context);
    }
    return expected;
}

// The plug-in works a host block in pieces, with the network running each piece in one go.
// It must sound exactly as if the host sent one sample at a time: notes inside the block, every
// target the LFO moves, and a network that runs away mid-piece (cleared at that sample while the
// retriggered noise burst plays on from its own clear).
TEST(ProcessPieces, LongBlocksSoundExactlyLikeOneSampleBlocks) {
    for (const ModulationTargetParam target :
         {ModulationTargetParam::DelayTimes, ModulationTargetParam::FilterCutoffs,
          ModulationTargetParam::Feedback, ModulationTargetParam::ExciterDecay}) {
        for (const bool runaway : {false, true}) {
            auto make = [&] {
                auto plugin = four_node_plugin();
                quorvin::params::QuorvinParams& p = *plugin->shared_params;
                set(p.exciter.exc_source, to_index(ExciterSourceParam::NoiseBurst));
                set(p.exciter.exc_trigger_mode,
                    to_index(quorvin::params::TriggerModeParam::Retrigger));
                set(p.exciter.exc_retrig_rate, 40.0);
                set(p.modulation.mod_target, to_index(target));
                set(p.modulation.mod_depth, 0.7);
                set(p.modulation.mod_rate, 7.0);
                set(p.global_fb, runaway ? 1.2 : 0.9);
                for (std::size_t k = 0; k < 4; ++k) {
                    set(p.nodes[k].delay_ms, runaway ? 0.1 + 0.05 * k : 3.0 + 4.0 * k);
                    set(p.nodes[k].gain, runaway ? 6.0 : 0.0);
                    set(p.nodes[k].drive, runaway ? 0.0 : 0.3);
                    if (runaway)
                        set(p.nodes[k].filter_type,
                            to_index(quorvin::params::FilterModeParam::Off));
                }
                return plugin;
            };
            auto whole = make();
            auto single = make();
            constexpr uint32_t block = 700;
            const uint32_t note_at[] = {0, 1, 333, 699};
            for (int b = 0; b < 12; ++b) {
                StereoBlock expected(block);
                for (uint32_t s = 0; s < block; ++s) {
                    const float t = static_cast<float>(b * block + s);
                    expected.left[s] = 0.2f * std::sin(0.05f * t);
                    expected.right[s] = 0.1f * std::sin(0.031f * t);
                }
                StereoBlock got = expected;
                std::vector<fw::NoteEvent> events;
                for (const uint32_t at : note_at)
                    events.push_back({fw::NoteEventKind::NoteOn, at, 60, 0.8f, 0});
                expected = process_whole_and_sample_by_sample(*whole, *single, got, events);
                for (uint32_t s = 0; s < block; ++s) {
                    ASSERT_EQ(got.left[s], expected.left[s])
                        << "target " << to_index(target) << (runaway ? ", runaway" : "")
                        << ", block " << b << ", sample " << s;
                    ASSERT_EQ(got.right[s], expected.right[s]) << s;
                }
            }
        }
    }
}

// An idle instance skips the network's arithmetic and moves the rest on with time a whole
// piece at once. It must stay exactly where one taking a sample at a time stays (the LFO and
// every target it moves, the smoothers, the limiter, the delay lines), and a sound after the
// silence must play exactly alike.
TEST(ProcessPieces, IdleBlocksKeepTimeExactlyLikeOneSampleBlocks) {
    struct Case {
        ModulationTargetParam target;
        double depth;
    };
    for (const Case c : {Case{ModulationTargetParam::DelayTimes, 0.7},
                         Case{ModulationTargetParam::FilterCutoffs, 0.7},
                         Case{ModulationTargetParam::Feedback, 0.7},
                         Case{ModulationTargetParam::ExciterDecay, 0.7},
                         Case{ModulationTargetParam::FilterCutoffs, 0.0}}) {
        SCOPED_TRACE(testing::Message()
                     << "target " << to_index(c.target) << ", depth " << c.depth);
        auto make = [&] {
            auto plugin = four_node_plugin();
            quorvin::params::QuorvinParams& p = *plugin->shared_params;
            set(p.global_fb, 0.3);
            set(p.exciter.exc_source, to_index(ExciterSourceParam::Impulse));
            set(p.modulation.mod_target, to_index(c.target));
            set(p.modulation.mod_depth, c.depth);
            set(p.modulation.mod_rate, 7.0);
            set(p.modulation.mod_shape, to_index(LfoShapeParam::SampleAndHold));
            for (std::size_t k = 0; k < 4; ++k)
                set(p.nodes[k].delay_ms, 3.0 + 2.0 * k);
            return plugin;
        };
        auto whole = make();
        auto single = make();
        constexpr uint32_t block = 512;
        constexpr int sound_returns = 190;
        for (int b = 0; b < sound_returns + 6; ++b) {
            // Half-way through the silence the mix and the output start to glide.
            if (b == sound_returns / 2) {
                for (quorvin::Quorvin* plugin : {whole.get(), single.get()}) {
                    plugin->shared_params->mix.set_normalized(0.2);
                    plugin->shared_params->output.set_normalized(0.3);
                }
            }
            if (b == sound_returns) {
                // Idle until now, and passed over in pieces, not computed.
                ASSERT_TRUE(whole->network.is_silent() && whole->exciter.silent());
                const quorvin::dsp::InterpolatedDelay& line = whole->network.nodes[0].delay;
                EXPECT_EQ(line.origin(), line.write_pos);
                auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
                EXPECT_EQ(bits(whole->lfo.phase), bits(single->lfo.phase));
                EXPECT_EQ(bits(whole->lfo.held_value), bits(single->lfo.held_value));
                EXPECT_EQ(whole->lfo.seed, single->lfo.seed);
                EXPECT_EQ(bits(whole->limiter.envelope), bits(single->limiter.envelope));
                EXPECT_EQ(bits(whole->network.feedback), bits(single->network.feedback));
                for (const fw::FloatParam* smoothed :
                     {&whole->shared_params->mix, &whole->shared_params->output}) {
                    const fw::FloatParam& other = smoothed == &whole->shared_params->mix
                                                      ? single->shared_params->mix
                                                      : single->shared_params->output;
                    EXPECT_EQ(bits(smoothed->smoother().current()),
                              bits(other.smoother().current()));
                    EXPECT_EQ(smoothed->smoother().steps_left(), other.smoother().steps_left());
                }
                for (std::size_t k = 0; k < 4; ++k) {
                    const quorvin::dsp::Node& got = whole->network.nodes[k];
                    const quorvin::dsp::Node& want = single->network.nodes[k];
                    EXPECT_EQ(got.delay.write_pos, want.delay.write_pos) << k;
                    EXPECT_EQ(bits(got.delay.delay_samples), bits(want.delay.delay_samples)) << k;
                    EXPECT_EQ(bits(got.filter.cutoff), bits(want.filter.cutoff)) << k;
                    EXPECT_EQ(bits(got.filter.a1), bits(want.filter.a1)) << k;
                }
            }
            const bool sound = b < 2 || b >= sound_returns;
            StereoBlock expected(block);
            for (uint32_t s = 0; s < block && sound; ++s) {
                const float t = static_cast<float>(b * block + s);
                expected.left[s] = 0.2f * std::sin(0.05f * t);
                expected.right[s] = 0.1f * std::sin(0.031f * t);
            }
            StereoBlock got = expected;
            std::vector<fw::NoteEvent> events;
            if (b == 0 || b == sound_returns) {
                events.push_back({fw::NoteEventKind::NoteOn, 3, 60, 0.8f, 0});
                events.push_back({fw::NoteEventKind::NoteOff, 200, 60, 0.0f, 0});
            }
            expected = process_whole_and_sample_by_sample(*whole, *single, got, events);
            for (uint32_t s = 0; s < block; ++s) {
                ASSERT_EQ(got.left[s], expected.left[s])
                    << "target " << to_index(c.target) << ", depth " << c.depth << ", block " << b
                    << ", sample " << s;
                ASSERT_EQ(got.right[s], expected.right[s]) << s;
            }
        }
    }
}

// Random settings of every parameter, host blocks of random length, notes anywhere in them,
// sound, long silences and samples beyond any sound in turn, settings changed between blocks: a
// block taken whole sounds exactly like one sample at a time, through the pieces, the LFO's moves
// and the idle path. QUORVIN_PROCESS_FUZZ_SEEDS (environment) runs more settings than CI takes.
TEST(ProcessPieces, RandomSettingsSoundExactlyLikeOneSampleBlocks) {
    const char* more = std::getenv("QUORVIN_PROCESS_FUZZ_SEEDS");
    const int seeds = more != nullptr ? std::atoi(more) : 6;
    for (int seed = 1; seed <= seeds; ++seed) {
        std::mt19937 random(static_cast<uint32_t>(seed));
        auto uniform = [&] { return static_cast<double>(random() >> 8) * 0x1p-24; };
        // Every parameter at random, the same in both instances; some settings die away.
        auto randomise = [&](quorvin::Quorvin& a, quorvin::Quorvin& b, bool fading) {
            const fw::ParamMap map_a = a.shared_params->param_map();
            const fw::ParamMap map_b = b.shared_params->param_map();
            for (std::size_t i = 0; i < map_a.size(); ++i) {
                if (random() % 3 != 0) continue;
                const double value = uniform();
                // Snapped, as a state load does: some settings are read once per block, so
                // a glide would move them at other times in the two.
                for (fw::Param* param : {map_a[i].param, map_b[i].param}) {
                    param->set_normalized(value);
                    param->reset_smoother();
                }
            }
            if (fading) {
                std::array<double, quorvin::params::node_param_groups> delays_ms;
                for (double& ms : delays_ms)
                    ms = 1.0 + 4.0 * uniform();
                for (quorvin::Quorvin* plugin : {&a, &b}) {
                    quorvin::params::QuorvinParams& p = *plugin->shared_params;
                    set(p.global_fb, 0.3);
                    set(p.freeze_mode, to_index(FreezeModeParam::Off));
                    for (std::size_t k = 0; k < delays_ms.size(); ++k)
                        set(p.nodes[k].delay_ms, delays_ms[k]);
                }
            }
        };
        auto whole = four_node_plugin();
        auto single = four_node_plugin();
        randomise(*whole, *single, random() % 2 == 0);
        float t = 0.0f;
        for (int b = 0; b < 14; ++b) {
            if (random() % 4 == 0) randomise(*whole, *single, random() % 2 == 0);
            const uint32_t lengths[] = {1, 7, 8, 9, 31, 32, 33, 127, 128, 129, 512, 1000};
            const uint32_t block =
                random() % 2 == 0 ? lengths[random() % std::size(lengths)] : 1 + random() % 1200;
            // Sound, or silence long enough for the network to fall idle.
            const float level = random() % 3 == 0 ? 0.3f : 0.0f;
            // Now and then a sample no sound holds, which clears the engine.
            const bool wild = random() % 6 == 0;
            StereoBlock got(block);
            for (uint32_t s = 0; s < block; ++s, t += 1.0f) {
                got.left[s] = level * std::sin(0.05f * t);
                got.right[s] = level * std::sin(0.031f * t);
                if (wild && random() % 64 == 0)
                    got.left[s] =
                        random() % 2 == 0 ? 3e30f : std::numeric_limits<float>::quiet_NaN();
            }
            std::vector<fw::NoteEvent> events;
            for (uint32_t n = random() % 3; n > 0; --n) {
                const bool on = random() % 2 == 0;
                events.push_back({on ? fw::NoteEventKind::NoteOn : fw::NoteEventKind::NoteOff,
                                  static_cast<uint32_t>(random() % block),
                                  static_cast<uint8_t>(40 + random() % 40), on ? 0.8f : 0.0f, 0});
            }
            std::sort(
                events.begin(), events.end(),
                [](const fw::NoteEvent& x, const fw::NoteEvent& y) { return x.timing < y.timing; });
            const StereoBlock expected =
                process_whole_and_sample_by_sample(*whole, *single, got, events);
            for (uint32_t s = 0; s < block; ++s) {
                ASSERT_EQ(std::bit_cast<uint32_t>(got.left[s]),
                          std::bit_cast<uint32_t>(expected.left[s]))
                    << "seed " << seed << ", block " << b << " of " << block << ", sample " << s
                    << ": " << got.left[s] << " instead of " << expected.left[s];
                ASSERT_EQ(std::bit_cast<uint32_t>(got.right[s]),
                          std::bit_cast<uint32_t>(expected.right[s]))
                    << "seed " << seed << ", block " << b << ", sample " << s;
            }
        }
    }
}

} // namespace
} // namespace plugin_test
