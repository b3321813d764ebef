/*
 * Defines the gain probe that the CLAP wrapper tests drive. It holds the parameter set, a fixed
 * identity, an id-to-parameter map with group paths, and a process step that makes gain, notes,
 * tempo and the reset count visible in the output samples. initialize and reset only count their
 * calls, and tests read those counts back through the header's accessors. process reads the
 * parameters again at the start of every block, so a value set between blocks applies to the whole
 * next block.
 */
#include "gain_test_plugin.h"

#include <array>
#include <string_view>

namespace gain_test {
namespace {

// These are the labels of the Mode choice. Their order must match the Mode enum (Plain 0, Tempo 1,
// Resets 2), because process casts the checked index straight to Mode.
constexpr std::array<std::string_view, 3> mode_names = {"Plain", "Tempo", "Resets"};
constexpr std::array<const char*, 2> features = {"audio-effect", "stereo"};
constexpr std::array<const char*, 1> subcategories = {"Fx"};

// Fills a float spec one field at a time. Every call here passes a default that lies inside its
// range, for example Gain's 1 in 0..2.
fw::FloatParamSpec float_spec(const char* name, float default_value, fw::FloatRange range,
                              const char* unit) {
    fw::FloatParamSpec spec;
    spec.name = name;
    spec.default_value = default_value;
    spec.range = range;
    spec.unit = unit;
    return spec;
}

} // namespace

// Drive's default of 10 lies inside a skewed range of 1 to 1000, and Steps has a negative minimum
// of -2. Mask is marked hidden, so the wrappers get one hidden parameter to handle.
Params::Params()
    : gain(float_spec("Gain", 1.0f, fw::FloatRange::linear(0.0f, 2.0f), "")),
      drive(float_spec("Drive", 10.0f, fw::FloatRange::skewed(1.0f, 1000.0f, 0.25f), " Hz")),
      steps({.name = "Steps", .default_value = 3, .min = -2, .max = 10}),
      mode("Mode", 0, mode_names), enabled("Enabled", true),
      mask({.name = "Mask", .default_value = 1, .min = 0, .max = 268435455, .hidden = true}) {}

// A function-local static, so the identity is built on the first call and its string and array
// pointers stay valid for the rest of the program. clap_features and vst3_subcategories point at
// the arrays defined at namespace scope above.
const fw::PluginDescriptor& GainPlugin::descriptor() {
    static const fw::PluginDescriptor identity{
        .name = "Gain Test",
        .vendor = "Framework Tests",
        .version = "1.0.0",
        .url = "https://example.invalid",
        .email = "tests@example.invalid",
        .clap_id = "org.example.gain-test",
        .clap_description = "Gain and timing probe",
        .clap_features = features,
        .vst3_class_id = {'G', 'a', 'i', 'n', 'T', 'e', 's', 't', 'P', 'l', 'u', 'g', 'i', 'n', '0',
                          '1'},
        .vst3_subcategories = subcategories,
    };
    return identity;
}

// params() hands out this one shared object, so every holder sees the same parameter values.
GainPlugin::GainPlugin() : params_(std::make_shared<Params>()) {}

// Group paths nest with '/': "enabled" sits in Shape/Switches, below the Shape group that steps
// and mode share. An empty path puts the parameter in no group.
fw::ParamMap GainPlugin::param_map() {
    Params& p = *params_;
    return {
        {"gain", &p.gain, ""},
        {"drive", &p.drive, ""},
        {"steps", &p.steps, "Shape"},
        {"mode", &p.mode, "Shape"},
        {"enabled", &p.enabled, "Shape/Switches"},
        {"mask", &p.mask, ""},
    };
}

// Counts the call and always succeeds; the buffer configuration is not used.
bool GainPlugin::initialize(const fw::BufferConfig&) {
    ++initializations_;
    return true;
}

void GainPlugin::reset() {
    ++resets_;
}

// A buffer that is not stereo is left untouched, but its notes are still popped until the queue is
// empty.
fw::ProcessStatus GainPlugin::process(fw::StereoBuffer& buffer, fw::ProcessContext& context) {
    if (!buffer.is_stereo()) {
        fw::NoteEvent ignored;
        while (context.notes.pop(ignored)) {
        }
        return fw::ProcessStatus::Normal;
    }
    // When enabled is off the gain is 1, so the input passes through unchanged.
    const float gain = params_->enabled.value() ? params_->gain.value() : 1.0f;
    const auto mode = static_cast<Mode>(params_->mode.checked_index());
    float* left = buffer.channels[0];
    float* right = buffer.channels[1];
    // For each sample, the gain is applied first, then a mode may overwrite the right sample, then
    // notes due at this sample add to the left or subtract from the right. Example: input 0.5,
    // gain 2, Resets mode after 3 resets and a note-on of velocity 0.8 at s give left 1.8 and
    // right 3.
    for (uint32_t s = 0; s < buffer.frame_count; ++s) {
        left[s] *= gain;
        right[s] *= gain;
        if (mode == Mode::Tempo)
            right[s] = static_cast<float>(context.transport.tempo.value_or(0.0) / 1000.0);
        if (mode == Mode::Resets) right[s] = static_cast<float>(resets_);
        fw::NoteEvent event;
        // pop_due yields only the events due at sample s, so each note shows at its own sample.
        while (context.notes.pop_due(s, event)) {
            if (event.kind == fw::NoteEventKind::NoteOn) left[s] += event.velocity;
            if (event.kind == fw::NoteEventKind::NoteOff) right[s] -= 1.0f;
        }
    }
    return fw::ProcessStatus::Normal;
}

} // namespace gain_test
