#pragma once

// The LFO's six parameters (group "Modulation").

#include "enum_param.h"
#include "enums.h"

#include <params/param_map.h>

namespace quorvin::params {

struct ModulationParams {
    ModulationParams();

    fw::FloatParam mod_rate;
    fw::FloatParam mod_depth;
    fw::EnumParam mod_shape;  // LfoShapeParam
    fw::EnumParam mod_target; // ModulationTargetParam
    fw::BoolParam mod_sync;
    fw::EnumParam mod_division; // NoteDivision

    // The six entries with empty groups.
    fw::ParamMap param_map();
};

} // namespace quorvin::params
