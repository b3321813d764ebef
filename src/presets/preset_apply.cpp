#include "presets/preset.h"
#include "presets/preset_match.h"

#include "presets/factory_presets.h"

#include <params/param.h>
#include <params/quorvin_params.h>
#include <process/param_setter.h>

#include <algorithm>
#include <cmath>

namespace quorvin::presets {

namespace {

using params::from_index;
using params::ParamEnum;
using params::variant;

// One set per parameter, its normalised value formed by the parameter's kind. Out-of-range
// record values end at 0 or 1 here; nothing else limits them.
class Writer {
public:
    explicit Writer(fw::ParamSetter& setter) : setter_(setter) {}

    void set(const fw::FloatParam& param, float plain) {
        setter_.set_normalized(param, static_cast<double>(param.range().normalize(plain)));
    }
    // Differences taken as 64-bit integers, so a 28-bit mask keeps every bit.
    void set(const fw::IntParam& param, int32_t value) {
        const int64_t span = int64_t{param.max()} - param.min();
        const double n =
            span > 0 ? static_cast<double>(int64_t{value} - param.min()) / static_cast<double>(span)
                     : 0.0;
        setter_.set_normalized(param, std::clamp(n, 0.0, 1.0));
    }
    template <ParamEnum E>
    void set(const fw::EnumParam& param, E variant_value) {
        const int64_t last = param.variant_count() - 1;
        const double n = last > 0 ? static_cast<double>(params::to_index(variant_value)) /
                                        static_cast<double>(last)
                                  : 0.0;
        setter_.set_normalized(param, std::clamp(n, 0.0, 1.0));
    }
    void set(const fw::BoolParam& param, bool on) { setter_.set_normalized(param, on ? 1.0 : 0.0); }

private:
    fw::ParamSetter& setter_;
};

void capture_node(const params::NodeParams& p, NodePreset& n) {
    n.delay_ms = p.delay_ms.value();
    n.delay_sync = p.delay_sync.value();
    n.delay_division = variant<params::NoteDivision>(p.delay_division);
    n.filter_type = variant<params::FilterModeParam>(p.filter_type);
    n.filter_freq = p.filter_freq.value();
    n.filter_resonance = p.filter_reso.value();
    n.drive_type = variant<params::DriveTypeParam>(p.drive_type);
    n.drive_amount = p.drive.value();
    n.gain = p.gain.value();
    n.invert = p.invert.value();
    n.mute = p.mute.value();
}

} // namespace

void Preset::apply(fw::ParamSetter& setter, const params::QuorvinParams& params) const {
    Writer w(setter);
    w.set(params.mix, mix);
    w.set(params.output, output_gain);
    w.set(params.global_fb, global_feedback);
    w.set(params.damping, damping);
    w.set(params.stereo_spread, stereo_spread);
    w.set(params.node_count, node_count);
    w.set(params.freeze_mode, freeze_mode);
    w.set(params.node_links, node_links);

    const params::ExciterParams& x = params.exciter;
    w.set(x.exc_source, exciter.source);
    w.set(x.exc_level, exciter.level);
    w.set(x.exc_trigger_mode, exciter.trigger_mode);
    w.set(x.exc_impulse_freq, exciter.impulse_freq);
    w.set(x.exc_impulse_fine, exciter.impulse_fine);
    w.set(x.exc_impulse_reso, exciter.impulse_resonance);
    w.set(x.exc_impulse_filter, exciter.impulse_filter);
    w.set(x.exc_impulse_decay, exciter.impulse_decay);
    w.set(x.exc_noise_dur, exciter.noise_duration);
    w.set(x.exc_noise_color, exciter.noise_color);
    w.set(x.exc_osc_freq, exciter.osc_freq);
    w.set(x.exc_osc_fine, exciter.osc_fine);
    w.set(x.exc_osc_wave, exciter.osc_waveform);
    w.set(x.exc_osc_decay, exciter.osc_decay);
    w.set(x.exc_retrig_rate, exciter.retrig_rate);
    w.set(x.exc_velocity, exciter.velocity_sensitivity);
    w.set(x.exc_pitch_track, exciter.pitch_tracking);
    w.set(x.exc_attack, exciter.attack);
    w.set(x.exc_spread, exciter.spread);

    const params::ModulationParams& m = params.modulation;
    w.set(m.mod_rate, modulation.rate);
    w.set(m.mod_depth, modulation.depth);
    w.set(m.mod_shape, modulation.shape);
    w.set(m.mod_target, modulation.target);
    w.set(m.mod_sync, modulation.sync);
    w.set(m.mod_division, modulation.division);

    // Every node, active or not, so no node keeps values from before the apply.
    for (size_t k = 0; k < nodes.size(); ++k) {
        const params::NodeParams& p = params.nodes[k];
        const NodePreset& n = nodes[k];
        w.set(p.delay_ms, n.delay_ms);
        w.set(p.delay_sync, n.delay_sync);
        w.set(p.delay_division, n.delay_division);
        w.set(p.filter_type, n.filter_type);
        w.set(p.filter_freq, n.filter_freq);
        w.set(p.filter_reso, n.filter_resonance);
        w.set(p.drive_type, n.drive_type);
        w.set(p.drive, n.drive_amount);
        w.set(p.gain, n.gain);
        w.set(p.invert, n.invert);
        w.set(p.mute, n.mute);
    }
}

Preset UserPreset::to_preset() const {
    Preset preset;
    preset.name = {};
    preset.description = {};
    preset.category = PresetCategory::User;
    preset.mix = mix;
    preset.output_gain = output_gain;
    preset.global_feedback = global_feedback;
    preset.damping = damping;
    preset.stereo_spread = stereo_spread;
    preset.node_count = node_count;
    preset.freeze_mode = freeze_mode;
    preset.node_links = node_links;
    preset.exciter = exciter;
    preset.modulation = modulation;
    preset.nodes = nodes;
    return preset;
}

void UserPreset::apply(fw::ParamSetter& setter, const params::QuorvinParams& params) const {
    to_preset().apply(setter, params);
}

UserPreset UserPreset::from_params(const params::QuorvinParams& params, std::string_view name,
                                   std::string_view description) {
    UserPreset preset;
    preset.name = std::string(name);
    preset.description = std::string(description);
    preset.mix = params.mix.value();
    preset.output_gain = params.output.value();
    preset.global_feedback = params.global_fb.value();
    preset.damping = params.damping.value();
    preset.stereo_spread = params.stereo_spread.value();
    // The stored integers as they are: a host state may have put them out of range.
    preset.node_count = params.node_count.value();
    preset.freeze_mode = variant<params::FreezeModeParam>(params.freeze_mode);
    preset.node_links = params.node_links.value();

    const params::ExciterParams& x = params.exciter;
    ExciterPreset& e = preset.exciter;
    e.source = variant<params::ExciterSourceParam>(x.exc_source);
    e.level = x.exc_level.value();
    e.trigger_mode = variant<params::TriggerModeParam>(x.exc_trigger_mode);
    e.impulse_freq = x.exc_impulse_freq.value();
    e.impulse_fine = x.exc_impulse_fine.value();
    e.impulse_resonance = x.exc_impulse_reso.value();
    e.impulse_filter = variant<params::ImpulseFilterParam>(x.exc_impulse_filter);
    e.impulse_decay = x.exc_impulse_decay.value();
    e.noise_duration = x.exc_noise_dur.value();
    e.noise_color = variant<params::NoiseColorParam>(x.exc_noise_color);
    e.osc_freq = x.exc_osc_freq.value();
    e.osc_fine = x.exc_osc_fine.value();
    e.osc_waveform = variant<params::OscWaveformParam>(x.exc_osc_wave);
    e.osc_decay = x.exc_osc_decay.value();
    e.retrig_rate = x.exc_retrig_rate.value();
    e.velocity_sensitivity = x.exc_velocity.value();
    e.pitch_tracking = x.exc_pitch_track.value();
    e.attack = x.exc_attack.value();
    e.spread = x.exc_spread.value();

    const params::ModulationParams& m = params.modulation;
    ModulationPreset& mod = preset.modulation;
    mod.rate = m.mod_rate.value();
    mod.depth = m.mod_depth.value();
    mod.shape = variant<params::LfoShapeParam>(m.mod_shape);
    mod.target = variant<params::ModulationTargetParam>(m.mod_target);
    mod.sync = m.mod_sync.value();
    mod.division = variant<params::NoteDivision>(m.mod_division);

    for (size_t k = 0; k < preset.nodes.size(); ++k)
        capture_node(params.nodes[k], preset.nodes[k]);
    return preset;
}

std::optional<std::string_view> find_matching_preset(const params::QuorvinParams& params) {
    const float mix = params.mix.value();
    const float output = params.output.value();
    const float feedback = params.global_fb.value();
    const float damping = params.damping.value();
    const float delay_1 = params.nodes[0].delay_ms.value();
    const int32_t node_count = params.node_count.value();
    const auto source = variant<params::ExciterSourceParam>(params.exciter.exc_source);

    // A NaN difference compares false and so never matches.
    const auto close = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    for (const Preset& row : FACTORY_PRESETS) {
        if (close(mix, row.mix) && close(output, row.output_gain) &&
            close(feedback, row.global_feedback) && close(damping, row.damping) &&
            node_count == row.node_count && source == row.exciter.source &&
            close(delay_1, row.nodes[0].delay_ms))
            return row.name;
    }
    return std::nullopt;
}

} // namespace quorvin::presets
