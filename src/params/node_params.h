#pragma once

// The eleven parameters of one network node. The plug-in holds eight of these; the parameter
// map gives node k's identifiers the suffix "_k" and the group "Node k".

#include "enum_param.h"
#include "enums.h"

#include <params/param_map.h>

namespace quorvin::params {

struct NodeParams {
    // node_number is 1..8; node k's delay defaults to 100 + 50 x (k - 1) ms.
    explicit NodeParams(int node_number);

    fw::FloatParam delay_ms;
    fw::BoolParam delay_sync;
    fw::EnumParam delay_division; // NoteDivision
    fw::EnumParam filter_type;    // FilterModeParam
    fw::FloatParam filter_freq;
    fw::FloatParam filter_reso;
    fw::FloatParam drive;
    fw::EnumParam drive_type; // DriveTypeParam
    fw::FloatParam gain;
    fw::BoolParam invert;
    fw::BoolParam mute;

    // The eleven entries with bare identifiers ("delay_ms") and empty groups.
    fw::ParamMap param_map();
};

} // namespace quorvin::params
