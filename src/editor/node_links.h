#pragma once

// Linked nodes: pairs of nodes whose delay times and cutoffs move together by
// the same ratio. The pairs are kept in the hidden `node_links` parameter, one
// bit per unordered pair; the editor keeps its working copy in a record of
// its own in the GUI context's memory.

#include "editor/frame.h"
#include "framework/gui/style.h"
#include "framework/process/param_setter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace fw::gui {
class Memory;
}
namespace fw {
class Param;
}

namespace quorvin::params {
struct QuorvinParams;
}

namespace quorvin::editor {

inline constexpr uint32_t link_node_count = 8;
/// Every unordered pair of eight nodes.
inline constexpr uint32_t max_connections = link_node_count * (link_node_count - 1) / 2;
/// The bits of `node_links` that name pairs; the rest are ignored.
inline constexpr uint32_t all_links_mask = (1u << max_connections) - 1u;

/// The mask bit of the pair (a, b), a < b, counted in lexicographic order
/// (0,1), (0,2), ..., (6,7).
constexpr uint32_t link_bit(uint32_t a, uint32_t b) {
    return (b - a - 1) + a * (15 - a) / 2;
}

/// The pair of mask bit `bit` (0..27), smaller index first.
std::pair<uint32_t, uint32_t> link_pair(uint32_t bit);

/// A node's hit box in the graph; edges count as inside.
struct NodeRect {
    fw::gui::Vec2 min;
    fw::gui::Vec2 max;
    bool contains(fw::gui::Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

/// The editor's working copy of the links, with the last seen delay and
/// cutoff of every node, from which linked edits take their ratio.
struct NodeLinkState {
    std::optional<uint32_t> drag_source;                             // a link drag under way
    std::array<std::optional<NodeRect>, link_node_count> node_rects; // as last drawn
    std::array<bool, link_node_count> linked{};
    std::array<float, link_node_count> last_delay_ms{};
    std::array<float, link_node_count> last_filter_freq{};
    std::array<std::pair<uint32_t, uint32_t>, max_connections> connections{};
    uint32_t connection_count = 0;
    bool initialised = false;
    /// The `node_links` value these pairs were last read from or written to,
    /// so that a value set from elsewhere (a host state load) is noticed.
    uint32_t links_mask = 0;

    /// Appends (a, b) unless it is stored in either order or all pairs are.
    void add_connection(uint32_t a, uint32_t b);
    /// Removes the first pair equal to (a, b) or (b, a); later pairs move down.
    void remove_connection(uint32_t a, uint32_t b);
    bool has_connection(uint32_t a, uint32_t b) const;
    /// Marks every node that occurs in a stored pair, and only those.
    void update_linked_flags();
    /// The stored pairs as a `node_links` mask.
    uint32_t mask() const;
    /// Replaces the pairs by those of `mask` (bits above 27 ignored).
    void set_pairs_from_mask(uint32_t mask);
};

/// The linked nodes among the first `n`, ascending.
struct LinkedNodes {
    std::array<uint32_t, link_node_count> index{};
    uint32_t count = 0;
};
LinkedNodes linked_node_indices(const std::array<bool, link_node_count>& linked, uint32_t n);

/// The editor's own edits of one value (delay or cutoff) per node. Only those
/// edits move linked partners: a value that changes from outside (automation,
/// a state load) must not make the editor write. An edit waits a few Nodes
/// frames for its value to land, as a host may apply a set late. One that
/// landed too small to move the partners is held: the node's snapshot stays
/// where it was, so the next edits add up until their sum counts, for as long
/// as the node keeps the value the edit left.
struct NodeValueEdits {
    std::array<uint8_t, link_node_count> wait{}; // Nodes frames left to wait
    std::array<std::optional<float>, link_node_count> held{};

    /// Whether node k's current value `now` is the editor's.
    bool edited(uint32_t k, float now) const { return wait[k] > 0 || held[k] == now; }
    /// The value node k had when the page last looked.
    float seen(uint32_t k, float snapshot) const { return held[k].value_or(snapshot); }
};

struct NodeEdits {
    static constexpr uint8_t wait_frames = 8;
    NodeValueEdits delay;
    NodeValueEdits cutoff;
};

/// The editor's setter as the pages get it: passes every set on and notes the
/// node delays and cutoffs among them in the `node_edits` slot.
class NodeEditTracker final : public fw::ParamSetter {
public:
    NodeEditTracker(fw::ParamSetter& inner, const params::QuorvinParams& params,
                    fw::gui::Memory& memory)
        : inner_(inner), params_(params), memory_(memory) {}
    void set_normalized(const fw::Param& param, double normalized) override;

private:
    fw::ParamSetter& inner_;
    const params::QuorvinParams& params_;
    fw::gui::Memory& memory_;
};

/// Limits of one linked value: the least change that counts, and its range.
struct LinkedRange {
    float threshold;
    float min;
    float max;
};
inline constexpr LinkedRange linked_delay_range{0.001f, 0.1f, 10000.0f};
inline constexpr LinkedRange linked_cutoff_range{0.1f, 20.0f, 20000.0f};

/// Moves the linked nodes `s` together for one value. Snapshots of nodes that
/// changed without an edit of the editor take the new value as it is; then
/// the lowest edited node whose value left its snapshot by more than the
/// threshold scales every other linked node's snapshot by its ratio.
/// `set_and_read(k, v)` sets node k to v and returns what the parameter holds
/// afterwards, which becomes its snapshot: the normalised round trip must not
/// read as a change next time.
template <class SetAndRead>
void propagate_linked(const LinkedNodes& s, std::array<float, link_node_count>& last,
                      const std::array<float, link_node_count>& current,
                      const std::array<bool, link_node_count>& edited, LinkedRange range,
                      SetAndRead&& set_and_read) {
    for (uint32_t i = 0; i < s.count; ++i)
        if (!edited[s.index[i]]) last[s.index[i]] = current[s.index[i]];
    for (uint32_t i = 0; i < s.count; ++i) {
        const uint32_t c = s.index[i];
        const float before = last[c];
        const float now = current[c];
        if (!edited[c] || !(before > range.threshold) ||
            !(std::fabs(now - before) > range.threshold))
            continue;
        const float ratio = now / before;
        for (uint32_t j = 0; j < s.count; ++j) {
            const uint32_t k = s.index[j];
            if (k == c) continue;
            last[k] = set_and_read(k, std::clamp(last[k] * ratio, range.min, range.max));
        }
        last[c] = now;
        return; // one propagation per frame, from the lowest changed node
    }
}

/// The Nodes page's link steps around the graph. `begin` copies the record
/// out of memory and (re)builds it from `node_links` when it is not built or
/// the parameter no longer holds what the record last saw; `end` moves linked
/// values, refreshes the snapshots of the first `n` nodes and writes the mask
/// back (or, the frame after a reset, drops the record so it is built afresh).
NodeLinkState begin_node_links(fw::gui::Memory& memory, const params::QuorvinParams& params);
void end_node_links(fw::gui::Memory& memory, NodeLinkState& state,
                    const params::QuorvinParams& params, fw::ParamSetter& setter, uint32_t n);

/// Makes the Nodes page drop its link record and read `node_links` afresh:
/// called after a preset load or CLEAR has set the parameters. The rebuild
/// waits one Nodes frame, so the values set meanwhile have landed.
void clear_node_link_state(fw::gui::Memory& memory);
inline void clear_node_link_state(Ui& ui) {
    clear_node_link_state(ui.memory());
}

} // namespace quorvin::editor
