#pragma once

// Snapshots of the plug-in's 121 parameters as plain values. Records are never validated when
// built or read: values are limited only when a preset is applied through the parameters'
// normalisation, so a file may hold anything its types allow.

#include "params/enums.h"
#include "presets/preset_category.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvin::params {
struct QuorvinParams;
}
namespace fw {
class ParamSetter;
}

namespace quorvin::presets {

inline constexpr int PRESET_NODE_COUNT = 8;

// One network node: delay, filter, drive and output stage.
struct NodePreset {
    float delay_ms = 100.0f;
    bool delay_sync = false;
    params::NoteDivision delay_division = params::NoteDivision::Quarter;
    params::FilterModeParam filter_type = params::FilterModeParam::LowPass;
    float filter_freq = 2000.0f;
    float filter_resonance = 0.0f;
    params::DriveTypeParam drive_type = params::DriveTypeParam::Soft;
    float drive_amount = 0.0f;
    float gain = 0.0f;
    bool invert = false;
    bool mute = false;

    friend bool operator==(const NodePreset&, const NodePreset&) = default;
};

struct ExciterPreset {
    params::ExciterSourceParam source = params::ExciterSourceParam::Off;
    float level = 0.5f;
    params::TriggerModeParam trigger_mode = params::TriggerModeParam::Trigger;
    float impulse_freq = 1000.0f;
    float impulse_fine = 0.0f;
    float impulse_resonance = 0.5f;
    params::ImpulseFilterParam impulse_filter = params::ImpulseFilterParam::Bandpass;
    float impulse_decay = 500.0f;
    float noise_duration = 50.0f;
    params::NoiseColorParam noise_color = params::NoiseColorParam::White;
    float osc_freq = 440.0f;
    float osc_fine = 0.0f;
    params::OscWaveformParam osc_waveform = params::OscWaveformParam::Sine;
    float osc_decay = 500.0f;
    float retrig_rate = 4.0f;
    float velocity_sensitivity = 0.0f;
    bool pitch_tracking = false;
    float attack = 0.0f;
    float spread = 1.0f;

    friend bool operator==(const ExciterPreset&, const ExciterPreset&) = default;
};

struct ModulationPreset {
    float rate = 1.0f;
    float depth = 0.0f;
    params::LfoShapeParam shape = params::LfoShapeParam::Sine;
    params::ModulationTargetParam target = params::ModulationTargetParam::DelayTimes;
    bool sync = false;
    params::NoteDivision division = params::NoteDivision::Quarter;

    friend bool operator==(const ModulationPreset&, const ModulationPreset&) = default;
};

// The 121 parameter values both kinds of preset hold.
struct PresetValues {
    float mix = 0.5f;
    float output_gain = 3.0f;
    float global_feedback = 0.8f;
    float damping = 0.0f;
    float stereo_spread = 0.0f;
    int32_t node_count = 4;
    params::FreezeModeParam freeze_mode = params::FreezeModeParam::Off;
    int32_t node_links = 1;
    ExciterPreset exciter;
    ModulationPreset modulation;
    std::array<NodePreset, PRESET_NODE_COUNT> nodes;

    // Writes all 121 parameters through `setter`, one plain set each, in host order and
    // without gestures. Names, descriptions and categories play no part.
    void apply(fw::ParamSetter& setter, const params::QuorvinParams& params) const;

    friend bool operator==(const PresetValues&, const PresetValues&) = default;
};

// The record of the factory table and of every apply. Its texts are borrowed: factory rows
// point at constant texts, and a preset built from a user preset has both empty.
struct Preset : PresetValues {
    std::string_view name;
    std::string_view description;
    PresetCategory category = PresetCategory::User;

    friend bool operator==(const Preset&, const Preset&) = default;
};

// A named snapshot that owns its texts: what the user saves, and the editor's CLEAR snapshot.
struct UserPreset : PresetValues {
    std::string name;
    std::string description;

    // The current value of every parameter, with copies of the two texts. An enumerated
    // parameter holding an index beyond its variants is captured as the first variant.
    static UserPreset from_params(const params::QuorvinParams& params, std::string_view name,
                                  std::string_view description);

    // The same parameter values as a `Preset` with empty texts and the category `User`.
    Preset to_preset() const;

    friend bool operator==(const UserPreset&, const UserPreset&) = default;
};

} // namespace quorvin::presets
