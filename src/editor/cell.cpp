/*
 * Opens an ImGui group for the cell's lifetime and, until it ends, narrows the window's work and
 * content rectangles to the cell's width so that items size and centre themselves within it. The
 * destructor puts back the two saved edges, so nested cells must end in the reverse order of their
 * start.
 */
#include "editor/cell.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace quorvin::editor {

Cell::Cell(float width, float min_height) : width_(width), min_height_(min_height) {
    ImGui::BeginGroup();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 origin = window->DC.CursorPos;
    left_ = origin.x;
    top_ = origin.y;
    // The right edge the window's items measure their space to, until the cell ends.
    window_work_right_ = window->WorkRect.Max.x;
    window_content_right_ = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x = left_ + width_;
    window->ContentRegionRect.Max.x = left_ + width_;
}

Cell::~Cell() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->WorkRect.Max.x = window_work_right_;
    window->ContentRegionRect.Max.x = window_content_right_;
    // Widens the extent the group measures, so the cell keeps its given width and minimum height
    // even when its content is smaller.
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, left_ + width_);
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, top_ + min_height_);
    ImGui::EndGroup();
}

void Cell::center(float item_width) const {
    ImGui::GetCurrentWindow()->DC.CursorPos.x = left_ + (width_ - item_width) * 0.5f;
}

void Cell::to_left() const {
    ImGui::GetCurrentWindow()->DC.CursorPos.x = left_;
}

} // namespace quorvin::editor
