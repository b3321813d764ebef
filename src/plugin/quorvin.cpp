#include "plugin/quorvin.h"

#include <array>
#include <cmath>

namespace quorvin {

namespace {

constexpr std::array<const char*, 4> clap_features = {"audio-effect", "stereo", "delay", "reverb"};
constexpr std::array<const char*, 4> vst3_subcategories = {"Fx", "Delay", "Reverb", "Stereo"};

// The class identifier in reading order: the sixteen characters "CorvalentQuorvin".
constexpr std::array<uint8_t, 16> vst3_class_id = {'C', 'o', 'r', 'v', 'a', 'l', 'e', 'n',
                                                   't', 'Q', 'u', 'o', 'r', 'v', 'i', 'n'};

// Below this rate the filters' cutoff range is empty.
constexpr float lowest_sample_rate = 20.0f / 0.49f;

} // namespace

const fw::PluginDescriptor& Quorvin::descriptor() {
    static const fw::PluginDescriptor identity{
        .name = "Quorvin",
        .vendor = "Corvalent & Quill",
        .version = "0.2.1",
        .url = "https://www.corvalent.com",
        .email = "support@corvalent.com",
        .clap_id = "com.corvalent.quorvin",
        .clap_description = "A feedback network synthesizer",
        .clap_features = clap_features,
        .vst3_class_id = vst3_class_id,
        .vst3_subcategories = vst3_subcategories,
    };
    return identity;
}

bool Quorvin::initialize(const fw::BufferConfig& config) {
    // A host that reports no usable rate keeps the previous one: a rate of zero or NaN would
    // turn every coefficient into NaN for the life of the instance.
    const float rate = config.sample_rate;
    if (std::isfinite(rate) && rate >= lowest_sample_rate) sample_rate = rate;

    network.set_sample_rate(sample_rate);
    exciter.set_sample_rate(sample_rate);
    limiter.set_sample_rate(sample_rate);
    lfo.sample_rate = sample_rate;
    derived_ = {}; // the exciter's times in samples are stale

    // Mix and output glide on the audio path; their smoothers plan in samples at this rate
    // and must not glide in from a stale value when processing starts.
    for (fw::FloatParam* smoothed : {&shared_params->mix, &shared_params->output}) {
        smoothed->set_sample_rate(sample_rate);
        smoothed->reset_smoother();
    }

    reset();
    return true;
}

void Quorvin::reset() {
    network.reset();
    exciter.reset();
    limiter.envelope = 0.0f;
    lfo.phase = 0.0f;
    lfo.held_value = 0.0f;
}

void Quorvin::clear_engine() {
    network.reset();
    exciter.reset();
    limiter.envelope = 0.0f;
}

} // namespace quorvin
