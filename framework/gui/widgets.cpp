#include "framework/gui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace fw::gui {

void add_space(float amount) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y += amount;
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

void add_space_x(float amount) {
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + amount);
}

Vec2 available() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 cursor = window->DC.CursorPos;
    return {std::max(window->WorkRect.Max.x - cursor.x, 0.0f),
            std::max(window->WorkRect.Max.y - cursor.y, 0.0f)};
}

float text_width(const Context& ctx, std::string_view text, FontId font) {
    ImFont* f = ctx.font(font);
    return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void label(const Context& ctx, std::string_view text, FontId font, std::optional<Color32> color) {
    ImGui::PushFont(ctx.font(font));
    const Color32 c = color.value_or(ctx.style().visuals.widgets.noninteractive.fg_stroke.color);
    ImGui::PushStyleColor(ImGuiCol_Text, c.packed());
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void center_next(float content_width) {
    const float available = ImGui::GetContentRegionAvail().x;
    const float pad =
        std::round(std::max((available - content_width) * 0.5f, 0.0f) * 32.0f) / 32.0f;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + pad);
}

void separator(const Context& ctx, float spacing) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float width = available().x;
    ImGui::Dummy(ImVec2(width, spacing));
    const Stroke stroke = ctx.style().visuals.widgets.noninteractive.bg_stroke;
    const float y = std::floor(p.y + spacing * 0.5f) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, y), ImVec2(p.x + width, y),
                                        stroke.color.packed(), stroke.width);
}

} // namespace fw::gui
