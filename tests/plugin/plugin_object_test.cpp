/*
 * Tests the plug-in object apart from audio processing: what a fresh instance holds, that the
 * parameters, visualisation data and editor state it hands out stay usable after the instance is
 * destroyed, what initialize resets and which sample rates it accepts, and the static descriptor
 * hosts read. Tests needing an instance build their own with make_unique instead of using the
 * fixture, and the descriptor test needs none.
 */
#include "plugin_fixture.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace plugin_test {
namespace {

using quorvin::Quorvin;

// With the editor built in, the size comes from size(); without it, from the plain width and
// height fields, so the tests read either build the same way.
std::pair<uint32_t, uint32_t> window_size(const quorvin::EditorState& state) {
#if QUORVIN_WITH_EDITOR
    return {state.size().width, state.size().height};
#else
    return {state.width, state.height};
#endif
}

TEST(PluginObject, StartsInItsDefaultState) {
    auto plugin = std::make_unique<Quorvin>();
    EXPECT_EQ(window_size(*plugin->editor_state), std::make_pair(900u, 580u));
    EXPECT_FALSE(plugin->viz_data->get_tempo().has_value());
    EXPECT_EQ(plugin->sample_rate, 44100.0f);
    EXPECT_EQ(plugin->base_global_feedback, 0.5f);
    EXPECT_EQ(plugin->base_exciter_decay, 500.0f);
    EXPECT_EQ(plugin->base_filter_freqs[7], 1000.0f);
    EXPECT_EQ(plugin->lfo.seed, 12345u);
    EXPECT_EQ(plugin->param_map().size(), 121u);
    EXPECT_EQ(plugin->network.nodes[0].delay.buffer.size(), Quorvin::max_delay_samples);
}

TEST(PluginObject, SharedObjectsOutliveThePlugin) {
    auto plugin = std::make_unique<Quorvin>();
    auto params = plugin->params();
    auto viz = plugin->viz_data;
    auto state = plugin->editor_state;
#if QUORVIN_WITH_EDITOR
    auto editor = plugin->editor();
    ASSERT_NE(editor, nullptr);
#endif
    // Destroying the plug-in before touching the handles shows each shared object is kept alive by
    // the handle alone.
    plugin.reset();
    params->mix.set_normalized(0.25);
    EXPECT_FLOAT_EQ(params->mix.value(), 0.25f);
    viz->set_current_preset_name("Still here");
    EXPECT_EQ(viz->get_current_preset_name(), "Still here");
    EXPECT_EQ(window_size(*state), std::make_pair(900u, 580u));
#if QUORVIN_WITH_EDITOR
    EXPECT_EQ(editor->size().width, 900u);
#endif
}

TEST(PluginObject, InitializeTakesTheRateAndClearsTheSound) {
    auto plugin = std::make_unique<Quorvin>();
    plugin->exciter.source = quorvin::dsp::Exciter::Impulse;
    plugin->exciter.trigger_with_velocity_and_note(1.0f, 60);
    plugin->network.process_with_exciter(0.5f, 0.5f, 1.0f, 1.0f);
    plugin->limiter.envelope = 2.0f;
    plugin->lfo.phase = 0.3f;

    // The state disturbed above is the reason for these checks: each value was set away from its
    // reset value first, so a zero here shows initialize cleared it.
    EXPECT_TRUE(plugin->initialize({96000.0f, 1, 512}));
    EXPECT_EQ(plugin->sample_rate, 96000.0f);
    EXPECT_EQ(plugin->lfo.sample_rate, 96000.0f);
    EXPECT_EQ(plugin->exciter.sample_rate, 96000.0f);
    EXPECT_EQ(plugin->limiter.sample_rate, 96000.0f);
    // The ramp follows the rate: 96000 samples per second times 0.1 s gives 9600.
    EXPECT_FLOAT_EQ(plugin->network.freeze_ramp_length, 9600.0f);
    EXPECT_EQ(plugin->network.nodes[0].last_output, 0.0f);
    EXPECT_FALSE(plugin->exciter.impulse.active);
    EXPECT_EQ(plugin->limiter.envelope, 0.0f);
    EXPECT_EQ(plugin->lfo.phase, 0.0f);

    // A rate no host can mean keeps the last good one instead of poisoning every coefficient.
    for (float bad : {0.0f, -44100.0f, std::nanf(""), 10.0f}) {
        // Initialize still reports success for a rejected rate; only the stored rate shows it was
        // ignored.
        EXPECT_TRUE(plugin->initialize({bad, 1, 512}));
        EXPECT_EQ(plugin->sample_rate, 96000.0f) << bad;
    }
}

TEST(PluginObject, InitializeSnapsTheGlidingParametersToTheirValues) {
    // Mix and output glide on the audio path; a fresh start must not glide in from a value
    // the host replaced while the instance was inactive.
    auto plugin = std::make_unique<Quorvin>();
    plugin->initialize({48000.0f, 1, 512});
    auto& p = *plugin->shared_params;
    p.mix.set_normalized(0.2);
    p.output.set_plain(-12.0);
    plugin->initialize({48000.0f, 1, 512});
    // Mix was set by normalized value, so the test compares against its plain value() rather than
    // a literal; output was set in plain dB, so -12 is exact.
    EXPECT_EQ(p.mix.next_smoothed(), p.mix.value());
    EXPECT_EQ(p.output.next_smoothed(), -12.0f);
}

TEST(PluginObject, DeclaresItsIdentity) {
    const fw::PluginDescriptor& d = Quorvin::descriptor();
    EXPECT_EQ(d.name, "Quorvin");
    EXPECT_EQ(d.vendor, "Corvalent & Quill");
    EXPECT_EQ(d.version, "0.2.1");
    EXPECT_EQ(d.clap_id, "com.corvalent.quorvin");
    EXPECT_EQ(d.clap_description, "A feedback network synthesizer");
    // Hosts read both lists in order.
    const std::vector<std::string_view> features(d.clap_features.begin(), d.clap_features.end());
    EXPECT_EQ(features,
              (std::vector<std::string_view>{"audio-effect", "stereo", "delay", "reverb"}));
    const std::vector<std::string_view> subcategories(d.vst3_subcategories.begin(),
                                                      d.vst3_subcategories.end());
    EXPECT_EQ(subcategories, (std::vector<std::string_view>{"Fx", "Delay", "Reverb", "Stereo"}));
    // The class id is compared as exactly 16 raw bytes, with no terminating zero.
    EXPECT_EQ(std::memcmp(d.vst3_class_id.data(), "CorvalentQuorvin", 16), 0);
    // Texts reach C interfaces as pointers: each must end in a zero byte.
    for (std::string_view text :
         {d.name, d.vendor, d.version, d.url, d.email, d.clap_id, d.clap_description})
        EXPECT_EQ(text.data()[text.size()], '\0') << text;
}

} // namespace
} // namespace plugin_test
