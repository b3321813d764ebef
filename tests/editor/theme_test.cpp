/*
 * Checks the editor's look in three layers. First the base palette that Theme::apply installs into
 * a bare Context, then the widget visuals and fills that editor_build lays over it, read both from
 * the kit's Style and from ImGui's own ImGuiStyle. Last, what actually gets painted, found by
 * colour in rendered frames while the Harness moves, presses and releases the pointer. The
 * editor's widget visuals differ from the palette's (hovered bg_fill 0x27272A against 0x323C32),
 * so the build callback must run after the theme.
 */
#include "editor/editor_style.h"
#include "editor_fixture.h"
#include "framework/gui/widgets.h"
#include "gui/theme.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace {

using fw::gui::Color32;
using fw::gui::Stroke;
using fw::gui::WidgetVisuals;
using pellmor::gui::Rgba;
using pellmor::gui::Theme;

// Shifting and then truncating to uint8_t keeps one byte per channel and always sets alpha to 255,
// e.g. 0x27272A becomes {0x27, 0x27, 0x2A, 255}.
constexpr Rgba rgb(uint32_t v) {
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255};
}

TEST(Theme, ThePaletteIsFixedAndComplete) {
    const Theme t = Theme::current();
    EXPECT_EQ(t, Theme::current());
    EXPECT_EQ(t, Theme::default_theme());
    // With no padding and only Rgba fields, the struct can be walked as an array from its first
    // field, which is what the slots pointer below relies on; the expected table follows that
    // field order.
    static_assert(sizeof(Theme) == Theme::slot_count * sizeof(Rgba));

    const Rgba* slots = &t.background;
    const uint32_t expected[Theme::slot_count] = {
        0x09090B, 0x18181B, 0x1F1F23, 0x27272A, 0xFAFAFA, 0xA1A1AA, 0x71717A,
        0x27272A, 0x18181B, 0x27272A, 0x343438, 0xA1A1AA, 0x94A3B8, 0xCBD5E1,
        0x18181B, 0x343438, 0x94A3B8, 0x18181B, 0x4ADE80, 0xFACC15, 0xF87171};
    for (int i = 0; i < Theme::slot_count; ++i)
        EXPECT_EQ(slots[i], rgb(expected[i])) << "slot " << i;
    // Two slots are also checked by name, so that the table's order is tied to the real field
    // names.
    EXPECT_EQ(t.border, rgb(0x27272A));
    EXPECT_EQ(t.error, rgb(0xF87171));
}

TEST(Theme, ApplyInstallsTheKitVisualsAndTextStyles) {
    fw::gui::Context ctx(fw::gui::FontConfig{});
    Theme::apply(ctx);
    const fw::gui::Style& s = ctx.style();
    const auto& w = s.visuals.widgets;
    const auto base = fw::gui::Visuals::dark();
    EXPECT_EQ(s.visuals.window_fill, Color32::hex(0x18181B));
    EXPECT_EQ(s.visuals.window_stroke, (Stroke{1.0f, Color32::hex(0x27272A)}));
    EXPECT_EQ(s.visuals.window_corner_radius, 6.0f);
    EXPECT_EQ(s.visuals.panel_fill, Color32::hex(0x09090B));
    EXPECT_EQ(w.hovered.bg_fill, Color32::hex(0x27272A));
    EXPECT_EQ(w.active.bg_fill, Color32::hex(0x343438));
    EXPECT_EQ(s.visuals.selection.bg_fill, Color32::hex(0x94A3B8));
    // Theme::apply leaves some visuals alone, so these still equal Visuals::dark().
    EXPECT_EQ(w.open, base.widgets.open) << "the open state keeps the base values";
    EXPECT_EQ(w.inactive.weak_bg_fill, base.widgets.inactive.weak_bg_fill);

    EXPECT_EQ(s.text_styles.small, fw::gui::FontId::proportional(10.0f));
    EXPECT_EQ(s.text_styles.body, fw::gui::FontId::proportional(12.0f));
    EXPECT_EQ(s.text_styles.button, fw::gui::FontId::proportional(12.0f));
    EXPECT_EQ(s.text_styles.heading, fw::gui::FontId::proportional(16.0f));
    EXPECT_EQ(s.text_styles.monospace, fw::gui::FontId::monospace(11.0f));
    EXPECT_EQ(s.spacing.item_spacing, (fw::gui::Vec2{8.0f, 8.0f}));
    EXPECT_EQ(s.spacing.button_padding, (fw::gui::Vec2{8.0f, 4.0f}));
    EXPECT_EQ(s.spacing.window_margin, fw::gui::Margin::same(12.0f));
    EXPECT_EQ(s.spacing.interact_size, (fw::gui::Vec2{40.0f, 18.0f}));
}

// The rows compare whole WidgetVisuals in field order; the last number is 1 only for hovered and
// active, matching the 1 px growth measured on a hovered button below.
TEST(EditorStyle, TheWidgetVisualsInForceAfterTheBuildCallback) {
    EditorFixture f;
    auto h = f.open();
    const fw::gui::Visuals& v = h->context().style().visuals;
    const auto none = Stroke::none();
    const auto stroke = [](uint32_t c) { return Stroke{1.0f, Color32::hex(c)}; };
    struct Row {
        const char* state;
        // A reference, so each row reads the live style of the opened editor.
        const WidgetVisuals& actual;
        WidgetVisuals expected;
    };
    const Row rows[] = {
        {"non-interactive",
         v.widgets.noninteractive,
         {Color32::hex(0x18181B), Color32::hex(0x1B1B1B), stroke(0x27272A), stroke(0xA1A1AA), 4,
          0}},
        {"inactive",
         v.widgets.inactive,
         {Color32::hex(0x282D28, 180), Color32::hex(0x232823, 160), none, stroke(0xA1A1AA), 4, 0}},
        {"hovered",
         v.widgets.hovered,
         {Color32::hex(0x323C32, 200), Color32::hex(0x2D372D, 180), stroke(0x969696),
          stroke(0xFAFAFA), 4, 1}},
        {"active",
         v.widgets.active,
         {Color32::hex(0x3C4B3C, 220), Color32::hex(0x374637, 200), stroke(0xFFFFFF),
          stroke(0xFAFAFA), 4, 1}},
        {"open",
         v.widgets.open,
         {Color32::hex(0x324132, 210), Color32::hex(0x2D3C2D, 190), stroke(0x3C3C3C),
          stroke(0xD2D2D2), 2, 0}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.actual, r.expected) << r.state;

    EXPECT_EQ(v.window_fill, Color32::hex(0x191E19, 245));
    EXPECT_EQ(v.popup_shadow, fw::gui::Shadow::none());
    EXPECT_EQ(v.window_shadow, (fw::gui::Shadow{{10, 20}, 15, 0, Color32::rgba(0, 0, 0, 96)}));
    EXPECT_EQ(v.selection.bg_fill, Color32::hex(0x3C503C, 180));
    EXPECT_EQ(v.selection.stroke, stroke(0x506450));
    EXPECT_EQ(v.menu_corner_radius, 6.0f);
    EXPECT_EQ(v.extreme_bg, Color32::hex(0x0A0A0A));
    EXPECT_EQ(v.hyperlink, Color32::hex(0x5AAAFF));
    EXPECT_EQ(v.warn, Color32::hex(0xFF8F00));
    EXPECT_EQ(v.error, Color32::hex(0xFF0000));
    EXPECT_EQ(v.text_cursor.stroke, (Stroke{2.0f, Color32::hex(0xC0DEFF)}));

    // What ImGui itself paints with: labels, buttons at rest and hovered.
    fw::gui::Context::Current current(h->context());
    const ImGuiStyle& im = ImGui::GetStyle();
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(im.Colors[ImGuiCol_Text]),
              Color32::hex(0xA1A1AA).packed());
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(im.Colors[ImGuiCol_Button]),
              Color32::hex(0x232823, 160).packed());
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(im.Colors[ImGuiCol_ButtonHovered]),
              Color32::hex(0x2D372D, 180).packed());
    EXPECT_EQ(im.ItemSpacing.x, 8.0f);
    EXPECT_EQ(im.FramePadding.y, 4.0f);
}

// Three frames drawn in the first opening must not leave the style changed for the next one.
TEST(EditorStyle, EveryOpeningGetsTheSameStyle) {
    EditorFixture f;
    fw::gui::Style first;
    {
        auto h = f.open();
        h->run_frames(3);
        first = h->context().style();
    }
    auto h = f.open();
    EXPECT_EQ(h->context().style(), first);
}

} // namespace

namespace {

TEST(EditorStyle, AButtonAtRestHoveredAndHeld) {
    // A button drawn with the editor's style, in a window of its own.
    fw::gui::EditorConfig config;
    config.state = std::make_shared<fw::gui::EditorState>(fw::gui::Size{200, 100});
    config.build = &quorvin::editor::editor_build;
    config.fonts = quorvin::editor::editor_fonts();
    int clicks = 0;
    config.update = [&](fw::gui::Context& ctx, fw::ParamSetter&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        // NoBackground, so the only fills drawn are the button's own.
        ImGui::Begin("##t", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::SetCursorScreenPos(ImVec2(40, 40));
        // The button's result is added, so each click counts once.
        clicks += fw::gui::button(ctx, "Save");
        ImGui::End();
    };
    fw::gui::Editor editor(std::move(config));
    fw::gui::Harness h(editor);

    // (5, 5) lies outside a button placed at (40, 40), so the button is drawn at rest.
    h.move_mouse(5, 5);
    h.run_frames(2);
    const auto rest = h.bounds_of(Color32::hex(0x232823, 160));
    ASSERT_TRUE(rest);
    const auto rest_text = h.find_text("Save");
    ASSERT_TRUE(rest_text);
    EXPECT_EQ(rest_text->color, Color32::hex(0xA1A1AA));
    EXPECT_EQ(rest_text->font, fw::gui::FontId::proportional(12.0f));

    // (50, 48) is inside the button.
    h.move_mouse(50, 48);
    h.run_frames(2);
    const auto hovered = h.bounds_of(Color32::hex(0x2D372D, 180));
    ASSERT_TRUE(hovered);
    EXPECT_EQ(h.find_text("Save")->color, Color32::hex(0xFAFAFA));
    // Hovered, the frame's left edge moves 1 px left and its bottom edge 1 px down.
    EXPECT_NEAR(hovered->min.x, rest->min.x - 1.0f, 0.01f) << "the frame grows by 1 px";
    EXPECT_NEAR(hovered->max.y, rest->max.y + 1.0f, 0.01f);
    EXPECT_TRUE(h.bounds_of(Color32::hex(0x969696))) << "hovered frame stroke";

    // Press and release each get a frame; the click is counted only once the button is released.
    h.press();
    h.run_frame();
    EXPECT_TRUE(h.bounds_of(Color32::hex(0x374637, 200)));
    h.release();
    h.run_frame();
    EXPECT_EQ(clicks, 1);
}

} // namespace

namespace {

TEST(EditorStyle, WindowsAndPopupsAreFilledWithTheWindowFill) {
    fw::gui::EditorConfig config;
    config.state = std::make_shared<fw::gui::EditorState>(fw::gui::Size{300, 200});
    config.build = &quorvin::editor::editor_build;
    config.fonts = quorvin::editor::editor_fonts();
    config.update = [](fw::gui::Context&, fw::ParamSetter&) {
        ImGui::SetNextWindowPos(ImVec2(20, 30));
        ImGui::SetNextWindowSize(ImVec2(120, 80));
        ImGui::Begin("##dialog", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(200, 30));
        ImGui::BeginTooltip();
        ImGui::Dummy(ImVec2(40, 20));
        ImGui::EndTooltip();
    };
    fw::gui::Editor editor(std::move(config));
    fw::gui::Harness h(editor);
    h.run_frames(3);

    // bounds_of spans every pixel of the colour, so a right edge past 200 shows the tooltip was
    // filled too.
    const auto fill = h.bounds_of(Color32::hex(0x191E19, 245));
    ASSERT_TRUE(fill) << "window fill #191E19 at alpha 245";
    EXPECT_NEAR(fill->min.x, 20.0f, 1.0f) << "the window";
    EXPECT_NEAR(fill->min.y, 30.0f, 1.0f);
    EXPECT_GT(fill->max.x, 200.0f) << "the tooltip";
    // This update draws no panel, so the panel colour must not appear anywhere.
    EXPECT_FALSE(h.bounds_of(Color32::hex(0x09090B))) << "the panel fill is for panels only";
}

} // namespace
