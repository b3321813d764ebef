/*
 * Builds the plug-in's parameter set at its defaults and flattens it into one host-ordered map.
 * The constructor gives each global its name, default, range and smoothing, and numbers the node
 * groups from 1 at compile time. param_map then lists the globals first, then each node group's
 * entries with its number appended, then the exciter and modulation entries under their group
 * names.
 */
#include "quorvin_params.h"

#include "param_builders.h"

#include <utility>

namespace quorvin::params {

using namespace detail;

namespace {

template <std::size_t... Index>
std::array<NodeParams, sizeof...(Index)> make_nodes(std::index_sequence<Index...>) {
    // Each index 0..N-1 becomes NodeParams(index + 1), so with N = 8 the groups are numbered 1 to
    // 8.
    return {NodeParams(static_cast<int>(Index) + 1)...};
}

} // namespace

QuorvinParams::QuorvinParams()
    : mix(percentage_param("Mix", 0.5f, 1.0f, fw::Smoothing::exponential(50.0f))),
      output(decibel_param("Output", 3.0f, fw::Smoothing::exponential(50.0f))),
      global_fb(percentage_param("Feedback", 0.8f, 1.2f, fw::Smoothing::exponential(50.0f))),
      damping(percentage_param("Damping", 0.0f, 1.0f, fw::Smoothing::exponential(20.0f))),
      stereo_spread(percentage_param("Spread", 0.0f, 1.0f, fw::Smoothing::exponential(30.0f))),
      node_count({.name = "Nodes", .default_value = 4, .min = 2, .max = 8, .hidden = false}),
      freeze_mode(make_enum_param("Freeze", FreezeModeParam::Off)),
      node_links({.name = "Node Links",
                  .default_value = 1,
                  .min = 0,
                  .max = 268435455, // 2^28 - 1: one bit per pair of the eight nodes
                  .hidden = true}),
      nodes(make_nodes(std::make_index_sequence<node_param_groups>())) {}

fw::ParamMap QuorvinParams::param_map() {
    fw::ParamMap map = {
        {"mix", &mix, ""},
        {"output", &output, ""},
        {"global_fb", &global_fb, ""},
        {"damping", &damping, ""},
        {"stereo_spread", &stereo_spread, ""},
        {"node_count", &node_count, ""},
        {"freeze_mode", &freeze_mode, ""},
        {"node_links", &node_links, ""},
    };
    // Reserves room for all param_count (121) entries, so the later push_backs do not reallocate.
    map.reserve(param_count);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        // Each node entry is renamed with its node number: entry "delay_ms" of nodes[2] becomes
        // "delay_ms_3" in group "Node 3".
        for (auto& entry : nodes[i].param_map())
            map.push_back({entry.id + "_" + number, entry.param, "Node " + number});
    }
    // Exciter and modulation ids keep their names unchanged; only the group is set.
    for (auto& entry : exciter.param_map())
        map.push_back({std::move(entry.id), entry.param, "Exciter"});
    for (auto& entry : modulation.param_map())
        map.push_back({std::move(entry.id), entry.param, "Modulation"});
    return map;
}

} // namespace quorvin::params
