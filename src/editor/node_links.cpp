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
        (delay ? edits->delay : edits->cutoff).wait[k] = NodeEdits::wait_frames;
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

// Which value of a node: its delay or its cutoff.
using NodeValue = const fw::FloatParam params::NodeParams::*;

// One value of every node as the page sees it this frame, against the record.
struct ValueFrame {
    std::array<float, link_node_count> now{};
    std::array<bool, link_node_count> edited{};   // the value is the editor's edit
    std::array<bool, link_node_count> moved{};    // changed since the page last looked
    std::array<bool, link_node_count> followed{}; // set this frame to follow a partner
};

ValueFrame look(NodeValue value, const params::QuorvinParams& params,
                const std::array<float, link_node_count>& last, const NodeValueEdits& edits) {
    ValueFrame f;
    for (uint32_t k = 0; k < link_node_count; ++k) {
        f.now[k] = (params.nodes[k].*value).value();
        f.edited[k] = edits.edited(k, f.now[k]);
        f.moved[k] = f.now[k] != edits.seen(k, last[k]);
    }
    return f;
}

void propagate(const LinkedNodes& s, NodeValue value, const params::QuorvinParams& params,
               fw::ParamSetter& setter, std::array<float, link_node_count>& last, ValueFrame& f,
               LinkedRange range) {
    propagate_linked(s, last, f.now, f.edited, range, [&](uint32_t k, float v) {
        f.followed[k] = true;
        const fw::FloatParam& param = params.nodes[k].*value;
        fw::gui::set_float(setter, param, v);
        return param.value();
    });
}

// An edit is used up once its node's value has moved (or the page set the
// node itself); one that has not landed yet waits one frame less. An edit
// whose value left the snapshot without moving the partners is held.
void settle(NodeValueEdits& live, const NodeValueEdits& before, const ValueFrame& f,
            const std::array<float, link_node_count>& last) {
    for (uint32_t k = 0; k < link_node_count; ++k) {
        const bool used = f.moved[k] || f.followed[k];
        live.wait[k] = used || before.wait[k] == 0 ? 0 : uint8_t(before.wait[k] - 1);
        const bool small = f.edited[k] && !f.followed[k] && last[k] != f.now[k];
        live.held[k] = small ? std::optional<float>(f.now[k]) : std::nullopt;
    }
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
    using params::NodeParams;
    ValueFrame delays = look(&NodeParams::delay_ms, params, state.last_delay_ms, edits.delay);
    ValueFrame cutoffs =
        look(&NodeParams::filter_freq, params, state.last_filter_freq, edits.cutoff);
    if (s.count >= 2) {
        propagate(s, &NodeParams::delay_ms, params, setter, state.last_delay_ms, delays,
                  linked_delay_range);
        propagate(s, &NodeParams::filter_freq, params, setter, state.last_filter_freq, cutoffs,
                  linked_cutoff_range);
        for (uint32_t g = 0; g < n; ++g)
            if (!state.linked[g]) refresh(state, params, g);
    } else {
        for (uint32_t g = 0; g < n; ++g)
            refresh(state, params, g);
    }
    // The propagated sets went through the editor's setter too: they are no edits.
    if (NodeEdits* live = memory.find_mut<NodeEdits>(slots::node_edits.id)) {
        settle(live->delay, edits.delay, delays, state.last_delay_ms);
        settle(live->cutoff, edits.cutoff, cutoffs, state.last_filter_freq);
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
