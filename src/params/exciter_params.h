#pragma once

// The exciter's nineteen parameters (group "Exciter"). None of them is smoothed.

#include "enum_param.h"
#include "enums.h"

#include <params/param_map.h>

namespace quorvin::params {

struct ExciterParams {
    ExciterParams();

    fw::EnumParam exc_source; // ExciterSourceParam
    fw::FloatParam exc_level;
    fw::EnumParam exc_trigger_mode; // TriggerModeParam
    fw::FloatParam exc_impulse_freq;
    fw::FloatParam exc_impulse_fine;
    fw::FloatParam exc_impulse_reso;
    fw::EnumParam exc_impulse_filter; // ImpulseFilterParam
    fw::FloatParam exc_impulse_decay;
    fw::FloatParam exc_noise_dur;
    fw::EnumParam exc_noise_color; // NoiseColorParam
    fw::FloatParam exc_osc_freq;
    fw::FloatParam exc_osc_fine;
    fw::EnumParam exc_osc_wave; // OscWaveformParam
    fw::FloatParam exc_osc_decay;
    fw::FloatParam exc_retrig_rate;
    fw::FloatParam exc_velocity;
    fw::BoolParam exc_pitch_track;
    fw::FloatParam exc_attack;
    fw::FloatParam exc_spread;

    // The nineteen entries with empty groups.
    fw::ParamMap param_map();
};

} // namespace quorvin::params
