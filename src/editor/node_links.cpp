#include "editor/node_links.h"

#include "editor/memory_slots.h"
#include "framework/gui/param_write.h"
#include "params/quorvin_params.h"

#include <algorithm>

namespace quorvin::editor {

std::pair<uint32_t, uint32_t> link_pair(uint32_t bit) {
    for (uint32_t a = 0; a + 1 < link_node_count; ++a) {
        const uint32_t first = link_bit(a, a + 1);
        const uint32_t last = link_bit(a, link_node_count - 1);
        if (bit >= first && bit <= last) return {a, a + 1 + (bit - first)};
    }
    return {0, 1};
}

void NodeLinkState::add_connection(uint32_t a, uint32_t b) {
    if (has_connection(a, b) || connection_count >= max_connections) return;
    connections[connection_count++] = {a, b};
}

void NodeLinkState::remove_connection(uint32_t a, uint32_t b) {
    const auto begin = connections.begin();
    const auto end = begin + connection_count;
    const auto found = std::find_if(begin, end, [&](const auto& p) {
        return (p.first == a && p.second == b) || (p.first == b && p.second == a);
    });
    if (found == end) return;
    std::move(found + 1, end, found);
    --connection_count;
}

bool NodeLinkState::has_connection(uint32_t a, uint32_t b) const {
    for (uint32_t i = 0; i < connection_count; ++i) {
        const auto [x, y] = connections[i];
        if ((x == a && y == b) || (x == b && y == a)) return true;
    }
    return false;
}

void NodeLinkState::update_linked_flags() {
    linked.fill(false);
    for (uint32_t i = 0; i < connection_count; ++i) {
        linked[connections[i].first] = true;
        linked[connections[i].second] = true;
    }
}

uint32_t NodeLinkState::mask() const {
    uint32_t m = 0;
    for (uint32_t i = 0; i < connection_count; ++i) {
        const auto [x, y] = connections[i];
        m |= 1u << link_bit(std::min(x, y), std::max(x, y));
    }
    return m;
}

void NodeLinkState::set_pairs_from_mask(uint32_t m) {
    connection_count = 0;
    for (uint32_t bit = 0; bit < max_connections; ++bit)
        if (m & (1u << bit)) {
            const auto [a, b] = link_pair(bit);
            add_connection(a, b);
        }
    update_linked_flags();
}

LinkedNodes linked_node_indices(const std::array<bool, link_node_count>& linked, uint32_t n) {
    LinkedNodes out;
    for (uint32_t k = 0; k < std::min(n, link_node_count); ++k)
        if (linked[k]) out.index[out.count++] = k;
    return out;
}

void NodeEditTracker::set_normalized(const fw::Param& param, double normalized) {
    inner_.set_normalized(param, normalized);
    for (uint32_t k = 0; k < link_node_count; ++k) {
        const params::NodeParams& node = params_.nodes[k];
        const bool delay = &param == &node.delay_ms;
        if (!delay && &param != &node.filter_freq) continue;
        NodeEdits* edits = memory_.find_mut<NodeEdits>(slots::node_edits.id);
        if (edits == nullptr) {
            slots::node_edits.set(memory_, NodeEdits{});
            edits = memory_.find_mut<NodeEdits>(slots::node_edits.id);
        }
        (delay ? edits->delay : edits->cutoff)[k] = NodeEdits::wait_frames;
        return;
    }
}

namespace {

uint32_t links_value(const params::QuorvinParams& params) {
    return static_cast<uint32_t>(params.node_links.value());
}

void forget_edits(fw::gui::Memory& memory) {
    if (NodeEdits* edits = memory.find_mut<NodeEdits>(slots::node_edits.id)) *edits = NodeEdits{};
}

void refresh(NodeLinkState& state, const params::QuorvinParams& params, uint32_t k) {
    state.last_delay_ms[k] = params.nodes[k].delay_ms.value();
    state.last_filter_freq[k] = params.nodes[k].filter_freq.value();
}

void rebuild(NodeLinkState& state, fw::gui::Memory& memory, const params::QuorvinParams& params) {
    for (uint32_t k = 0; k < link_node_count; ++k)
        refresh(state, params, k);
    state.links_mask = links_value(params) & all_links_mask;
    state.set_pairs_from_mask(state.links_mask);
    state.initialised = true;
    // What was edited before now is part of the snapshots just taken.
    forget_edits(memory);
}

std::array<bool, link_node_count> pending(const std::array<uint8_t, link_node_count>& waits) {
    std::array<bool, link_node_count> edited{};
    for (uint32_t k = 0; k < link_node_count; ++k)
        edited[k] = waits[k] > 0;
    return edited;
}

// An edit is used up once its node's value has moved (or the page set the
// node itself); one that has not landed yet waits one frame less.
void age(std::array<uint8_t, link_node_count>& waits,
         const std::array<uint8_t, link_node_count>& before,
         const std::array<bool, link_node_count>& moved) {
    for (uint32_t k = 0; k < link_node_count; ++k)
        waits[k] = moved[k] || before[k] == 0 ? 0 : uint8_t(before[k] - 1);
}

} // namespace

NodeLinkState begin_node_links(fw::gui::Memory& memory, const params::QuorvinParams& params) {
    NodeLinkState state = slots::node_link_state.get_or(memory, NodeLinkState{});
    // A mask that is not the one last read or written came from outside the
    // editor (a host state load): read it, do not write the old pairs over it.
    if (!state.initialised || (links_value(params) & all_links_mask) != state.links_mask)
        rebuild(state, memory, params);
    state.update_linked_flags();
    return state;
}

void end_node_links(fw::gui::Memory& memory, NodeLinkState& state,
                    const params::QuorvinParams& params, fw::ParamSetter& setter, uint32_t n) {
    n = std::min(n, link_node_count);
    const LinkedNodes s = linked_node_indices(state.linked, n);
    const NodeEdits edits = slots::node_edits.get_or(memory, NodeEdits{});
    std::array<float, link_node_count> delays{};
    std::array<float, link_node_count> cutoffs{};
    std::array<bool, link_node_count> delay_moved{};
    std::array<bool, link_node_count> cutoff_moved{};
    for (uint32_t k = 0; k < link_node_count; ++k) {
        delays[k] = params.nodes[k].delay_ms.value();
        cutoffs[k] = params.nodes[k].filter_freq.value();
        delay_moved[k] = delays[k] != state.last_delay_ms[k];
        cutoff_moved[k] = cutoffs[k] != state.last_filter_freq[k];
    }
    if (s.count >= 2) {
        propagate_linked(s, state.last_delay_ms, delays, pending(edits.delay), linked_delay_range,
                         [&](uint32_t k, float v) {
                             delay_moved[k] = true;
                             fw::gui::set_float(setter, params.nodes[k].delay_ms, v);
                             return params.nodes[k].delay_ms.value();
                         });
        propagate_linked(s, state.last_filter_freq, cutoffs, pending(edits.cutoff),
                         linked_cutoff_range, [&](uint32_t k, float v) {
                             cutoff_moved[k] = true;
                             fw::gui::set_float(setter, params.nodes[k].filter_freq, v);
                             return params.nodes[k].filter_freq.value();
                         });
        for (uint32_t g = 0; g < n; ++g)
            if (!state.linked[g]) refresh(state, params, g);
    } else {
        for (uint32_t g = 0; g < n; ++g)
            refresh(state, params, g);
    }
    // The propagated sets went through the editor's setter too: they are no edits.
    if (NodeEdits* live = memory.find_mut<NodeEdits>(slots::node_edits.id)) {
        age(live->delay, edits.delay, delay_moved);
        age(live->cutoff, edits.cutoff, cutoff_moved);
    }
    state.update_linked_flags();

    if (slots::links_reset_pending.get_or(memory, slots::links_reset_pending_default)) {
        // The frame after a reset reads values that may not all have landed:
        // drop it, and build the record afresh next time.
        slots::links_reset_pending.set(memory, false);
        return;
    }
    const uint32_t mask = state.mask();
    if (mask != links_value(params)) {
        fw::gui::set_int(setter, params.node_links, static_cast<int32_t>(mask));
        // What the parameter holds now: a set applied later reads as unchanged
        // until it lands.
        state.links_mask = links_value(params) & all_links_mask;
    } else {
        state.links_mask = mask;
    }
    slots::node_link_state.set(memory, state);
}

void clear_node_link_state(fw::gui::Memory& memory) {
    NodeLinkState state = slots::node_link_state.get_or(memory, NodeLinkState{});
    state.linked.fill(false);
    state.connection_count = 0;
    state.initialised = false;
    slots::node_link_state.set(memory, state);
    slots::links_reset_pending.set(memory, true);
}

} // namespace quorvin::editor
