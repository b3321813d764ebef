/*
 * Checks interact(), which turns pointer state into one Interaction report per item per frame, and
 * any_click(), which reports a click anywhere. The flags tested are click against drag by a
 * movement threshold, drag start, ongoing drag and drag end, double and secondary clicks, hover,
 * the pointer position and fine steps with Shift. ItemFixture builds an editor with two 40 px
 * items side by side, keeps every report of the first item and only the latest of the second, and
 * runs one frame first. Tests push input through its Harness and count flags over the kept
 * reports.
 */
#include "framework/gui/interaction.h"
#include "framework/gui/testing/harness.h"
#include "test_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

namespace fw::gui {
namespace {

// One 40 x 40 item at (20, 20) in a full-size window; every frame's report is kept.
struct ItemFixture {
    // Read at every frame, so a test can change it after construction and the next frame uses the
    // new sense.
    Sense sense = Sense::ClickAndDrag;
    std::vector<Interaction> frames;
    // The lambda captures this and fills frames and other only when a frame runs; members
    // initialise in declaration order, so h is built after editor exists.
    std::unique_ptr<Editor> editor = make_test_editor([this](Context& ctx, ParamSetter&) {
        in_window([&] {
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            // The item covers (20, 20) to (60, 60).
            frames.push_back(interact(ctx, "item", {40, 40}, sense));
            ImGui::SetCursorScreenPos(ImVec2(100, 20));
            // The second item covers (100, 20) to (140, 60); only its latest report is kept.
            other = interact(ctx, "other", {40, 40}, sense);
        });
    });
    Interaction other;
    Harness h{*editor};

    ItemFixture() {
        h.run_frame(); // the window exists before the pointer arrives
        // The setup frame's report is dropped so counts start at the first frame of the test.
        frames.clear();
    }

    // Sums one bool flag over the kept frames through a member pointer, each true adding 1.
    int count(bool Interaction::*event) const {
        int n = 0;
        for (const Interaction& f : frames)
            n += f.*event;
        return n;
    }
};

TEST(GuiInteraction, APressAndReleaseInsideTheThresholdIsOneClickAndNoDrag) {
    // Both 0 and 5.9 px stay under the drag threshold; the next test shows that 10 px is over it.
    for (float moved : {0.0f, 5.9f}) {
        ItemFixture f;
        f.h.move_mouse(40, 40);
        f.h.press();
        f.h.run_frame();
        f.h.move_mouse(40 + moved, 40);
        f.h.run_frame();
        // While pressed the item reports held, even after the pointer moved.
        EXPECT_TRUE(f.frames.back().held);
        f.h.release();
        f.h.run_frame();
        EXPECT_TRUE(f.frames.back().clicked) << moved;
        EXPECT_EQ(f.count(&Interaction::clicked), 1) << moved;
        EXPECT_EQ(f.count(&Interaction::dragging), 0) << moved;
        EXPECT_EQ(f.count(&Interaction::drag_ended), 0) << moved;
        EXPECT_EQ(f.count(&Interaction::double_clicked), 0) << moved;
    }
}

TEST(GuiInteraction, DragStartDragAndEndAreSeparateAndADragIsNoClick) {
    ItemFixture f;
    f.h.move_mouse(40, 40);
    f.h.press();
    f.h.run_frame(); // pressed
    f.h.move_mouse(40, 36);
    f.h.run_frame(); // 4 px: still a possible click
    EXPECT_FALSE(f.frames.back().dragging);
    f.h.move_mouse(40, 30);
    // The report's delta is the whole 10 px since the press, not just the 6 px since the last
    // frame.
    f.h.run_frame(); // 10 px: the drag starts and carries all the motion since the press
    const Interaction start = f.frames.back();
    EXPECT_TRUE(start.drag_started);
    EXPECT_TRUE(start.dragging);
    EXPECT_FLOAT_EQ(start.drag_delta.y, -10.0f);
    f.h.run_frame(); // still: dragging with no motion
    EXPECT_TRUE(f.frames.back().dragging);
    EXPECT_FALSE(f.frames.back().drag_started);
    // Once dragging, the delta is per frame: no motion gives 0.
    EXPECT_FLOAT_EQ(f.frames.back().drag_delta.y, 0.0f);
    f.h.move_mouse(200, 230); // far outside: the item keeps the pointer
    f.h.run_frame();
    EXPECT_TRUE(f.frames.back().dragging);
    // From y 30 to y 230 is a 200 px delta, though the pointer is far outside the item.
    EXPECT_FLOAT_EQ(f.frames.back().drag_delta.y, 200.0f);
    EXPECT_FALSE(f.other.hovered);
    f.h.release();
    f.h.run_frame();
    EXPECT_TRUE(f.frames.back().drag_ended);
    EXPECT_FALSE(f.frames.back().dragging);
    // A release that ends a drag is never also a click.
    EXPECT_EQ(f.count(&Interaction::clicked), 0);
    EXPECT_EQ(f.count(&Interaction::drag_started), 1);
    EXPECT_EQ(f.count(&Interaction::drag_ended), 1);
}

TEST(GuiInteraction, AClickOnlyItemNeitherDragsNorClicksWhenThePointerMovesAway) {
    ItemFixture f;
    f.sense = Sense::Click;
    // A 30 px drag on a click-only item gives neither a drag nor a click on release, since the
    // pointer left the threshold.
    f.h.drag({40, 40}, {40, 10}, 3);
    EXPECT_EQ(f.count(&Interaction::dragging), 0);
    EXPECT_EQ(f.count(&Interaction::clicked), 0);
}

TEST(GuiInteraction, DoubleClickNeedsTwoQuickClicksOnTheItem) {
    ItemFixture f;
    f.h.click(40, 40);
    // One pixel away from the first click still counts towards the double click.
    f.h.click(41, 40);
    EXPECT_EQ(f.count(&Interaction::clicked), 2);
    EXPECT_EQ(f.count(&Interaction::double_clicked), 1);
    EXPECT_TRUE(f.frames.back().double_clicked);

    // One second between clicks is too slow for a double click.
    f.h.advance_clock(1.0);
    f.h.click(40, 40);
    EXPECT_EQ(f.count(&Interaction::double_clicked), 1) << "too slow for a double-click";
}

TEST(GuiInteraction, APressOutsideNeverReachesTheItemAndShiftAsksForFineSteps) {
    ItemFixture f;
    // The press at (5, 5) is outside the item; dragging onto it afterwards never makes it held.
    f.h.drag({5, 5}, {40, 40}, 3);
    EXPECT_EQ(f.count(&Interaction::held), 0);
    EXPECT_EQ(f.count(&Interaction::clicked), 0);
    EXPECT_FALSE(f.frames.back().fine);
    f.h.set_modifiers({.shift = true});
    f.h.run_frame();
    EXPECT_TRUE(f.frames.back().fine);
    // After the drag the pointer rests at (40, 40), over the item, so it is hovered and reports
    // the pointer.
    EXPECT_TRUE(f.frames.back().hovered);
    ASSERT_TRUE(f.frames.back().pointer);
    EXPECT_EQ(f.frames.back().pointer->x, 40.0f);
}

TEST(GuiInteraction, AnyClickIsAReleaseWithinTheThresholdOfAnyButtonAnywhere) {
    std::vector<bool> frames;
    auto editor = make_test_editor(
        [&](Context&, ParamSetter&) { in_window([&] { frames.push_back(any_click()); }); });
    Harness h{*editor};
    h.run_frame();
    frames.clear();

    // (300, 200) is on no item; any_click needs no item under the pointer.
    h.move_mouse(300, 200);
    h.press(MouseButton::Right);
    h.run_frame();
    h.move_mouse(305, 200);
    h.release(MouseButton::Right);
    h.run_frame();
    // The press frame gives false, and the release 5 px away, within the threshold, gives true.
    EXPECT_EQ(frames, (std::vector<bool>{false, true})) << "on no item, with any button";

    frames.clear();
    h.drag({300, 200}, {300, 150}, 3);
    // A 50 px drag is over the threshold, so no frame reports a click.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), true), 0) << "a drag is no click";
}

TEST(GuiInteraction, ARightClickOnTheItemIsASecondaryClickAndNoPrimaryOne) {
    struct Case {
        Vec2 press, release;
        bool secondary;
    };
    // Release points at 5 px and 15 px show the threshold; the last case presses on the other item
    // and releases on this one.
    const Case cases[] = {
        {{40, 40}, {40, 40}, true},
        {{40, 40}, {45, 40}, true},   // within the threshold
        {{40, 40}, {55, 40}, false},  // a right drag
        {{120, 40}, {40, 40}, false}, // pressed on the other item
    };
    for (const Case& c : cases) {
        ItemFixture f;
        f.h.move_mouse(c.press.x, c.press.y);
        f.h.press(MouseButton::Right);
        f.h.run_frame();
        f.h.move_mouse(c.release.x, c.release.y);
        f.h.run_frame();
        f.h.release(MouseButton::Right);
        f.h.run_frame();
        EXPECT_EQ(f.count(&Interaction::secondary_clicked), c.secondary ? 1 : 0) << c.release.x;
        EXPECT_EQ(f.count(&Interaction::clicked), 0);
        // Only the left button makes an item held, so a right press or right drag never does.
        EXPECT_EQ(f.count(&Interaction::held), 0) << "a right press holds nothing";
    }
}

} // namespace
} // namespace fw::gui
