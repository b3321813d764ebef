/*
 * Opens a borderless, auto-sized ImGui window at a fixed point and paints a background under its
 * contents once their size is known. The constructor begins the window and a group, and draws the
 * contents on draw-list channel 1. end() closes the group, reads the group's rectangle, paints the
 * frame on channel 0 and merges the channels, so the frame lands beneath. The destructor calls
 * end() when the caller did not, so every Begin gets its End. The free helpers place such areas
 * inside the window and detect a click that should close them.
 */
#include "editor/overlay.h"

#include "framework/gui/interaction.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace quorvin::editor {

using fw::gui::Rect;
using fw::gui::Vec2;

namespace {

constexpr ImGuiWindowFlags overlay_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;

// Channel 0 holds the frame, painted once the contents' size is known.
constexpr int frame_channel = 0;
constexpr int content_channel = 1;

} // namespace

// min first, then max, so the left or top edge wins when the area is bigger than the window:
// wanted.x 700, size 200, window 800 gives 600; with size 900, min gives -100 and max lifts it to
// 0.
Vec2 keep_inside(Vec2 wanted, Vec2 size, Vec2 window) {
    return {std::max(std::min(wanted.x, window.x - size.x), 0.0f),
            std::max(std::min(wanted.y, window.y - size.y), 0.0f)};
}

Vec2 window_size() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    return {display.x, display.y};
}

// The style variables are pushed before Begin because Begin reads them, and they are popped right
// after it. A minimum size of 1 px lets auto-resize shrink the window to the contents.
Overlay::Overlay(std::string_view id, Vec2 top_left) {
    ImGui::SetNextWindowPos(ImVec2(top_left.x, top_left.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    // ImGui names windows by text; the ids here are short literals, so this stays in the stack.
    char name[64];
    // The id is cut to 63 bytes to leave room for the terminator, so ids that differ only after
    // byte 63 name the same window.
    const std::size_t n = std::min(id.size(), sizeof name - 1);
    std::copy_n(id.data(), n, name);
    name[n] = '\0';
    ImGui::Begin(name, nullptr, overlay_flags);
    ImGui::PopStyleVar(3);
    // In front of the panels every frame, so it also takes the pointer before them.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    // The split must come before any content is drawn: ChannelsMerge in end() stacks the channels
    // in index order, which puts the frame under the contents.
    ImGui::GetWindowDrawList()->ChannelsSplit(2);
    ImGui::GetWindowDrawList()->ChannelsSetCurrent(content_channel);
    // After EndGroup, the item rectangle is the contents' bounding box, and end() paints the frame
    // over exactly that box.
    ImGui::BeginGroup();
}

Overlay::~Overlay() {
    if (!ended_) end(fw::gui::Color32::transparent(), fw::gui::Stroke::none(), 0.0f);
}

// Call this at most once. ended_ tells the destructor it has already run.
Rect Overlay::end(fw::gui::Color32 fill, fw::gui::Stroke stroke, float corner_radius) {
    ImGui::EndGroup();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->ChannelsSetCurrent(frame_channel);
    draw->PushClipRect(min, max, true);
    draw->AddRectFilled(min, max, fill.packed(), corner_radius);
    if (stroke.width > 0.0f)
        draw->AddRect(min, max, stroke.color.packed(), corner_radius, 0, stroke.width);
    draw->PopClipRect();
    draw->ChannelsMerge();
    ImGui::End();
    ended_ = true;
    return {{min.x, min.y}, {max.x, max.y}};
}

bool clicked_outside(std::initializer_list<Rect> rects) {
    // Without a click, or while the pointer position is unknown, the result is false, so nothing
    // closes.
    if (!fw::gui::any_click() || !ImGui::IsMousePosValid()) return false;
    const ImVec2 p = ImGui::GetIO().MousePos;
    return std::none_of(rects.begin(), rects.end(), [&](const Rect& r) {
        return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
    });
}

// A negative amount shrinks the rectangle.
Rect grown(Rect rect, float amount) {
    return {{rect.min.x - amount, rect.min.y - amount}, {rect.max.x + amount, rect.max.y + amount}};
}

} // namespace quorvin::editor
