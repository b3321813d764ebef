/*
 * Tests how the editor numbers the links between its eight nodes, how NodeLinkState keeps pairs
 * and derives the mask and linked flags, and how propagate_linked scales linked delays. Masks are
 * checked both ways through link_bit and link_pair and through the node_links parameter. The
 * propagation cases call propagate_linked with a snapshot, the current values and a per-node
 * edited flag, and record each value it sets.
 */
#include "editor/node_links.h"
#include "framework/gui/param_write.h"
#include "params/quorvin_params.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quorvin::editor::link_bit;
using quorvin::editor::link_pair;
using quorvin::editor::linked_delay_range;
using quorvin::editor::LinkedNodes;
using quorvin::editor::NodeLinkState;
using quorvin::editor::propagate_linked;

TEST(NodeLinkMask, PairsAreNumberedInLexicographicOrder) {
    const struct {
        uint32_t a, b, bit;
    } cases[] = {{0, 1, 0}, {0, 7, 6}, {1, 2, 7}, {2, 4, 14}, {6, 7, 27}};
    for (const auto& c : cases) {
        EXPECT_EQ(link_bit(c.a, c.b), c.bit) << c.a << "," << c.b;
        EXPECT_EQ(link_pair(c.bit), std::make_pair(c.a, c.b));
    }
    uint32_t expected = 0;
    // Walking every a<b pair in order must give 0, 1, 2 and so on with no gap, so the 28 pairs
    // fill bits 0 to 27.
    for (uint32_t a = 0; a < 8; ++a)
        for (uint32_t b = a + 1; b < 8; ++b) {
            EXPECT_EQ(link_bit(a, b), expected);
            EXPECT_EQ(link_pair(expected++), std::make_pair(a, b));
        }
}

TEST(NodeLinkMask, EveryMaskSurvivesTheParameterAndTheRecord) {
    quorvin::params::QuorvinParams params;
    // Applies each set straight to the parameter, so value() shows what the normalised round trip
    // gave back.
    struct Keep final : fw::ParamSetter {
        void set_normalized(const fw::Param& p, double v) override {
            const_cast<fw::Param&>(p).set_normalized(v);
        }
    } setter;
    // Every mask is tried, and the loop stops at the first loss so that one fault does not flood
    // the output.
    for (uint32_t mask = 0; mask <= quorvin::editor::all_links_mask; ++mask) {
        fw::gui::set_int(setter, params.node_links, static_cast<int32_t>(mask));
        if (static_cast<uint32_t>(params.node_links.value()) != mask) {
            ADD_FAILURE() << "the parameter changed mask " << mask;
            break;
        }
    }
    // Each bit maps to its own pair and back; a sample of masks checks they combine.
    for (uint32_t mask = 0; mask <= quorvin::editor::all_links_mask; mask += 9973) {
        NodeLinkState s;
        s.set_pairs_from_mask(mask);
        ASSERT_EQ(s.mask(), mask);
    }
    NodeLinkState all;
    // With all 32 bits set, only the 28 pair bits are taken, so the connection count reaches 28.
    all.set_pairs_from_mask(0xFFFFFFFFu);
    EXPECT_EQ(all.mask(), 268435455u) << "bits above 27 are ignored";
    EXPECT_EQ(all.connection_count, 28u);
}

TEST(NodeLinkState, PairsAreKeptOnceInEitherOrderAndRemovedInPlace) {
    NodeLinkState s;
    s.add_connection(2, 4);
    // The same pair given in the reverse order is not added a second time.
    s.add_connection(4, 2);
    s.add_connection(0, 1);
    ASSERT_EQ(s.connection_count, 2u);
    EXPECT_TRUE(s.has_connection(4, 2));
    // Pair (2,4) is bit 14 and pair (0,1) is bit 0.
    EXPECT_EQ(s.mask(), (1u << 14) | 1u);
    s.remove_connection(5, 6); // absent
    EXPECT_EQ(s.connection_count, 2u);
    s.remove_connection(4, 2);
    ASSERT_EQ(s.connection_count, 1u);
    EXPECT_EQ(s.connections[0], std::make_pair(0u, 1u)) << "later pairs move down";
    s.update_linked_flags();
    EXPECT_TRUE(s.linked[0] && s.linked[1]);
    EXPECT_FALSE(s.linked[2] || s.linked[4]);

    NodeLinkState full;
    full.set_pairs_from_mask(quorvin::editor::all_links_mask);
    const auto before = full.connections;
    // (7,0) is the pair (0,7) that is already present, so the full list stays as it was.
    full.add_connection(7, 0);
    EXPECT_EQ(full.connection_count, 28u);
    EXPECT_EQ(full.connections, before);
    full.set_pairs_from_mask(0);
    EXPECT_EQ(full.mask(), 0u);
}

// One frame of delay propagation over `linked` with exact values.
struct Propagation {
    std::array<float, 8> last{};
    std::vector<std::pair<uint32_t, float>> sets;

    // Builds the linked list from `linked` in order and records each set. The callback hands the
    // value back unchanged, and the snapshot then holds that value.
    void run(std::vector<uint32_t> linked, std::array<float, 8> current,
             std::array<bool, 8> edited) {
        LinkedNodes s;
        for (uint32_t k : linked)
            s.index[s.count++] = k;
        propagate_linked(s, last, current, edited, linked_delay_range, [&](uint32_t k, float v) {
            sets.emplace_back(k, v);
            return v;
        });
    }
};

TEST(NodeLinkPropagation, SmallChangesWaitUntilTheyAddUpPastTheThreshold) {
    const struct {
        float to;
        bool propagates;
    } cases[] = {{100.001f, false}, {99.999f, false}, {100.0011f, true}, {99.9989f, true}};
    for (const auto& c : cases) {
        Propagation p;
        p.last = {100.0f, 150.0f};
        p.run({0, 1}, {c.to, 150.0f}, {true});
        EXPECT_EQ(p.sets.empty(), !c.propagates) << c.to;
        EXPECT_EQ(p.last[0], c.propagates ? c.to : 100.0f) << "a small change keeps the snapshot";
    }
    Propagation p;
    p.last = {100.0f, 150.0f};
    p.run({0, 1}, {100.0006f, 150.0f}, {true});
    EXPECT_TRUE(p.sets.empty());
    // This step is measured against the kept 100 ms snapshot, not against 100.0006, so node 1 is
    // set to 150 × 100.0012 / 100.
    p.run({0, 1}, {100.0012f, 150.0f}, {true});
    ASSERT_EQ(p.sets.size(), 1u) << "the second small step passes the threshold";
    EXPECT_FLOAT_EQ(p.sets[0].second, 150.0f * (100.0012f / 100.0f));
}

TEST(NodeLinkPropagation, OnlyTheEditorsEditsMoveThePartners) {
    Propagation p;
    p.last = {100.0f, 150.0f, 200.0f};
    // Automation moved node 1 and node 3: their snapshots follow, nobody is set.
    p.run({0, 1, 2}, {300.0f, 150.0f, 50.0f}, {});
    EXPECT_TRUE(p.sets.empty());
    EXPECT_EQ(p.last, (std::array<float, 8>{300.0f, 150.0f, 50.0f}));
    // An edit of node 2 next scales the others from where automation left them.
    p.run({0, 1, 2}, {300.0f, 300.0f, 50.0f}, {false, true});
    // Node 1 doubled from 150 to 300, so node 0 goes from 300 to 600 and node 2 from 50 to 100,
    // set in index order.
    EXPECT_EQ(p.sets, (std::vector<std::pair<uint32_t, float>>{{0, 600.0f}, {2, 100.0f}}));
}

TEST(NodeLinkPropagation, TheLowestChangedNodeWinsAndTheOtherFollowsIt) {
    Propagation p;
    p.last = {100.0f, 150.0f};
    p.run({0, 1}, {200.0f, 600.0f}, {true, true}); // a delay pattern set both
    // Node 0 doubled from 100 to 200, so node 1 is set from its 150 snapshot to 300, which
    // replaces its own 600.
    EXPECT_EQ(p.sets, (std::vector<std::pair<uint32_t, float>>{{1, 300.0f}}));
    EXPECT_EQ(p.last[0], 200.0f);
    EXPECT_EQ(p.last[1], 300.0f);
}

} // namespace
