/*
 * Constructs the exciter's parameters, mostly from the shared builders in param_builders, and
 * lists them for the framework. The constructor fixes each parameter's shown name, default, range
 * and text conversions; param_map then pairs each member with the identifier string the parameter
 * is addressed by. That identifier, not the shown name, is what tells parameters apart, since two
 * members both show "Fine".
 */
#include "exciter_params.h"

#include "formats.h"
#include "param_builders.h"

namespace quorvin::params {

using namespace detail;

namespace {

// A 0.1 to 100 range on the 0.25 skew gives low rates more of the control's travel; values read
// back as "4.0 Hz" through format_retrig_rate.
fw::FloatParam retrig_rate_param() {
    // No parser and no unit: typed text must be a bare number ("4", not "4 Hz").
    return fw::FloatParam({
        .name = "Retrig Rate",
        .default_value = 4.0f,
        .range = fw::FloatRange::skewed(0.1f, 100.0f, quartic_skew()),
        .unit = "",
        .smoothing = fw::Smoothing::none(),
        .value_to_text = format_retrig_rate,
        .text_to_value = {},
    });
}

} // namespace

// Percentage maxima differ: exc_impulse_reso stops at 0.99, shown as 99, while the other
// percentages reach 1.0, and exc_spread defaults to that maximum. exc_impulse_fine and
// exc_osc_fine share the name "Fine" and differ only by identifier.
ExciterParams::ExciterParams()
    : exc_source(make_enum_param("Source", ExciterSourceParam::Off)),
      exc_level(percentage_param("Level", 0.5f, 1.0f, fw::Smoothing::none())),
      exc_trigger_mode(make_enum_param("Trigger", TriggerModeParam::Trigger)),
      exc_impulse_freq(
          frequency_param("Imp Freq", 1000.0f, 100.0f, 10000.0f, fw::Smoothing::none())),
      exc_impulse_fine(cents_param("Fine")),
      exc_impulse_reso(percentage_param("Imp Reso", 0.5f, 0.99f, fw::Smoothing::none())),
      exc_impulse_filter(make_enum_param("Filter", ImpulseFilterParam::Bandpass)),
      exc_impulse_decay(time_param("Imp Decay", 500.0f, 10.0f, 2000.0f)),
      exc_noise_dur(time_param("Noise Dur", 50.0f, 1.0f, 500.0f)),
      exc_noise_color(make_enum_param("Color", NoiseColorParam::White)),
      exc_osc_freq(frequency_param("Osc Freq", 440.0f, 20.0f, 20000.0f, fw::Smoothing::none())),
      exc_osc_fine(cents_param("Fine")),
      exc_osc_wave(make_enum_param("Waveform", OscWaveformParam::Sine)),
      exc_osc_decay(time_param("Osc Decay", 500.0f, 10.0f, 5000.0f)),
      exc_retrig_rate(retrig_rate_param()),
      exc_velocity(percentage_param("Velocity", 0.0f, 1.0f, fw::Smoothing::none())),
      exc_pitch_track("Pitch Track", false), exc_attack(time_param("Attack", 0.0f, 0.0f, 500.0f)),
      exc_spread(percentage_param("Spread", 1.0f, 1.0f, fw::Smoothing::none())) {}

// Each entry stores a member's address, so the map stays usable only while this object lives at
// the same address.
fw::ParamMap ExciterParams::param_map() {
    return {
        {"exc_source", &exc_source, ""},
        {"exc_level", &exc_level, ""},
        {"exc_trigger_mode", &exc_trigger_mode, ""},
        {"exc_impulse_freq", &exc_impulse_freq, ""},
        {"exc_impulse_fine", &exc_impulse_fine, ""},
        {"exc_impulse_reso", &exc_impulse_reso, ""},
        {"exc_impulse_filter", &exc_impulse_filter, ""},
        {"exc_impulse_decay", &exc_impulse_decay, ""},
        {"exc_noise_dur", &exc_noise_dur, ""},
        {"exc_noise_color", &exc_noise_color, ""},
        {"exc_osc_freq", &exc_osc_freq, ""},
        {"exc_osc_fine", &exc_osc_fine, ""},
        {"exc_osc_wave", &exc_osc_wave, ""},
        {"exc_osc_decay", &exc_osc_decay, ""},
        {"exc_retrig_rate", &exc_retrig_rate, ""},
        {"exc_velocity", &exc_velocity, ""},
        {"exc_pitch_track", &exc_pitch_track, ""},
        {"exc_attack", &exc_attack, ""},
        {"exc_spread", &exc_spread, ""},
    };
}

} // namespace quorvin::params
