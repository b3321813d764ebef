#pragma once

// The plug-in's one parameter object: eight globals, eight node groups, the exciter and the
// LFO, 121 parameters in all. Build it once per plug-in instance (it is neither copyable nor
// movable: the values are atomic cells shared with the host wrapper and the editor) and share
// it, e.g. through std::make_shared<QuorvinParams>().

#include "enum_param.h"
#include "enums.h"
#include "exciter_params.h"
#include "modulation_params.h"
#include "node_params.h"

#include <params/param_map.h>

#include <array>
#include <map>
#include <string>

namespace quorvin::params {

inline constexpr int node_param_groups = 8;
inline constexpr int param_count = 121;

struct QuorvinParams {
    // Every parameter at its default.
    QuorvinParams();

    QuorvinParams(const QuorvinParams&) = delete;
    QuorvinParams& operator=(const QuorvinParams&) = delete;

    fw::FloatParam mix;
    fw::FloatParam output;
    fw::FloatParam global_fb;
    fw::FloatParam damping;
    fw::FloatParam stereo_spread;
    fw::IntParam node_count;   // 2..8; a host state may hold any value, so readers clamp
    fw::EnumParam freeze_mode; // FreezeModeParam
    // Mask of linked node pairs, 28 bits. Hidden from the host; only the editor and the presets
    // use it, and it survives the normalised round trip exactly.
    fw::IntParam node_links;

    std::array<NodeParams, node_param_groups> nodes;
    ExciterParams exciter;
    ModulationParams modulation;

    // All 121 entries in host order with their final identifiers ("delay_ms_3") and groups
    // ("Node 3", "Exciter", "Modulation"; empty for the globals). Built fresh on each call.
    fw::ParamMap param_map();

    // Extra persisted fields beside the parameters: the plug-in keeps none, so saving gives an
    // empty map and restoring ignores every entry.
    std::map<std::string, std::string> serialize_fields() const { return {}; }
    void deserialize_fields(const std::map<std::string, std::string>&) {}
};

} // namespace quorvin::params
