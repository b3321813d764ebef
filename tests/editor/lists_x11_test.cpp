// The LFO Shape list in the editor's real X11 window under Xvfb: pointer clicks from the X
// server near the list's left and right sides choose the entry under them.
#include "editor/memory_slots.h"
#include "framework/gui/testing/draw_inspect.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <optional>
#include <string_view>

// Last: it brings Xlib's macros.
#include "editor_x11_window.h"

namespace {

namespace slots = quorvin::editor::slots;

class ListsX11Test : public EditorX11Window {
protected:
    ListsX11Test() : EditorX11Window("editor_lists") {}

    // Where the last frame painted `text` left of x 570 (the page, not the info panel).
    std::optional<fw::gui::Vec2> find(std::string_view text) {
        fw::gui::Context& ctx = view->session().context();
        fw::gui::Context::Current current(ctx);
        const ImDrawData* draw = ImGui::GetDrawData();
        if (draw == nullptr) return std::nullopt;
        for (const auto& run : fw::gui::read_texts(*draw, ctx.fonts()))
            if (run.text == text && run.bounds.max.x < 570.0f) return run.bounds.center();
        return std::nullopt;
    }
    // The open list's window, inside its border.
    std::optional<fw::gui::Rect> open_list() {
        fw::gui::Context::Current current(view->session().context());
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty()) return std::nullopt;
        const ImRect r = g.OpenPopupStack.back().Window->Rect();
        const float border = g.Style.PopupBorderSize;
        return fw::gui::Rect{{r.Min.x + border, r.Min.y + border},
                             {r.Max.x - border, r.Max.y - border}};
    }
    void click_at(float x, float y) {
        click({int(x), int(y)});
        frames(1); // a list opened by the click shows a frame later
    }
};

TEST_F(ListsX11Test, TheShapeListTakesClicksNearItsSides) {
    open();
    slots::selected_tab.set(memory(), 2);
    frames(3);
    const struct {
        const char* shown;
        const char* choice;
        bool left;
        int index;
    } cases[] = {{"Sin", "S&H", true, 4}, {"S&H", "Tri", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const auto menu = find(c.shown);
        ASSERT_TRUE(menu) << c.shown;
        click_at(menu->x, menu->y);
        const auto list = open_list();
        ASSERT_TRUE(list) << "the list opens";
        const auto entry = find(c.choice);
        ASSERT_TRUE(entry && list->contains(*entry)) << c.choice;
        click_at(c.left ? std::ceil(list->min.x) + 1.0f : std::floor(list->max.x) - 2.0f, entry->y);
        EXPECT_EQ(f.params->modulation.mod_shape.index(), c.index);
        EXPECT_FALSE(open_list()) << "the list closes";
    }
}

} // namespace
