#include "framework/gui/testing/harness.h"
#include "test_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <string>

namespace fw::gui {
namespace {

struct Seen {
    int clicks = 0;
    int double_clicks = 0;
    int releases = 0;
    float wheel = 0.0f;
    bool shift = false;
    bool mouse_valid = false;
    ImVec2 mouse;
};

TEST(GuiInput, AClickWithinOneFrameIsSeenAsPressThenRelease) {
    Seen seen;
    auto editor = make_test_editor([&](Context&, ParamSetter&) {
        seen.clicks += ImGui::IsMouseClicked(ImGuiMouseButton_Left);
        seen.double_clicks += ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        seen.releases += ImGui::IsMouseReleased(ImGuiMouseButton_Left);
        seen.mouse = ImGui::GetIO().MousePos;
    });
    Harness h(*editor);
    // Press and release arrive before the same frame: they must not cancel out.
    h.move_mouse(20, 30);
    h.press();
    h.release();
    h.run_frame();
    EXPECT_EQ(seen.clicks, 1);
    EXPECT_EQ(seen.releases, 0);
    h.run_frame();
    EXPECT_EQ(seen.releases, 1);
    EXPECT_EQ(seen.mouse.x, 20.0f);

    // A second quick click is a double click; one after a long pause is not.
    h.click(20, 30);
    EXPECT_EQ(seen.double_clicks, 1);
    h.advance_clock(2.0);
    h.click(20, 30);
    EXPECT_EQ(seen.double_clicks, 1);
    EXPECT_EQ(seen.clicks, 3);
}

TEST(GuiInput, WheelModifiersAndLeavingTheWindow) {
    Seen seen;
    auto editor = make_test_editor([&](Context&, ParamSetter&) {
        seen.wheel = ImGui::GetIO().MouseWheel;
        seen.shift = ImGui::GetIO().KeyShift;
        seen.mouse_valid = ImGui::IsMousePosValid();
    });
    Harness h(*editor);
    h.scroll(1.0f);
    h.scroll(1.0f);
    h.set_modifiers({.shift = true});
    h.run_frame();
    EXPECT_EQ(seen.wheel, 2.0f);
    EXPECT_TRUE(seen.shift);
    h.mouse_leave();
    h.run_frame();
    EXPECT_EQ(seen.wheel, 0.0f) << "wheel steps count once";
    EXPECT_FALSE(seen.mouse_valid);
}

// An editor of one text field at (10, 10), 200 wide, editing `text`; `each_frame` runs first.
std::unique_ptr<Editor> text_field_editor(
    std::string& text, std::function<void()> each_frame = [] {}) {
    return make_test_editor([&text, each_frame](Context&, ParamSetter&) {
        each_frame();
        in_window([&] {
            ImGui::SetCursorScreenPos(ImVec2(10, 10));
            ImGui::SetNextItemWidth(200);
            ImGui::InputText("##name", text.data(), text.size());
        });
    });
}

TEST(GuiInput, KeyboardIsWantedOnlyWhileATextFieldIsBeingEdited) {
    std::string text(32, '\0');
    auto editor = text_field_editor(text);
    Harness h(*editor);
    h.run_frame();
    EXPECT_FALSE(h.context().wants_keyboard()) << "keys go on to the host";

    h.click(20, 15);
    h.type("Warm ×");
    h.run_frame();
    EXPECT_TRUE(h.context().wants_keyboard());
    h.key(Key::Backspace, true);
    h.key(Key::Backspace, false);
    h.run_frames(2);
    EXPECT_STREQ(text.c_str(), "Warm ");

    // Escape ends the edit; ImGui reports the change one frame later.
    h.key(Key::Escape, true);
    h.key(Key::Escape, false);
    h.run_frames(3);
    EXPECT_FALSE(h.context().wants_keyboard());
}

// ImGui redoes with Ctrl+Shift+Z only in its macOS mode; the editor takes it as redo everywhere.
TEST(GuiInput, CtrlShiftZRedoesInATextField) {
    std::string text(32, '\0');
    bool shift_seen = false;
    auto editor = text_field_editor(text, [&] { shift_seen = ImGui::GetIO().KeyShift; });
    Harness h(*editor);
    h.run_frame();
    h.click(20, 15);
    h.type("Warm");
    h.run_frame();
    const auto press = [&](Modifiers m, Key k) {
        h.set_modifiers(m);
        h.key(k, true);
        h.key(k, false);
        h.set_modifiers({});
        h.run_frames(2);
    };
    press({.ctrl = true}, Key::Z);
    ASSERT_STRNE(text.c_str(), "Warm") << "undone";
    press({.ctrl = true, .shift = true}, Key::Z);
    EXPECT_STREQ(text.c_str(), "Warm");

    // With Z let go and Shift still held, the field sees Shift again.
    h.set_modifiers({.ctrl = true, .shift = true});
    h.key(Key::Z, true);
    h.run_frame();
    EXPECT_FALSE(shift_seen);
    h.key(Key::Z, false);
    h.run_frame();
    EXPECT_TRUE(shift_seen);

    // The window loses the keys with Z held: Z's release goes elsewhere, and Shift counts again.
    h.key(Key::Z, true);
    h.run_frame();
    ASSERT_FALSE(shift_seen);
    h.context().input().push(InputEvent::focus(false));
    h.run_frame();
    h.set_modifiers({.shift = true});
    h.run_frame();
    EXPECT_TRUE(shift_seen);
}

} // namespace
} // namespace fw::gui
