/*
 * Drives the whole editor, opened on its Nodes page, through a test harness. Edits, host changes,
 * clicks and drags go in, and the tests check the parameters, the setter's recorded calls, the
 * link state kept in GUI memory, and the shapes and texts that are drawn. NodesFixture opens the
 * editor, runs two frames and clears the recorded calls, so each test sees only its own sets.
 * Edits made through NodeEditTracker move linked partners by the ratio of the change, while values
 * written straight into a parameter act like the host and only refresh the snapshots.
 */
#include "allocation_counter.h"
#include "editor/colors.h"
#include "editor/memory_slots.h"
#include "editor/node_graph.h"
#include "editor/node_links.h"
#include "editor_fixture.h"
#include "framework/gui/param_write.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using fw::gui::Color32;
using fw::gui::MouseButton;
using fw::gui::Vec2;
using quorvin::editor::NodeLinkState;
namespace slots = quorvin::editor::slots;

// The colour the tests use to find a level disc's bounds in the graph.
constexpr Color32 linked_color = Color32::hex(0xFFBF00);

// The editor on its Nodes page.
struct NodesFixture : EditorFixture {
    // Opened in the member initialiser, before the constructor body, so the two settling frames
    // run on a live editor.
    std::unique_ptr<fw::gui::Harness> h = open();
    NodesFixture() {
        h->run_frames(2);
        h->setter().calls.clear();
    }

    fw::gui::Memory& memory() { return h->context().memory(); }
    // The link state lives in a GUI memory slot that the editor creates during its first frames;
    // the reference is taken only after those frames.
    const NodeLinkState& links() { return *slots::node_link_state.find(memory()); }
    uint32_t selected() { return slots::selected_node.get(memory()).value(); }
    Vec2 center(uint32_t k) {
        // node_rects holds each ring's rectangle from the last frame drawn. k counts from 0 here,
        // while n() counts from 1.
        const auto r = links().node_rects[k].value();
        return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
    }
    // Counts from 1, so n(1) is params->nodes[0]. The graph helpers take indices that count from
    // 0.
    quorvin::params::NodeParams& n(int k) { return params->nodes[k - 1]; }

    // A value the editor itself sets (a knob, a delay pattern), this frame.
    void edit(const fw::FloatParam& p, float v) {
        // Routing the set through NodeEditTracker marks it as the editor's own edit, and only such
        // edits move partners. host_sets passes no setter and moves none.
        quorvin::editor::NodeEditTracker tracked(h->setter(), *params, memory());
        fw::gui::set_float(tracked, p, v);
    }
    // A value the host sets (automation, a state load).
    static void host_sets(fw::Param& p, double normalized) { p.set_normalized(normalized); }
    static void host_sets(fw::FloatParam& p, float plain) {
        // Writes the parameter directly, so nothing reaches the recorded setter calls.
        p.set_normalized(p.plain_to_normalized(plain));
    }

    int sets_of(const fw::Param& p) const {
        int count = 0;
        for (const auto& c : h->setter().calls)
            count += c.param == &p;
        return count;
    }
    void click_node(uint32_t k) {
        const Vec2 p = center(k);
        h->click(p.x, p.y);
        h->run_frame(); // shows what the click set
    }
    void right_click_node(uint32_t k) {
        const Vec2 p = center(k);
        h->move_mouse(p.x, p.y);
        h->press(MouseButton::Right);
        h->release(MouseButton::Right);
        h->run_frames(2);
    }
    void drag_nodes(uint32_t from, uint32_t to) {
        // Six pointer moves between the two ring centres, then a frame to show the result.
        h->drag(center(from), center(to), 6);
        h->run_frame();
    }
};

TEST(NodeLinking, AnEditOfALinkedNodeScalesItsPartner) {
    NodesFixture f; // node_links 1: nodes 1 and 2
    // Node 1 goes from 100 to 150 ms, a ratio of 1.5, so node 2 moves from 150 to 225 ms with a
    // single set.
    f.edit(f.n(1).delay_ms, 150.0f);
    f.h->run_frame();
    EXPECT_NEAR(f.n(2).delay_ms.value(), 225.0f, 0.01f);
    EXPECT_EQ(f.sets_of(f.n(2).delay_ms), 1);

    // The cutoff follows across the link too. The check on node 2's delay shows that a cutoff edit
    // sets no delay.
    f.edit(f.n(2).filter_freq, 1000.0f);
    f.h->run_frame();
    EXPECT_NEAR(f.n(1).filter_freq.value(), 1000.0f, 0.05f);
    EXPECT_NEAR(f.n(2).delay_ms.value(), 225.0f, 0.01f) << "a cutoff edit leaves delays";
}

TEST(NodeLinking, ClampingLosesTheRatio) {
    NodesFixture f;
    // The host's value only refreshes node 2's snapshot, which leaves a ratio of 30 to node 1's
    // 100 ms.
    f.host_sets(f.n(2).delay_ms, 3000.0f);
    f.h->run_frame();
    // A ratio of 50 would take node 2 from 3000 to 150000 ms. It is clamped to 10000, so the next
    // edit scales from 10000.
    f.edit(f.n(1).delay_ms, 5000.0f);
    f.h->run_frame();
    EXPECT_FLOAT_EQ(f.n(2).delay_ms.value(), 10000.0f);
    // Going from 5000 to 100 divides by 50, so node 2 becomes 10000 / 50 = 200 ms, not the 3000 ms
    // the first ratio would give.
    f.edit(f.n(1).delay_ms, 100.0f);
    f.h->run_frame();
    EXPECT_NEAR(f.n(2).delay_ms.value(), 200.0f, 0.01f);
}

TEST(NodeLinking, AChangeOfAThousandthOfAMillisecondDoesNotPropagate) {
    NodesFixture f;
    const float before = f.n(2).delay_ms.value();
    // The parameter's own step near 100 ms: no normalised value lands exactly 0.001 away.
    f.edit(f.n(1).delay_ms, 100.001f);
    f.h->run_frame();
    ASSERT_LE(std::fabs(f.n(1).delay_ms.value() - 100.0f), 0.001f);
    EXPECT_EQ(f.n(2).delay_ms.value(), before);
    EXPECT_EQ(f.sets_of(f.n(2).delay_ms), 0);
}

TEST(NodeLinking, HostChangesRefreshTheSnapshotsWithoutWritingAnything) {
    NodesFixture f;
    f.host_sets(f.n(1).delay_ms, 400.0f); // automation
    f.host_sets(f.n(2).filter_freq, 500.0f);
    f.h->run_frames(3);
    // Host writes land in the parameters, not in the setter. The refreshed snapshots leave no edit
    // to pass on.
    EXPECT_TRUE(f.h->setter().calls.empty());
    EXPECT_NEAR(f.n(2).delay_ms.value(), 150.0f, 0.01f);
    EXPECT_FLOAT_EQ(f.links().last_delay_ms[0], f.n(1).delay_ms.value());
    // The next edit scales from where automation left node 1.
    f.edit(f.n(1).delay_ms, 800.0f);
    f.h->run_frame();
    EXPECT_NEAR(f.n(2).delay_ms.value(), 300.0f, 0.01f);
}

TEST(NodeLinking, LinkedLongDelaysStayStillWhileNothingIsEdited) {
    NodesFixture f;
    // Going from 100 to 6000 is a ratio of 60, so node 2 goes from 150 to 9000 ms.
    f.edit(f.n(1).delay_ms, 6000.0f);
    f.h->run_frame();
    f.edit(f.n(1).delay_ms, 9000.0f); // node 2 becomes 13500 clamped: 10000
    f.h->run_frame();
    // Going from 10000 to 8999.5 scales node 1 by 0.89995, from 9000 to about 8099.6 ms.
    f.edit(f.n(2).delay_ms, 8999.5f); // node 1 follows by the ratio
    f.h->run_frame();
    f.h->setter().calls.clear();
    // With no edit, a hundred frames must bring no set: each snapshot matches its parameter's
    // round-tripped value, so no frame sees a change to pass on.
    f.h->run_frames(100);
    EXPECT_TRUE(f.h->setter().calls.empty());
    // The snapshots hold what the parameters hold, after their normalised round trip.
    EXPECT_EQ(f.links().last_delay_ms[0], f.n(1).delay_ms.value());
    EXPECT_EQ(f.links().last_delay_ms[1], f.n(2).delay_ms.value());
}

TEST(NodeLinking, AnEditThatLandsLateStillMovesItsPartnerOnce) {
    NodesFixture f;
    auto& setter = f.h->setter();
    setter.apply = false; // the host applies each set a frame later
    std::size_t landed = 0;
    // Applies the calls recorded since the last landing, in their order, as a host would one frame
    // late.
    const auto land = [&] {
        for (; landed < setter.calls.size(); ++landed)
            const_cast<fw::Param*>(setter.calls[landed].param)
                ->set_normalized(setter.calls[landed].normalized);
    };
    f.edit(f.n(1).delay_ms, 150.0f);
    for (int i = 0; i < 12; ++i) {
        f.h->run_frame();
        land();
    }
    // Once the sets have landed, node 2 has moved once by the 1.5 ratio, and its own landing moves
    // nothing back.
    EXPECT_NEAR(f.n(2).delay_ms.value(), 225.0f, 0.01f);
    EXPECT_EQ(f.sets_of(f.n(2).delay_ms), 1);
    EXPECT_EQ(f.sets_of(f.n(1).delay_ms), 1) << "the partner's late landing is no edit";
}

TEST(NodeLinking, SmallEditsAddUpUntilTheirSumMovesThePartnerOnce) {
    // Three short Shift-drags of node 1's delay: only the sum of the three passes the
    // thousandth of a millisecond, whether the host applies each set at once or a frame later.
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "sets land a frame late" : "sets land at once");
        NodesFixture f;
        // Node 1 starts at 0.1 ms and node 2 at 1000 ms, so a 0.001 ms change of node 1 is a 1%
        // change of its value.
        f.host_sets(f.n(1).delay_ms, 0.1f);
        f.host_sets(f.n(2).delay_ms, 1000.0f);
        f.h->run_frames(2);
        const float start = f.n(1).delay_ms.value();
        const float partner = f.n(2).delay_ms.value();
        auto& setter = f.h->setter();
        setter.apply = !late;
        // Counting starts here, which skips the calls the fixture's own frames made.
        std::size_t landed = setter.calls.size();
        const auto frames = [&](int count) {
            for (int i = 0; i < count; ++i) {
                f.h->run_frame();
                // When late, each frame's recorded sets land after that frame. Otherwise the
                // setter has applied them already, and they land again with the same values.
                for (; landed < setter.calls.size(); ++landed)
                    const_cast<fw::Param*>(setter.calls[landed].param)
                        ->set_normalized(setter.calls[landed].normalized);
            }
        };
        // Both steps are measured from the held 0.1 ms snapshot: about 0.000024 and 0.000384 ms,
        // each under 0.001.
        for (const float step : {0.100024f, 0.100384f}) {
            f.edit(f.n(1).delay_ms, step);
            frames(3);
            EXPECT_EQ(f.sets_of(f.n(2).delay_ms), 0) << step;
        }
        // 0.101945 − 0.1 = 0.001945 passes the threshold, so node 2 gets 1000 × 0.101945 / 0.1 =
        // 1019.45 ms.
        f.edit(f.n(1).delay_ms, 0.101945f);
        frames(3);
        EXPECT_NEAR(f.n(2).delay_ms.value(), 1019.45f, 0.05f);
        EXPECT_NEAR(f.n(2).delay_ms.value(), partner * f.n(1).delay_ms.value() / start, 0.01f);
        EXPECT_EQ(f.sets_of(f.n(2).delay_ms), 1);

        // A small edit is held only while the node keeps its value: automation that moves
        // the node takes the snapshot with it and moves no partner.
        f.edit(f.n(1).delay_ms, 0.1025f);
        frames(3);
        f.host_sets(f.n(1).delay_ms, 0.1021f);
        frames(3);
        EXPECT_EQ(f.sets_of(f.n(2).delay_ms), 1);
        EXPECT_EQ(f.links().last_delay_ms[0], f.n(1).delay_ms.value());
    }
}

TEST(NodeLinking, ALinkToAnInactiveNodeTakesNoPart) {
    NodesFixture f;
    // Clears the default link so that only the pair set next exists.
    f.host_sets(f.params->node_links, 0.0);
    fw::gui::RecordingSetter host;
    // Pair (0,4) is bit 3. With four nodes, node 5 (index 4) is inactive.
    fw::gui::set_int(host, f.params->node_links, 1 << quorvin::editor::link_bit(0, 4));
    f.h->run_frame();
    const float node5 = f.n(5).delay_ms.value();
    f.edit(f.n(1).delay_ms, 300.0f);
    f.h->run_frame();
    EXPECT_EQ(f.n(5).delay_ms.value(), node5);
    EXPECT_EQ(f.sets_of(f.n(5).delay_ms), 0);
}

TEST(NodeLinking, APresetLoadIsReadInTheSecondFrameAndNotWrittenInTheFirst) {
    NodesFixture f;
    // What the browser does: the preset's values through the setter, then the reset.
    fw::gui::set_int(f.h->setter(), f.params->node_links, 1 << 14);
    f.edit(f.n(3).delay_ms, 700.0f);
    // Marks the link state for a reset, as a preset load does.
    quorvin::editor::clear_node_link_state(f.memory());
    f.h->setter().calls.clear();
    // The first frame after the reset only drops the old state: it writes no mask, clears the
    // pending flag and leaves the state uninitialised.
    f.h->run_frame();
    EXPECT_EQ(f.sets_of(f.params->node_links), 0) << "the first rebuild is dropped";
    EXPECT_TRUE(slots::links_reset_pending.get(f.memory()).value() == false);
    EXPECT_FALSE(f.links().initialised);
    // The second frame rebuilds the state from the parameter, so the preset's mask is read and
    // nothing is written.
    f.h->run_frame();
    EXPECT_TRUE(f.links().initialised);
    EXPECT_EQ(f.links().mask(), 1u << 14);
    EXPECT_TRUE(f.h->setter().calls.empty());
    EXPECT_EQ(f.params->node_links.value(), 1 << 14);
}

TEST(NodeLinking, AMaskTheHostSetsWhileTheWindowIsOpenIsReadNotOverwritten) {
    NodesFixture f;
    const int32_t mask = (1 << quorvin::editor::link_bit(1, 3)) | (1 << 27);
    // The normalised value is the mask divided by 268435455, the largest 28-bit mask. Bit 8 is
    // pair (1,3) and bit 27 is pair (6,7).
    f.host_sets(f.params->node_links, double(mask) / 268435455.0); // a state load
    // Three frames give the editor every chance to overwrite the mask, and it must only read it.
    f.h->run_frames(3);
    EXPECT_EQ(f.params->node_links.value(), mask);
    EXPECT_EQ(f.sets_of(f.params->node_links), 0);
    EXPECT_EQ(f.links().mask(), uint32_t(mask));
    EXPECT_TRUE(f.links().linked[1] && f.links().linked[3]);
    EXPECT_FALSE(f.links().linked[0]);
}

TEST(NodeGraph, ClickingRingSevenWithFourNodesSwitchesOnFiveToSeven) {
    NodesFixture f;
    // Nodes 5 to 8 are muted so that activating them has mutes to clear.
    for (int k : {5, 6, 7, 8})
        f.host_sets(f.n(k).mute, 1.0);
    f.h->run_frame();
    // Ring 7 is index 6. Nodes 5, 6 and 7 are unmuted, the count becomes 7 and node 8 stays muted.
    f.click_node(6);
    EXPECT_EQ(f.params->node_count.value(), 7);
    for (int k : {5, 6, 7})
        EXPECT_FALSE(f.n(k).mute.value()) << k;
    EXPECT_TRUE(f.n(8).mute.value());
    EXPECT_EQ(f.selected(), 6u);
    // The mutes go first, then the count.
    ASSERT_EQ(f.h->setter().calls.size(), 4u);
    EXPECT_EQ(f.h->setter().calls.back().param, &f.params->node_count);
}

TEST(NodeGraph, DraggingFromOneNodeToAnotherTogglesTheirLink) {
    NodesFixture f;
    // The default mask 0b01 links nodes 1 and 2. Pair (0,2) is bit 1, so this drag adds it.
    f.drag_nodes(0, 2);
    EXPECT_EQ(f.params->node_links.value(), 0b11) << "nodes 1 and 3 joined";
    EXPECT_EQ(f.h->find_text("1").has_value(), true);
    // The same drag again removes bit 1.
    f.drag_nodes(0, 2);
    EXPECT_EQ(f.params->node_links.value(), 0b01);
    f.drag_nodes(0, 6); // onto an inactive ring: no link, no activation, no selection
    f.drag_nodes(0, 0);
    EXPECT_EQ(f.params->node_links.value(), 0b01);
    EXPECT_EQ(f.params->node_count.value(), 4);
    // None of the drags changed the selection from node 1.
    EXPECT_EQ(f.selected(), 0u);
    EXPECT_FALSE(f.links().drag_source.has_value());
}

TEST(NodeGraph, ADoubleClickTogglesTheMuteOnceAndSelects) {
    NodesFixture f;
    // Two clicks inside the double-click time: the first selects node 3, and the pair mutes it
    // once.
    f.click_node(2);
    f.click_node(2);
    EXPECT_TRUE(f.n(3).mute.value());
    EXPECT_EQ(f.sets_of(f.n(3).mute), 1);
    EXPECT_EQ(f.selected(), 2u);
    EXPECT_TRUE(f.h->find_text("M"));
    // One second later, the next two clicks form a new double-click, which unmutes node 3 with a
    // second set.
    f.h->advance_clock(1.0);
    f.click_node(2);
    f.click_node(2);
    EXPECT_FALSE(f.n(3).mute.value());
    EXPECT_EQ(f.sets_of(f.n(3).mute), 2);
}

TEST(NodeGraph, ARightClickRemovesAllOfANodesPairs) {
    NodesFixture f;
    fw::gui::RecordingSetter host;
    // Pairs (0,1), (0,2) and (2,3), which are bits 0, 1 and 13.
    fw::gui::set_int(host, f.params->node_links, 0b11 | (1 << quorvin::editor::link_bit(2, 3)));
    f.h->run_frame();
    // Right-clicking node 1 clears bits 0 and 1 and keeps bit 13.
    f.right_click_node(0);
    EXPECT_EQ(f.params->node_links.value(), 1 << quorvin::editor::link_bit(2, 3));
    EXPECT_FALSE(f.links().linked[0]);
    EXPECT_FALSE(f.links().linked[1]) << "node 2's only partner was node 1";
    EXPECT_TRUE(f.links().linked[2]);
    EXPECT_EQ(f.params->node_count.value(), 4);
}

TEST(NodeGraph, LevelsThatAreNotNumbersOrTooLoudStayInsideTheGraph) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Levels that are not finite, or are huge, are clamped into 0 to 1, and NaN becomes 0.
    EXPECT_EQ(quorvin::editor::graph_level(nan), 0.0f);
    EXPECT_EQ(quorvin::editor::graph_level(inf), 1.0f);
    EXPECT_EQ(quorvin::editor::graph_level(-inf), 0.0f);
    EXPECT_EQ(quorvin::editor::graph_level(1e30f), 1.0f);

    NodesFixture f;
    // c is the centre of the graph's square, worked out as in the stepper test below. The disc
    // must stay within 95 of it.
    const Vec2 top = f.center(0);
    const Vec2 c{top.x, top.y + 0.38f * 190.0f};
    for (float level : {inf, 1e30f, nan}) {
        // Nodes 1 to 4 get the bad level. Nodes 5 to 8 are inactive and stay at 0.
        f.viz->update_node_levels(std::array<float, 8>{level, level, level, level, 0, 0, 0, 0},
                                  0.0f);
        if (std::isnan(level)) // a peak hold keeps no NaN; a decay of NaN leaves one
            f.viz->update_node_levels(std::array<float, 8>{}, nan);
        f.h->run_frame();
        // The disc is found by the linked colour, because nodes 1 and 2 are linked by default.
        const auto disc = f.h->bounds_of(linked_color);
        ASSERT_TRUE(disc) << level;
        EXPECT_GE(disc->min.y, c.y - 95.0f) << level;
        EXPECT_LE(disc->max.x, c.x + 95.0f) << level;
    }
}

TEST(NodesPage, TheStepperKeepsTheCountBetweenTwoAndEightAndUnmutesTheNewNode) {
    NodesFixture f;
    f.host_sets(f.n(5).mute, 1.0);
    f.h->run_frame();
    const auto plus = f.h->find_text("+").value();
    // With node 5 muted, + first unmutes it and then sets the count to 5: two calls, with the mute
    // first.
    f.h->click(plus.bounds.center().x, plus.bounds.center().y);
    ASSERT_EQ(f.h->setter().calls.size(), 2u);
    EXPECT_EQ(f.h->setter().calls[0].param, &f.n(5).mute);
    EXPECT_EQ(f.params->node_count.value(), 5);
    EXPECT_FALSE(f.n(5).mute.value());

    f.host_sets(f.params->node_count, 0.0); // 2
    f.h->run_frame();
    f.h->setter().calls.clear();
    const auto minus = f.h->find_text("-").value();
    // At the minimum of two nodes, - writes nothing and the label stays.
    f.h->click(minus.bounds.center().x, minus.bounds.center().y);
    EXPECT_TRUE(f.h->setter().calls.empty());
    EXPECT_TRUE(f.h->find_text("2 nodes"));
}

TEST(NodesPage, TheDivisionKnobGlidesFromTheOldNodesDivisionToTheNewOnes) {
    namespace qp = quorvin::params;
    NodesFixture f;
    // Both nodes follow the tempo, so the page shows the division knob instead of the delay knob.
    for (int k : {1, 2})
        f.host_sets(f.n(k).delay_sync, 1.0);
    // Node 1 is at the first division and node 2, at normalised 1.0, at the last one, which
    // pointer_x finds by name as index 13.
    f.host_sets(f.n(1).delay_division, 0.0);
    f.host_sets(f.n(2).delay_division, 1.0);
    f.h->run_frames(3);
    // The knob's pointer dot, left or right of the knob's centre, where its name stands.
    const auto pointer_x = [&](int division) {
        // The knob is found around the label naming the current division, and its dot by the
        // theme's text colour within 20 px of the label's centre.
        const auto name = qp::display_name(qp::from_index<qp::NoteDivision>(division));
        const Vec2 c = f.h->find_text(name).value().bounds.center();
        const fw::gui::Rect knob{{c.x - 20.0f, c.y - 20.0f}, {c.x + 20.0f, c.y + 20.0f}};
        const auto dot =
            f.h->bounds_of(quorvin::editor::to_color(pellmor::gui::Theme::current().text), knob);
        return dot.value().center().x - c.x;
    };
    EXPECT_LT(pointer_x(0), 0.0f) << "node 1's first division: the pointer is down left";
    // Selecting node 2 shows its division's name at once, while the pointer still starts from
    // where node 1 left it.
    slots::selected_node.set(f.memory(), 1);
    f.h->run_frame();
    EXPECT_LT(pointer_x(13), 0.0f) << "the knob sets out from where node 1 left it";
    // Sixty frames let the glide finish.
    f.h->run_frames(60);
    EXPECT_GT(pointer_x(13), 0.0f) << "and arrives at node 2's last division, down right";
}

TEST(NodesPage, TheStepperIsOneInteractionHighRowOfSmallButtons) {
    NodesFixture f;
    const fw::gui::Style& style = f.h->context().style();
    // The stepper row starts under the graph's square, which is centred on node 1's circle.
    const float graph_bottom = f.center(0).y + 0.38f * 190.0f + 95.0f;
    // The row's top is the bottom of the graph's square, plus the item spacing, plus 4 px.
    const float top = graph_bottom + style.spacing.item_spacing.y + 4.0f;
    const float row = style.spacing.interact_size.y;
    const float text = f.h->context().font(style.text_styles.body)->FontSize;
    const fw::gui::Rect around{{0.0f, top - 2.0f}, {900.0f, top + row + 2.0f}};
    const auto buttons = f.h->bounds_of(style.visuals.widgets.inactive.weak_bg_fill, around);
    ASSERT_TRUE(buttons);
    // As high as their text, without padding above and below, centred in the row (the
    // fill's full colour stops half a pixel inside its edge, where the blend begins).
    EXPECT_NEAR(buttons->min.y, top + (row - text) * 0.5f + 0.5f, 0.01f);
    EXPECT_NEAR(buttons->max.y, top + (row + text) * 0.5f - 0.5f, 0.01f);
    // The node row follows the row's interaction height, 8 px of space and the item spacing;
    // the badge stands 6 px in from its corner.
    const auto badge = f.h->bounds_of(Color32::hex(0x50B478));
    ASSERT_TRUE(badge);
    EXPECT_NEAR(badge->center().y, top + row + style.spacing.item_spacing.y + 8.0f + 6.0f, 0.01f);
}

TEST(NodesPage, ASelectionBeyondTheCountShowsTheLastNode) {
    NodesFixture f;
    // Index 6 with four nodes: the selection falls back to index 3, which is node 4.
    slots::selected_node.set(f.memory(), 6);
    f.h->run_frame();
    EXPECT_EQ(f.selected(), 3u);
    const auto badge = f.h->texts();
    bool found = false;
    for (const auto& run : badge)
        found |= run.text == "4" && run.color == Color32::hex(0x141E19);
    EXPECT_TRUE(found) << "the badge shows node 4";
}

TEST(NodesPage, SyncSwapsTheDelayKnobForTheDivisionKnob) {
    NodesFixture f;
    EXPECT_TRUE(f.h->find_text("100 ms"));
    f.host_sets(f.n(1).delay_sync, 1.0);
    f.h->run_frames(2);
    EXPECT_FALSE(f.h->find_text("100 ms"));
    EXPECT_TRUE(f.h->find_text("Delay"));
}

TEST(NodesPage, TheTypeMenusSetTheSelectedNodesFilterAndDrive) {
    const struct {
        const char* shown;
        const char* choice;
        int node;
        int index;
    } cases[] = {{"LPF", "Notch", 1, 3}, {"Soft", "Bit", 1, 3}, {"LPF", "Off", 3, 4}};
    for (const auto& c : cases) {
        NodesFixture f;
        // The selection decides whose menus are shown. Each case starts a fresh editor.
        slots::selected_node.set(f.memory(), c.node - 1);
        f.h->run_frame();
        const auto menu = f.h->find_text(c.shown).value();
        // The first click opens the list, a frame shows it, and the next click picks the entry.
        f.h->click(menu.bounds.center().x, menu.bounds.center().y);
        f.h->run_frame();
        const auto entry = f.h->find_text(c.choice).value();
        f.h->click(entry.bounds.center().x, entry.bounds.center().y);
        f.h->run_frame();
        const auto& node = f.n(c.node);
        // The name shown in the box tells which list the case used: LPF means the filter list,
        // otherwise the drive list.
        const int index =
            std::string(c.shown) == "LPF" ? node.filter_type.index() : node.drive_type.index();
        EXPECT_EQ(index, c.index) << c.choice;
        // Exactly one set: only the chosen type is written.
        EXPECT_EQ(f.h->setter().calls.size(), 1u) << c.choice;
        EXPECT_TRUE(f.h->find_text(c.choice)) << "the menu shows " << c.choice;
        EXPECT_FALSE(f.h->find_text(c.shown)) << "and the list is closed";
    }
}

TEST(NodesPage, TheMarkedEntryOfATypeListSpansItsName) {
    const struct {
        const char* name;
        bool drive;
        int index;
    } cases[] = {{"Notch", false, 3}, {"Hard", true, 1}, {"Soft", true, 0}};
    for (const auto& c : cases) {
        NodesFixture f;
        auto& node = f.n(1);
        if (c.drive)
            f.host_sets(node.drive_type, node.drive_type.plain_to_normalized(c.index));
        else
            f.host_sets(node.filter_type, node.filter_type.plain_to_normalized(c.index));
        f.h->run_frame();
        const auto box = f.h->find_text(c.name).value().bounds.center();
        f.h->click(box.x, box.y);
        // Moving the pointer away leaves only the marked entry filled.
        f.h->move_mouse(0.0f, 0.0f); // nothing hovered in the list
        f.h->run_frame();
        const auto texts = f.h->texts();
        const auto entry = std::find_if(texts.begin(), texts.end(), [&](const auto& t) {
            // The entry is the list's 10 px copy of the name, more than 8 px above the box, not
            // the box's own label.
            return t.text == c.name && t.font.size == 10.0f && t.bounds.max.y < box.y - 8.0f;
        });
        ASSERT_NE(entry, texts.end()) << c.name << ": the list is open above its box";
        const fw::gui::Rect around{{entry->bounds.min.x - 40.0f, entry->bounds.min.y - 2.0f},
                                   {entry->bounds.max.x + 40.0f, entry->bounds.max.y + 2.0f}};
        const auto marked =
            f.h->bounds_of(f.h->context().style().visuals.selection.bg_fill, around);
        ASSERT_TRUE(marked) << c.name;
        EXPECT_LE(marked->min.x, entry->bounds.min.x) << c.name;
        EXPECT_GE(marked->max.x, entry->bounds.max.x) << c.name << ": the list is too narrow";
    }
}

TEST(NodesPage, AClickOnTheBoxOfAnOpenTypeListClosesIt) {
    for (const char* shown : {"LPF", "Soft"}) {
        NodesFixture f;
        const auto box = f.h->find_text(shown).value().bounds.center();
        // Runs a frame and looks for an entry that only the filter list or only the drive list
        // holds.
        const auto list_shown = [&] {
            f.h->run_frame();
            return f.h->find_text("Notch") || f.h->find_text("Fold");
        };
        f.h->click(box.x, box.y);
        ASSERT_TRUE(list_shown()) << shown << " opens";
        f.h->click(box.x, box.y);
        EXPECT_FALSE(list_shown()) << shown << " closes";
        f.h->click(box.x, box.y);
        EXPECT_TRUE(list_shown()) << shown << " opens again";
        // Opening and closing the list writes no parameter.
        EXPECT_TRUE(f.h->setter().calls.empty());
    }
}

TEST(NodesPage, OnlyTabZeroShowsThePageAndIndicesPastTheLastShowModulation) {
    NodesFixture f;
    // Indices past the end, 255 included, fall to the Modulation page.
    for (uint8_t tab : {2, 3, 255}) {
        slots::selected_tab.set(f.memory(), tab);
        f.h->run_frames(2);
        EXPECT_FALSE(f.h->find_text("4 nodes")) << int(tab);
        EXPECT_TRUE(f.h->find_text("Depth")) << int(tab) << " shows the Modulation page";
    }
}

TEST(NodesPage, EightRingingLinkedNodesAllocateNothingAtRest) {
    NodesFixture f;
    // Normalised 1.0 sets eight nodes.
    f.host_sets(f.params->node_count, 1.0);
    f.host_sets(f.params->node_links, double(0x5555555) / 268435455.0); // every other pair
    f.host_sets(f.n(4).mute, 1.0);
    const Vec2 over = f.center(0); // its tooltip shows
    f.h->move_mouse(over.x, over.y);
    // Five frames run before the counter starts, so whatever the first frames allocate is already
    // done.
    f.h->run_frames(5);
    ASSERT_TRUE(f.h->find_text("Node 1 (linked)"));
    test_support::AllocationCounter counter;
    for (int i = 0; i < 30; ++i) {
        std::array<float, 8> levels{};
        for (int k = 0; k < 8; ++k)
            levels[k] = 0.5f + 0.5f * std::sin(0.3f * float(i + k));
        f.viz->update_node_levels(levels, 0.95f);
        f.h->run_frame();
    }
    // Thirty frames of moving levels, with links, a mute and a tooltip shown, must allocate
    // nothing and set nothing.
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_TRUE(f.h->setter().calls.empty());
}

} // namespace
