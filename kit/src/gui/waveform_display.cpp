#include "gui/waveform_display.h"

#include "gui/paint.h"
#include "gui/waveform_columns.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace pellmor::gui {

namespace {

constexpr float inset = 4.0f;
constexpr float trace_scale = 0.5f * 0.9f; // a full-scale sample reaches 90 % of the half height
constexpr uint32_t overlay_color = fw::gui::Color32::hex(0xF87171, 100).packed();

// Samples beyond ±1 are drawn at the edge, so the trace stays inside the view.
float on_scale(float sample) {
    return std::clamp(sample, -1.0f, 1.0f);
}

} // namespace

fw::gui::Interaction WaveformDisplay::show(fw::gui::Context&) const {
    const float w = std::max(width, 0.0f);
    const float h = std::max(height, 0.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(w, h));
    fw::gui::Interaction item;
    item.rect = {{at.x, at.y}, {at.x + w, at.y + h}};
    item.hovered = ImGui::IsItemHovered();
    if (ImGui::IsMousePosValid())
        item.pointer = fw::gui::Vec2{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};
    if (!fw::gui::is_visible(item.rect)) return item;

    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const ImVec2 max(at.x + w, at.y + h);
    draw.AddRectFilled(at, max, packed(theme.surface), 4.0f);
    draw.AddRect(at, max, packed(theme.border), 4.0f, 0, 1.0f);
    if (samples.empty()) {
        const float y = at.y + h * 0.5f;
        draw.AddLine(ImVec2(at.x, y), ImVec2(max.x, y), packed(theme.border), 1.0f);
        return item;
    }

    const float left = at.x + inset;
    const float top = at.y + inset;
    const float inner_w = w - 2.0f * inset;
    const float inner_h = h - 2.0f * inset;
    // A view no larger than its insets has no inside to draw in.
    if (!(inner_w > 0.0f && inner_h > 0.0f)) return item;
    const float cy = top + inner_h * 0.5f;
    const auto y_of = [&](float sample) { return cy - on_scale(sample) * inner_h * trace_scale; };
    const uint32_t accent = packed(theme.accent);

    draw.AddLine(ImVec2(left, cy), ImVec2(left + inner_w, cy), packed(theme.control_bg), 1.0f);
    const std::size_t n = samples.size();
    if (static_cast<float>(n) / inner_w <= 1.0f) {
        // Fewer samples than points: a polyline, the last point short of the right edge.
        const auto x_of = [&](std::size_t i) {
            return left + static_cast<float>(i) / static_cast<float>(n) * inner_w;
        };
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (std::isnan(samples[i]) || std::isnan(samples[i + 1])) continue;
            draw.AddLine(ImVec2(x_of(i), y_of(samples[i])),
                         ImVec2(x_of(i + 1), y_of(samples[i + 1])), accent, 1.5f);
        }
    } else {
        for_each_column(samples, inner_w, [&](std::size_t x, float lo, float hi) {
            const float px = left + static_cast<float>(x);
            draw.AddLine(ImVec2(px, y_of(lo)), ImVec2(px, y_of(hi)), accent, 1.0f);
        });
    }

    if (overlay && !overlay->empty()) {
        const float bottom = top + inner_h;
        for_each_column(*overlay, inner_w, [&](std::size_t x, float, float hi) {
            const float peak = std::max(hi, 0.0f);
            if (!(peak > 0.01f)) return;
            const float px = left + static_cast<float>(x);
            // A bar may cross the centre line but never leaves the view: at
            // most it reaches the opposite inner edge.
            const float length = std::min(peak * inner_h * 0.45f, inner_h);
            draw.AddLine(ImVec2(px, top), ImVec2(px, top + length), overlay_color, 1.0f);
            draw.AddLine(ImVec2(px, bottom), ImVec2(px, bottom - length), overlay_color, 1.0f);
        });
    }
    return item;
}

fw::gui::Interaction waveform_display(fw::gui::Context& ctx, std::span<const float> samples,
                                      float width, float height, const Theme& theme) {
    return WaveformDisplay{samples, theme, std::nullopt, width, height}.show(ctx);
}

} // namespace pellmor::gui
