#include "editor/node_links.h"

#include "editor/memory_slots.h"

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

void clear_node_link_state(fw::gui::Memory& memory) {
    NodeLinkState state = slots::node_link_state.get_or(memory, NodeLinkState{});
    state.linked.fill(false);
    state.connection_count = 0;
    state.initialised = false;
    slots::node_link_state.set(memory, state);
    slots::links_reset_pending.set(memory, true);
}

} // namespace quorvin::editor
