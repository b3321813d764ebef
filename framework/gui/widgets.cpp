/*
 * Draws the editor's basic widgets straight into the current ImGui window's draw list, and moves
 * its layout cursor by hand, so spacing and pixel placement follow the Style held by a Context
 * rather than ImGui's defaults. Sizes come from the Context's fonts and the style's spacing. Each
 * interactive widget asks interact() for its rect and state, picks that state's visuals through
 * item_visuals, then paints the fill, the outline and the content. Every function reads the
 * current window or its draw list, so all of them must run while an ImGui window is being built.
 */
#include "framework/gui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace fw::gui {

// Raising CursorMaxPos as well as CursorPos makes the space count toward the window's content
// size. No item is submitted, so the item spacing before the next item still applies on top of
// `amount`.
void add_space(float amount) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y += amount;
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

// SameLine's spacing argument replaces the style's item spacing, so that spacing is added back in:
// with ItemSpacing.x of 8 and an amount of 4, the next item starts 12 px after the previous one.
void add_space_x(float amount) {
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + amount);
}

// Measured against WorkRect rather than ImGui's content region. Each axis is clamped at zero once
// the cursor has passed the edge.
Vec2 available() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 cursor = window->DC.CursorPos;
    return {std::max(window->WorkRect.Max.x - cursor.x, 0.0f),
            std::max(window->WorkRect.Max.y - cursor.y, 0.0f)};
}

// Measured at the font's own size with no wrapping; only the width of the result is kept.
float text_width(const Context& ctx, std::string_view text, FontId font) {
    ImFont* f = ctx.font(font);
    return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// The font and colour are pushed around this one text item and popped in reverse order, so the
// next widget sees ImGui's stacks as they were.
void label(const Context& ctx, std::string_view text, FontId font, std::optional<Color32> color) {
    ImGui::PushFont(ctx.font(font));
    const Color32 c = color.value_or(ctx.style().visuals.widgets.noninteractive.fg_stroke.color);
    ImGui::PushStyleColor(ImGuiCol_Text, c.packed());
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// Example: with 300 px available and content 100 wide, the pad is 100. Content 101 wide gives
// 99.5, which is kept exactly because it is a multiple of 1/32. Content wider than 300 gives a
// negative half, which is clamped to 0.
void center_next(float content_width) {
    const float available = ImGui::GetContentRegionAvail().x;
    const float pad =
        std::round(std::max((available - content_width) * 0.5f, 0.0f) * 32.0f) / 32.0f;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + pad);
}

// The position is read before Dummy moves the cursor. Flooring the item's middle picks a whole
// pixel row, as horizontal_line expects: with spacing 8 and the cursor at y 100.3, the line lies
// on row 104.
void separator(const Context& ctx, float spacing) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float width = available().x;
    ImGui::Dummy(ImVec2(width, spacing));
    horizontal_line(*ImGui::GetWindowDrawList(), p.x, p.x + width, std::floor(p.y + spacing * 0.5f),
                    ctx.style().visuals.widgets.noninteractive.bg_stroke);
}

void horizontal_line(ImDrawList& draw, float x0, float x1, float row, Stroke stroke) {
    // AddLine itself moves both ends by half a pixel onto the pixel centres; adding another
    // half here would straddle two rows at half strength each.
    draw.AddLine(ImVec2(x0, row), ImVec2(x1, row), stroke.color.packed(), stroke.width);
}

// Held is checked first, so an item that is both held and hovered shows the active visuals.
const WidgetVisuals& item_visuals(const Context& ctx, const Interaction& item) {
    const Widgets& w = ctx.style().visuals.widgets;
    if (item.held) return w.active;
    if (item.hovered) return w.hovered;
    return w.inactive;
}

// The item is a square of the interaction height, while the drawn box stays 14 px, centred
// vertically and flush with the item's left edge; the state's expansion grows the box on every
// side. The flip happens before drawing, so the tick already shows in the frame of the click.
bool checkbox(Context& ctx, std::string_view id, bool& checked) {
    constexpr float box = 14.0f;
    const float height = ctx.style().spacing.interact_size.y;
    const Interaction item = interact(ctx, id, {height, height}, Sense::Click);
    if (item.clicked) checked = !checked;

    const WidgetVisuals& v = item_visuals(ctx, item);
    const float cy = (item.rect.min.y + item.rect.max.y) * 0.5f;
    const ImVec2 min(item.rect.min.x - v.expansion, cy - box * 0.5f - v.expansion);
    const ImVec2 max(item.rect.min.x + box + v.expansion, cy + box * 0.5f + v.expansion);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, v.bg_fill.packed(), v.corner_radius);
    if (v.bg_stroke.width > 0.0f)
        draw->AddRect(min, max, v.bg_stroke.color.packed(), v.corner_radius, 0, v.bg_stroke.width);
    if (checked) {
        // The tick's three points lie 4 px around the box's centre: left, bottom, then top right.
        const float cx = item.rect.min.x + box * 0.5f;
        const ImVec2 tick[] = {ImVec2(cx - 4.0f, cy), ImVec2(cx, cy + 4.0f),
                               ImVec2(cx + 4.0f, cy - 4.0f)};
        draw->AddPolyline(tick, 3, v.fg_stroke.color.packed(), 0, v.fg_stroke.width);
    }
    return item.clicked;
}

// The size is worked out before interact() so the click area matches what is drawn. Example: text
// 40x10, padding 8x4, interaction height 20, not small: the width is 40+16 = 56 and the height is
// max(10+8, 20) = 20, each then raised to look.min_size if that is larger.
bool button(Context& ctx, std::string_view text, const ButtonLook& look) {
    const Style& style = ctx.style();
    ImFont* f = ctx.font(look.font.value_or(style.text_styles.button));
    const ImVec2 text_size =
        f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    const Vec2 pad{style.spacing.button_padding.x,
                   look.small ? 0.0f : style.spacing.button_padding.y};
    const float least_height = look.small ? 0.0f : style.spacing.interact_size.y;
    const Vec2 size{std::max(text_size.x + 2.0f * pad.x, look.min_size.x),
                    std::max({text_size.y + 2.0f * pad.y, least_height, look.min_size.y})};

    const Interaction item = interact(ctx, text, size, Sense::Click);
    const ImVec2 min(item.rect.min.x, item.rect.min.y);
    const WidgetVisuals& v = item_visuals(ctx, item);
    const float radius = look.corner_radius.value_or(v.corner_radius);
    // The frame grows by the state's expansion, but the text is centred in the ungrown size, so it
    // does not move between states.
    const ImVec2 grown_min(min.x - v.expansion, min.y - v.expansion);
    const ImVec2 grown_max(min.x + size.x + v.expansion, min.y + size.y + v.expansion);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(grown_min, grown_max, look.fill.value_or(v.weak_bg_fill).packed(), radius);
    if (v.bg_stroke.width > 0.0f)
        draw->AddRect(grown_min, grown_max, v.bg_stroke.color.packed(), radius, 0,
                      v.bg_stroke.width);
    const ImVec2 text_pos(min.x + (size.x - text_size.x) * 0.5f,
                          min.y + (size.y - text_size.y) * 0.5f);
    draw->AddText(f, f->FontSize, text_pos, look.text.value_or(v.fg_stroke.color).packed(),
                  text.data(), text.data() + text.size());
    return item.clicked;
}

} // namespace fw::gui
