// The Nodes page in the editor's real X11 window under Xvfb: real pointer events through the X
// server change nodes and links, and the window's pictures with 2, 4 and 8 nodes are kept
// (editor_nodes_*.png in this test's build folder).
#include "editor/memory_slots.h"
#include "editor/node_links.h"
#include "framework/gui/param_write.h"

#include <array>
#include <initializer_list>
#include <utility>

// Last: it brings Xlib's macros.
#include "editor_x11_window.h"

namespace {

using quorvin::editor::NodeLinkState;
namespace slots = quorvin::editor::slots;

// Adds a ring-centre lookup and a button-1 drag in window coordinates to the X11 window fixture.
class NodesX11Test : public EditorX11Window {
protected:
    NodesX11Test() : EditorX11Window("editor_nodes") {}

    WindowPoint node(uint32_t k) {
        // Ring centres come from the rectangles the last frame stored in the link state, cut to
        // whole pixels.
        const auto r = slots::node_link_state.find(memory())->node_rects[k].value();
        return {int((r.min.x + r.max.x) * 0.5f), int((r.min.y + r.max.y) * 0.5f)};
    }
    void drag(WindowPoint from, WindowPoint to) {
        pointer(MotionNotify, from);
        pointer(ButtonPress, from);
        // Six motion events with button 1 held bridge the two points, so the editor sees a drag
        // rather than a click.
        for (int s = 1; s <= 6; ++s)
            pointer(MotionNotify,
                    {from.x + (to.x - from.x) * s / 6, from.y + (to.y - from.y) * s / 6}, Button1,
                    Button1Mask);
        pointer(ButtonRelease, to, Button1, Button1Mask);
        frames(1);
    }
};

TEST_F(NodesX11Test, PointerEventsActivateLinkMuteAndUnlinkNodes) {
    open();
    click(node(6)); // ring 7 with 4 nodes
    EXPECT_EQ(f.params->node_count.value(), 7);
    EXPECT_EQ(slots::selected_node.get(memory()), 6u);

    // Pair (0,2) is bit 1, added to the default bit 0.
    drag(node(0), node(2));
    EXPECT_EQ(f.params->node_links.value(), 0b11) << "nodes 1 and 3 joined node 1's link";

    // Two press-and-release pairs with no frame between them make a double-click on node 2.
    pointer(MotionNotify, node(1));
    pointer(ButtonPress, node(1));
    pointer(ButtonRelease, node(1), Button1, Button1Mask);
    pointer(ButtonPress, node(1));
    pointer(ButtonRelease, node(1), Button1, Button1Mask);
    frames(1);
    EXPECT_TRUE(f.params->nodes[1].mute.value()) << "a double-click mutes node 2";
    int mute_sets = 0;
    // Counts every mute set of node 2; the double-click must give exactly one.
    for (const auto& c : setter.calls)
        mute_sets += c.param == &f.params->nodes[1].mute;
    EXPECT_EQ(mute_sets, 1);

    // Button 3 removes both of node 1's pairs, which leaves an empty mask.
    click(node(0), Button3);
    EXPECT_EQ(f.params->node_links.value(), 0) << "a right click unlinks node 1 from both";
    view.reset();
}

TEST_F(NodesX11Test, ShortShiftDragsOfALinkedDelayAddUpUntilTheyMoveItsPartnerOnce) {
    auto& delay1 = f.params->nodes[0].delay_ms;
    auto& delay2 = f.params->nodes[1].delay_ms;
    delay1.set_normalized(delay1.plain_to_normalized(0.1f)); // nodes 1 and 2 are linked
    delay2.set_normalized(delay2.plain_to_normalized(1000.0f));
    open();
    // start and partner are read back after the normalised round trip, so the expected ratio uses
    // the parameters' real values.
    const float start = delay1.value();
    const float partner = delay2.value();
    const auto label = find("Delay");
    ASSERT_TRUE(label);
    const WindowPoint knob{label->x, label->y - 28}; // the knob stands on its label
    std::array<float, 3> after{};
    for (float& value : after) {
        // Shift is held on every event of each 7 px upward drag. The assertions below need each
        // drag's step to stay under the 0.001 ms threshold, with only the sum of three passing it.
        constexpr unsigned shift = ShiftMask;
        pointer(MotionNotify, knob, Button1, shift);
        pointer(ButtonPress, knob, Button1, shift);
        for (int dy = 1; dy <= 7; ++dy)
            pointer(MotionNotify, {knob.x, knob.y - dy}, Button1, Button1Mask | shift);
        pointer(ButtonRelease, {knob.x, knob.y - 7}, Button1, Button1Mask | shift);
        // Three frames let the editor finish each drag before the next one starts.
        frames(3);
        value = delay1.value();
    }
    ASSERT_GT(after[0], start);
    ASSERT_LT(after[1] - start, 0.001f) << "two drags stay below the linking threshold";
    ASSERT_GT(after[2] - start, 0.001f) << "the third passes it";
    // The partner moves once, by the whole ratio from start to the value after the third drag.
    EXPECT_NEAR(delay2.value(), partner * after[2] / start, 0.01f);
    int partner_sets = 0;
    for (const auto& c : setter.calls)
        partner_sets += c.param == &delay2;
    EXPECT_EQ(partner_sets, 1);
    view.reset();
}

TEST_F(NodesX11Test, PicturesOfTwoFourAndEightNodes) {
    fw::gui::RecordingSetter host; // values as a host or a preset sets them
    // Builds the mask from the given pairs and sets it as a host would; for example, {0,1} and
    // {2,3} give bits 0 and 13.
    const auto links = [&](std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
        int32_t mask = 0;
        for (auto [a, b] : pairs)
            mask |= 1 << quorvin::editor::link_bit(a, b);
        fw::gui::set_int(host, f.params->node_links, mask);
    };
    const auto ring = [&](float level) {
        std::array<float, 8> levels{};
        for (std::size_t k = 0; k < levels.size(); ++k)
            levels[k] = level * (1.0f - 0.1f * float(k));
        f.viz->update_node_levels(levels, 1.0f);
    };
    f.params->global_fb.set_normalized(f.params->global_fb.plain_to_normalized(1.0f));

    fw::gui::set_int(host, f.params->node_count, 2);
    links({{0, 1}});
    fw::gui::set_bool(host, f.params->nodes[1].mute, true);
    ring(0.3f);
    // The window opens after the first values are set, so the first picture already shows them.
    open();
    keep_picture("2");

    fw::gui::set_int(host, f.params->node_count, 4);
    links({{0, 1}, {2, 3}});
    fw::gui::set_bool(host, f.params->nodes[1].mute, false);
    fw::gui::set_bool(host, f.params->nodes[2].mute, true);
    slots::selected_node.set(memory(), 3);
    keep_picture("4");

    fw::gui::set_int(host, f.params->node_count, 8);
    links({{0, 4}, {1, 2}, {5, 7}, {3, 6}});
    fw::gui::set_bool(host, f.params->nodes[2].mute, false);
    fw::gui::set_bool(host, f.params->nodes[6].mute, true);
    fw::gui::set_bool(host, f.params->nodes[0].delay_sync, true);
    slots::selected_node.set(memory(), 0);
    ring(0.8f);
    keep_picture("8");
    using quorvin::editor::link_bit;
    EXPECT_EQ(f.params->node_links.value(), (1 << link_bit(0, 4)) | (1 << link_bit(1, 2)) |
                                                (1 << link_bit(5, 7)) | (1 << link_bit(3, 6)))
        << "the pictures' masks were read, not written over";
    view.reset();
}

} // namespace
