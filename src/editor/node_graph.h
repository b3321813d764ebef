#pragma once

// The animated picture of the eight nodes at the top of the Nodes page, and
// the editor's place to select, activate, mute and link nodes.

#include "editor/frame.h"

#include <cstdint>

namespace quorvin::editor {

struct NodeLinkState;

inline constexpr float node_graph_size = 190.0f;

/// The graph in an `size` x `size` square, centred in the available width.
/// `n` is the node count (2..8), `state` the page's link record and
/// `selected` its selected node, both changed in place; writes `mute_k` and
/// `node_count` through the setter.
void draw_node_graph(Ui& ui, float size, const params::QuorvinParams& params, uint32_t n,
                     const viz::VisualizationData& viz, NodeLinkState& state, uint32_t& selected,
                     fw::ParamSetter& setter);

/// A published level as the graph sizes with it: 0 to 1, and 0 when not a number.
float graph_level(float level);

} // namespace quorvin::editor
