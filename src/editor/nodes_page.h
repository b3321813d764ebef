#pragma once

// The Nodes page: the node graph, the node count stepper and the controls of
// the selected node.

#include "editor/frame.h"

#include <cstdint>

namespace quorvin::params {
struct NodeParams;
}

namespace quorvin::editor {

/// The page body, with the link bookkeeping around the graph.
void draw_node_controls(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                        viz::VisualizationData& viz, const Theme& theme);

/// "-", "{n} nodes", "+", centred for 80 px.
void draw_node_count_stepper(Ui& ui, uint32_t n, fw::ParamSetter& setter,
                             const params::QuorvinParams& params, const Theme& theme);

/// The delay, filter and drive columns of one node.
void draw_node_row(Ui& ui, fw::ParamSetter& setter, const params::NodeParams& node,
                   const Theme& theme);

/// The node count as the page uses it: 2..8, where a negative count (only a
/// damaged state holds one) reads as 8.
uint32_t page_node_count(int32_t node_count);

} // namespace quorvin::editor
