#include "presets/preset.h"
#include "presets/preset_match.h"

#include "presets/factory_presets.h"

#include <params/param.h>
#include <params/quorvin_params.h>
#include <process/param_setter.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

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

    // The value the parameter reports for `plain`, so the set lands on it exactly where the
    // range holds it (the bare normalisation may come back a 32-bit step beside it).
    void set(const fw::FloatParam& param, float plain) {
        setter_.set_normalized(param, param.plain_to_normalized(plain));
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

// Every parameter paired with its record field, in host order. Both directions walk this one
// list, so a parameter cannot be written by an apply and missed by a capture.
template <class Record, class Visit>
void for_each_value(const params::QuorvinParams& params, Record& record, Visit&& visit) {
    visit(params.mix, record.mix);
    visit(params.output, record.output_gain);
    visit(params.global_fb, record.global_feedback);
    visit(params.damping, record.damping);
    visit(params.stereo_spread, record.stereo_spread);
    visit(params.node_count, record.node_count);
    visit(params.freeze_mode, record.freeze_mode);
    visit(params.node_links, record.node_links);

    const params::ExciterParams& x = params.exciter;
    auto& e = record.exciter;
    visit(x.exc_source, e.source);
    visit(x.exc_level, e.level);
    visit(x.exc_trigger_mode, e.trigger_mode);
    visit(x.exc_impulse_freq, e.impulse_freq);
    visit(x.exc_impulse_fine, e.impulse_fine);
    visit(x.exc_impulse_reso, e.impulse_resonance);
    visit(x.exc_impulse_filter, e.impulse_filter);
    visit(x.exc_impulse_decay, e.impulse_decay);
    visit(x.exc_noise_dur, e.noise_duration);
    visit(x.exc_noise_color, e.noise_color);
    visit(x.exc_osc_freq, e.osc_freq);
    visit(x.exc_osc_fine, e.osc_fine);
    visit(x.exc_osc_wave, e.osc_waveform);
    visit(x.exc_osc_decay, e.osc_decay);
    visit(x.exc_retrig_rate, e.retrig_rate);
    visit(x.exc_velocity, e.velocity_sensitivity);
    visit(x.exc_pitch_track, e.pitch_tracking);
    visit(x.exc_attack, e.attack);
    visit(x.exc_spread, e.spread);

    const params::ModulationParams& m = params.modulation;
    auto& mod = record.modulation;
    visit(m.mod_rate, mod.rate);
    visit(m.mod_depth, mod.depth);
    visit(m.mod_shape, mod.shape);
    visit(m.mod_target, mod.target);
    visit(m.mod_sync, mod.sync);
    visit(m.mod_division, mod.division);

    // Every node, active or not, so no node keeps values from before an apply.
    for (size_t k = 0; k < record.nodes.size(); ++k) {
        const params::NodeParams& p = params.nodes[k];
        auto& n = record.nodes[k];
        visit(p.delay_ms, n.delay_ms);
        visit(p.delay_sync, n.delay_sync);
        visit(p.delay_division, n.delay_division);
        visit(p.filter_type, n.filter_type);
        visit(p.filter_freq, n.filter_freq);
        visit(p.filter_reso, n.filter_resonance);
        visit(p.drive_type, n.drive_type);
        visit(p.drive, n.drive_amount);
        visit(p.gain, n.gain);
        visit(p.invert, n.invert);
        visit(p.mute, n.mute);
    }
}

} // namespace

void PresetValues::apply(fw::ParamSetter& setter, const params::QuorvinParams& params) const {
    Writer w(setter);
    for_each_value(params, *this,
                   [&w](const auto& param, const auto& value) { w.set(param, value); });
}

Preset UserPreset::to_preset() const {
    Preset preset;
    static_cast<PresetValues&>(preset) = *this;
    return preset;
}

UserPreset UserPreset::from_params(const params::QuorvinParams& params, std::string_view name,
                                   std::string_view description) {
    UserPreset preset;
    preset.name = std::string(name);
    preset.description = std::string(description);
    // The stored values as they are: a host state may have put the integers out of range.
    for_each_value(params, preset, [](const auto& param, auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        if constexpr (ParamEnum<Field>)
            field = variant<Field>(param);
        else
            field = param.value();
    });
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
