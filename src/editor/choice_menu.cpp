/*
 * Draws the pages' choice menus straight onto the window's draw list. choice_menu paints a button
 * showing the current text and a down arrow, opens a popup named "list" under it on a click, lists
 * the choices through entry while it is open, and returns the index clicked. Hover and clicks come
 * from the framework's interact. Colours go through scoped, so that the menu dims inside a
 * disabled scope.
 */
#include "editor/choice_menu.h"

#include "editor/colors.h"
#include "editor/paint.h"
#include "framework/gui/interaction.h"
#include "framework/gui/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace quorvin::editor {

namespace {

constexpr fw::gui::FontId menu_font = fw::gui::FontId::proportional(10.0f);

// One entry of the open list; true when clicked.
bool entry(Ui& ui, ImFont* f, std::string_view text, bool selected, float width, float inset) {
    const fw::gui::Vec2 pad = ui.style().spacing.button_padding;
    const float height = f->FontSize + pad.y;
    const fw::gui::Interaction item =
        fw::gui::interact(ui, text, {width, height}, fw::gui::Sense::Click);
    const auto& widgets = ui.style().visuals.widgets;
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const ImVec2 min(item.rect.min.x, item.rect.min.y);
    const ImVec2 max(item.rect.max.x, item.rect.max.y);
    if (selected)
        draw.AddRectFilled(min, max, ui.style().visuals.selection.bg_fill.packed(),
                           widgets.inactive.corner_radius);
    if (item.hovered || item.held)
        draw.AddRectFilled(min, max, widgets.hovered.weak_bg_fill.packed(),
                           widgets.hovered.corner_radius);
    const Color32 color = item.hovered || item.held || selected ? widgets.hovered.fg_stroke.color
                                                                : widgets.inactive.fg_stroke.color;
    // The entry is one padding taller than the font and the text sits half a padding down, so it
    // is centred vertically; across, it starts the list's inset plus half a padding in.
    paint_text(ui, draw, {min.x + inset + pad.x * 0.5f, min.y + pad.y * 0.5f}, text, menu_font,
               color);
    return item.clicked;
}

} // namespace

bool begin_list(const char* id) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        ImVec2(0.0f, ImGui::GetStyle().WindowPadding.y));
    // The padding only has to be in effect while the popup window begins, so it is popped right
    // after.
    const bool open = ImGui::BeginPopup(id, ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    return open;
}

Color32 scoped(Color32 c) {
    // Scales the alpha by the style's current alpha, which is lower inside a disabled scope; for
    // example, alpha 200 at style alpha 0.5 gives 100.
    return with_alpha(c, alpha_of(static_cast<float>(c.a) * ImGui::GetStyle().Alpha));
}

std::optional<int> choice_menu(Ui& ui, const ChoiceMenu& menu) {
    ImFont* f = ui.font(menu_font);
    const fw::gui::Vec2 pad = ui.style().spacing.button_padding;
    // At least the style's interact height, so a small font never makes the button shorter than
    // other widgets.
    const float height = std::max(f->FontSize + 2.0f * pad.y, ui.style().spacing.interact_size.y);

    ImGui::PushID(menu.id.data(), menu.id.data() + menu.id.size());
    // Read before the button's press is handled, so the colours and the closing flag use the state
    // from the start of this frame.
    const bool open = ImGui::IsPopupOpen("list");
    const fw::gui::Interaction button =
        fw::gui::interact(ui, "button", {menu.width, height}, fw::gui::Sense::Click);
    // A press on the button of an open list closes the list (any press outside
    // does); the click that follows must not open it again.
    const fw::gui::Id closing = fw::gui::Id::of("choice_menu_closing").with(menu.id);
    // On the frame of the press, stores whether the list was open. The list closes on that press,
    // and the click on release then finds the flag set and does not reopen it.
    if (button.held && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        ui.memory().insert(closing, open);
    if (button.clicked && !ui.memory().get_or(closing, false)) ImGui::OpenPopup("list");

    const auto& widgets = ui.style().visuals.widgets;
    const fw::gui::WidgetVisuals& v = open             ? widgets.open
                                      : button.held    ? widgets.active
                                      : button.hovered ? widgets.hovered
                                                       : widgets.inactive;
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    // Grows by the state's expansion on every side, so the drawn button can be larger than the
    // area that takes clicks.
    const ImVec2 min(button.rect.min.x - v.expansion, button.rect.min.y - v.expansion);
    const ImVec2 max(button.rect.max.x + v.expansion, button.rect.max.y + v.expansion);
    draw.AddRectFilled(min, max, scoped(v.weak_bg_fill).packed(), v.corner_radius);
    if (v.bg_stroke.width > 0.0f)
        draw.AddRect(min, max, scoped(v.bg_stroke.color).packed(), v.corner_radius, 0,
                     v.bg_stroke.width);
    const float cy = (button.rect.min.y + button.rect.max.y) * 0.5f;
    // The text keeps clear of the arrow; the arrow keeps its place.
    const float arrow = f->FontSize * 0.35f;
    // The arrow's centre sits half a padding plus its half-width in from the right edge; the text
    // is clipped one pixel short of the arrow's left corner.
    const float arrow_x = button.rect.max.x - pad.x * 0.5f - arrow;
    const Vec2 text_min{button.rect.min.x + pad.x * 0.5f, cy - f->FontSize * 0.5f};
    draw.PushClipRect(im(text_min), ImVec2(arrow_x - arrow - 1.0f, button.rect.max.y), true);
    paint_text(ui, draw, text_min, menu.shown, menu_font,
               scoped(menu.text_color.value_or(v.fg_stroke.color)));
    draw.PopClipRect();
    draw.AddTriangleFilled(ImVec2(arrow_x - arrow, cy - arrow * 0.5f),
                           ImVec2(arrow_x + arrow, cy - arrow * 0.5f),
                           ImVec2(arrow_x, cy + arrow * 0.6f), scoped(v.fg_stroke.color).packed());

    std::optional<int> chosen;
    // The list opens 2 px under the button and is at least as wide as the button.
    ImGui::SetNextWindowPos(ImVec2(button.rect.min.x, button.rect.max.y + 2.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(menu.width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    if (begin_list("list")) {
        const float inset = ImGui::GetStyle().WindowPadding.x;
        // Wide enough for the longest choice plus padding and both insets.
        float width = menu.width;
        for (std::string_view choice : menu.choices)
            width = std::max(width, text_size(ui, choice, menu_font).x + pad.x + 2.0f * inset);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 1.0f));
        for (std::size_t i = 0; i < menu.choices.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            // The current entry is highlighted. A click on any entry, the current one included, is
            // returned and closes the list.
            if (entry(ui, f, menu.choices[i], static_cast<int>(i) == menu.current, width, inset)) {
                chosen = static_cast<int>(i);
                ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
        }
        ImGui::PopStyleVar();
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return chosen;
}

} // namespace quorvin::editor
