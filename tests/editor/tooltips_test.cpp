// Tooltips stay inside the window wherever the pointer is, and a long one wraps.
#include "editor/tooltip.h"
#include "editor_fixture.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace {

using fw::gui::Rect;
using fw::gui::Vec2;

// The tooltip the last frame showed, if any.
std::optional<Rect> shown_tooltip(fw::gui::Context& ctx) {
    // Makes ctx current, so GetCurrentContext lists this context's windows.
    fw::gui::Context::Current current(ctx);
    // Takes the first tooltip window that is active and not hidden, and returns the rectangle
    // given by its position and size.
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active && !w->Hidden)
            return Rect{{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
    return std::nullopt;
}

void expect_inside(Rect tip, Vec2 window) {
    EXPECT_GE(tip.min.x, 0.0f);
    EXPECT_GE(tip.min.y, 0.0f);
    EXPECT_LE(tip.max.x, window.x);
    EXPECT_LE(tip.max.y, window.y);
}

// Plain concatenation; times of 0 or less gives an empty string.
std::string repeated(std::string_view word, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += word;
    return text;
}

TEST(Tooltips, ALongOneWrapsAndStaysInsideTheWindowWhereverThePointerIs) {
    // Forty copies of "Wide " make 200 characters, far more than fits on one line.
    const std::string text = repeated("Wide ", 40);
    WidgetFixture f(
        [&](fw::gui::Context& ctx, fw::ParamSetter&) { quorvin::editor::show_tooltip(ctx, text); });
    f.open();
    const Vec2 window{400.0f, 300.0f};
    // The corners and edge midpoints of the 400 x 300 window, each 2 px in from the edges.
    const Vec2 points[] = {{2, 2},     {200, 2}, {398, 2},   {2, 150},
                           {398, 150}, {2, 298}, {200, 298}, {398, 298}};
    for (const Vec2 p : points) {
        SCOPED_TRACE(testing::Message() << "pointer at " << p.x << ", " << p.y);
        f.h->move_mouse(p.x, p.y);
        f.h->run_frames(2); // a tooltip is measured in its first frame, shown from its second
        const auto tip = shown_tooltip(f.h->context());
        ASSERT_TRUE(tip);
        expect_inside(*tip, window);
        // 20 px is allowed beyond the wrap width.
        EXPECT_LE(tip->width(), quorvin::editor::tooltip_wrap_width + 20.0f);
    }
    int lines = 0;
    // Each wrapped line is a separate text run, so more than one run holding "Wide" means the text
    // wrapped.
    for (const auto& run : f.h->texts())
        lines += run.text.find("Wide") != std::string::npos;
    EXPECT_GT(lines, 1) << "wrapped";
}

// The selector's tooltip with the whole of a long name, by either end of the selector.
TEST(Tooltips, TheSelectorsFullNameStaysInsideTheEditorWindow) {
    EditorFixture f;
    auto h = f.open();
    f.viz->set_current_preset_name(repeated("Wide ", 40));
    h->run_frames(2);
    std::optional<fw::gui::TextRun> shown;
    for (const auto& run : h->texts())
        if (run.color == fw::gui::Color32::hex(0x8CB48C) && run.bounds.max.y < 100.0f) shown = run;
    ASSERT_TRUE(shown);
    // The pointer goes to the left end and then the right end of the shown name.
    for (const float x : {shown->bounds.min.x, shown->bounds.max.x}) {
        h->move_mouse(x, shown->bounds.center().y);
        h->run_frames(3);
        const auto tip = shown_tooltip(h->context());
        ASSERT_TRUE(tip);
        expect_inside(*tip, {900.0f, 580.0f});
    }
}

} // namespace
