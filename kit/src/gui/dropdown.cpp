#include "gui/dropdown.h"

#include "framework/gui/id.h"
#include "gui/paint.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace pellmor::gui {

namespace {

constexpr fw::gui::FontId item_font = fw::gui::FontId::proportional(10.0f);
constexpr float popup_margin = 2.0f;
constexpr float row_height = 20.0f;
constexpr float row_width = 86.0f; // the button's width less the margins

// Which list is open in this context, by the identifier of its button.
constexpr fw::gui::Id open_popup_key = fw::gui::Id::of("pellmor.gui.open_popup");

bool is_open(const fw::gui::Context& ctx, ImGuiID id) {
    return ctx.memory().get_or<ImGuiID>(open_popup_key, 0) == id;
}
void open(fw::gui::Context& ctx, ImGuiID id) {
    ctx.memory().insert<ImGuiID>(open_popup_key, id);
}
// Only the list that is open closes: another may have opened in this frame.
void close(fw::gui::Context& ctx, ImGuiID id) {
    if (is_open(ctx, id)) ctx.memory().remove(open_popup_key);
}

void text_at(fw::gui::Context& ctx, ImDrawList& draw, float x, const fw::gui::Rect& row,
             std::string_view text, Rgba color) {
    ImFont* font = ctx.font(item_font);
    const float height =
        font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size())
            .y;
    draw.AddText(font, font->FontSize, ImVec2(x, row.center().y - height * 0.5f), packed(color),
                 text.data(), text.data() + text.size());
}

} // namespace

fw::gui::Interaction dropdown(fw::gui::Context& ctx, std::string_view id,
                              std::span<const std::string_view> items, std::size_t& selected,
                              const Theme& theme) {
    const std::string_view shown = selected < items.size() ? items[selected] : "--";
    const ImGuiID widget_id = ImGui::GetID(id.data(), id.data() + id.size());
    // Read once: a click changes what the next frame shows, not this one.
    const bool was_open = is_open(ctx, widget_id);

    const fw::gui::Interaction button =
        fw::gui::interact(ctx, id, dropdown_size, fw::gui::Sense::Click);
    if (button.clicked) {
        if (was_open)
            close(ctx, widget_id);
        else
            open(ctx, widget_id);
    }

    const fw::gui::Rect r = button.rect;
    if (fw::gui::is_visible(r)) {
        ImDrawList& draw = *ImGui::GetWindowDrawList();
        const ImVec2 min(r.min.x, r.min.y);
        const ImVec2 max(r.max.x, r.max.y);
        draw.AddRectFilled(
            min, max, packed(was_open || button.hovered ? theme.surface_elevated : theme.surface),
            3.0f);
        draw.AddRect(min, max, packed(theme.border), 3.0f, 0, 1.0f);
        text_at(ctx, draw, r.min.x + 12.0f, r, shown, theme.text);
        const float h = r.max.x - 12.0f;
        const float y = r.center().y;
        const float tip = was_open ? -2.0f : 2.0f; // "^" open, "v" closed
        const ImVec2 apex(h, y + tip);
        draw.AddLine(ImVec2(h - 4.0f, y - tip), apex, packed(theme.text_muted), 1.5f);
        draw.AddLine(apex, ImVec2(h + 4.0f, y - tip), packed(theme.text_muted), 1.5f);
    }
    if (!was_open) return button;

    // The list: a foreground area at the button's lower left corner, rows
    // packed edge to edge inside a margin of 2.
    const std::string popup_name = "##popup" + std::to_string(widget_id);
    const ImVec2 frame_min(r.min.x, r.max.y);
    const ImVec2 frame_max(r.min.x + dropdown_size.x,
                           r.max.y + row_height * static_cast<float>(items.size()) +
                               2.0f * popup_margin);
    ImGui::SetNextWindowPos(frame_min);
    ImGui::SetNextWindowSize(ImVec2(frame_max.x - frame_min.x, frame_max.y - frame_min.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(popup_margin, popup_margin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, 0u);
    ImGui::Begin(popup_name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNav);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    // The window clips its contents a point inside its edges; the frame is its edge.
    draw.PushClipRect(frame_min, frame_max, false);
    draw.AddRectFilled(frame_min, frame_max, packed(theme.surface), 3.0f);
    draw.AddRect(frame_min, frame_max, packed(theme.border), 3.0f, 0, 1.0f);
    draw.PopClipRect();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Read before each row: on the frame of a click the clicked row still
        // shows the old choice and the rows after it already the new one.
        const bool chosen = i == selected;
        ImGui::PushID(static_cast<int>(i));
        const fw::gui::Interaction row =
            fw::gui::interact(ctx, "row", {row_width, row_height}, fw::gui::Sense::Click);
        ImGui::PopID();
        if (row.clicked) {
            selected = i;
            close(ctx, widget_id);
        }
        const Rgba fill =
            row.hovered ? theme.surface_elevated : (chosen ? theme.surface_raised : theme.surface);
        draw.AddRectFilled(ImVec2(row.rect.min.x, row.rect.min.y),
                           ImVec2(row.rect.max.x, row.rect.max.y), packed(fill), 2.0f);
        text_at(ctx, draw, row.rect.min.x + 8.0f, row.rect, items[i],
                chosen ? theme.accent : theme.text);
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);

    // A click outside both the button and its list closes the list.
    if (fw::gui::any_click() && !button.hovered && button.pointer) {
        const fw::gui::Vec2 p = *button.pointer;
        const bool in_list =
            p.x >= frame_min.x && p.x <= frame_max.x && p.y >= frame_min.y && p.y <= frame_max.y;
        const bool in_button = p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
        if (!in_list && !in_button) close(ctx, widget_id);
    }
    return button;
}

} // namespace pellmor::gui
