// The preset selector's tooltip with a long name in the editor's real X11 window under Xvfb:
// the pointer, moved there by the X server, finds it inside the 900 x 580 window.
#include "framework/gui/testing/draw_inspect.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

// Last: it brings Xlib's macros.
#include "editor_x11_window.h"

namespace {

class TooltipsX11Test : public EditorX11Window {
protected:
    TooltipsX11Test() : EditorX11Window("editor_tooltips") {}

    // The tooltip the last frame showed, if any.
    std::optional<fw::gui::Rect> shown_tooltip() {
        fw::gui::Context::Current current(view->session().context());
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active && !w->Hidden)
                return fw::gui::Rect{{w->Pos.x, w->Pos.y},
                                     {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
        return std::nullopt;
    }
    // The selector's text, read back from the last frame.
    std::optional<fw::gui::Rect> selector() {
        fw::gui::Context& ctx = view->session().context();
        fw::gui::Context::Current current(ctx);
        const ImDrawData* draw = ImGui::GetDrawData();
        if (draw == nullptr) return std::nullopt;
        for (const auto& run : fw::gui::read_texts(*draw, ctx.fonts()))
            if (run.color == fw::gui::Color32::hex(0x8CB48C) && run.bounds.max.y < 100.0f)
                return run.bounds;
        return std::nullopt;
    }
};

TEST_F(TooltipsX11Test, ALongPresetNamesTooltipStaysInsideTheWindow) {
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "Wide ";
    f.viz->set_current_preset_name(name);
    open();
    const auto shown = selector();
    ASSERT_TRUE(shown);
    for (const float x : {shown->min.x + 1.0f, shown->max.x - 1.0f}) {
        pointer(MotionNotify, {int(x), int(shown->center().y)});
        frames(3);
        const auto tip = shown_tooltip();
        ASSERT_TRUE(tip) << "at x " << x;
        EXPECT_GE(tip->min.x, 0.0f);
        EXPECT_GE(tip->min.y, 0.0f);
        EXPECT_LE(tip->max.x, 900.0f);
        EXPECT_LE(tip->max.y, 580.0f);
    }
    keep_picture("long_name");
}

} // namespace
