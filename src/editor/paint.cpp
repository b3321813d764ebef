/*
 * Thin wrappers over ImDrawList that take the editor's Vec2 and Color32, plus text measuring and
 * placing with fonts looked up in the gui Context. Lines and rings are built as paths and stroked
 * directly, so their points keep the exact coordinates the caller gives.
 */
#include "editor/paint.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>

namespace quorvin::editor {

ImVec2 im(Vec2 v) {
    return {v.x, v.y};
}

// The wrap width of 0 turns wrapping off, and FLT_MAX puts no limit on the width. The result is
// the width of the widest line and the height of all lines, for text with newlines.
Vec2 text_size(const fw::gui::Context& ctx, std::string_view text, FontId font) {
    ImFont* f = ctx.font(font);
    const ImVec2 s =
        f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

ImDrawList& painter() {
    return *ImGui::GetWindowDrawList();
}

void segment(ImDrawList& draw, Vec2 a, Vec2 b, float width, Color32 color) {
    draw.PathLineTo(ImVec2(a.x, a.y));
    draw.PathLineTo(ImVec2(b.x, b.y));
    draw.PathStroke(color.packed(), 0, width);
}

// For example, if ImGui picks 24 segments for this radius, the arc runs from 0 to 2π·23/24 through
// 24 points. The Closed flag then joins the last point back to the first.
void ring(ImDrawList& draw, Vec2 center, float radius, float width, Color32 color) {
    // AddCircle would draw half a pixel inside `radius`. The full turn's last
    // point would repeat the first, so the closed path stops one step short.
    const int segments = draw._CalcCircleAutoSegmentCount(radius);
    const float last = 6.2831853f * static_cast<float>(segments - 1) / static_cast<float>(segments);
    draw.PathArcTo(ImVec2(center.x, center.y), radius, 0.0f, last, segments - 1);
    draw.PathStroke(color.packed(), ImDrawFlags_Closed, width);
}

void dot(ImDrawList& draw, Vec2 center, float radius, Color32 color) {
    draw.AddCircleFilled(ImVec2(center.x, center.y), radius, color.packed());
}

void paint_text(const fw::gui::Context& ctx, ImDrawList& draw, Vec2 top_left,
                std::string_view text, FontId font, Color32 color) {
    ImFont* f = ctx.font(font);
    draw.AddText(f, f->FontSize, im(top_left), color.packed(), text.data(),
                 text.data() + text.size());
}

// Text measuring 30 by 12 centred on (100, 50) gets its top-left corner at (85, 44).
void centered_text(const fw::gui::Context& ctx, ImDrawList& draw, Vec2 center,
                   std::string_view text, FontId font, Color32 color) {
    const Vec2 size = text_size(ctx, text, font);
    paint_text(ctx, draw, {center.x - size.x * 0.5f, center.y - size.y * 0.5f}, text, font,
               color);
}

// Angle 0 points right. Because y grows downward, larger angles turn clockwise on screen.
Vec2 polar(Vec2 center, float radius, float angle) {
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

} // namespace quorvin::editor
