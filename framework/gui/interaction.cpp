/*
 * Lays out one item box at the layout cursor, registers it with ImGui and turns ImGui's mouse
 * state into one Interaction for the frame. A left press on a hovered item makes it ImGui's active
 * item and stores a PressState under one shared memory key. Later frames read that record while
 * the item stays active, latching the threshold and producing drag deltas. The release frame
 * reports click, double-click or drag end, then clears both the active id and the record. The
 * other functions are thin wrappers over ImGui queries and cursor state.
 */
#include "framework/gui/interaction.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

namespace fw::gui {

namespace {

// The one press in progress in a context (only one item can hold the pointer).
struct PressState {
    // The item that owns the record; an active item whose id differs from this gets no held state.
    ImGuiID item = 0;
    Vec2 press_point;
    // Pointer position of the previous frame, used for per-frame drag deltas and as the position
    // when ImGui has no valid pointer.
    Vec2 last_point;
    bool double_press = false;
    // Latches: once the pointer has passed the threshold, returning to the press point does not
    // make the release a click again.
    bool beyond_threshold = false;
    bool dragging = false;
};

// One key for every item, so a new press overwrites whatever record was there.
constexpr Id press_state_key = Id::of("fw.gui.interaction");

Vec2 to_vec2(ImVec2 v) {
    return {v.x, v.y};
}

} // namespace

Interaction interact(Context& ctx, std::string_view id, Vec2 size, Sense sense) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiIO& io = g.IO;
    // Hashes the view's range, so `id` needs no terminating null.
    const ImGuiID item = window->GetID(id.data(), id.data() + id.size());
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect box(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    // Advances the layout cursor by the box whether or not the item turns out visible.
    ImGui::ItemSize(box);

    Interaction r;
    r.rect = {to_vec2(box.Min), to_vec2(box.Max)};
    r.fine = io.KeyShift;
    if (ImGui::IsMousePosValid()) r.pointer = to_vec2(io.MousePos);
    // A clipped item still takes part while it holds the pointer, so its release is seen.
    const bool added = ImGui::ItemAdd(box, item);
    r.hovered = added && ImGui::ItemHoverable(box, item);

    if (r.hovered && io.MouseReleased[ImGuiMouseButton_Right]) {
        // ImGui keeps this distance squared, so it is compared with 6 × 6 = 36.
        const float moved = io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Right];
        r.secondary_clicked = moved <= drag_threshold * drag_threshold &&
                              box.Contains(io.MouseClickedPos[ImGuiMouseButton_Right]);
    }

    Memory& memory = ctx.memory();
    if (r.hovered && io.MouseClicked[ImGuiMouseButton_Left]) {
        // While this item is active, ImGui's hover test fails for every other item, which is how
        // the item holds the pointer.
        ImGui::SetActiveID(item, window);
        ImGui::FocusWindow(window);
        const Vec2 press = to_vec2(io.MouseClickedPos[ImGuiMouseButton_Left]);
        // last_point starts at the press point, so the first measured motion is taken from the
        // press.
        memory.insert(press_state_key,
                      PressState{item, press, press, io.MouseDoubleClicked[ImGuiMouseButton_Left]});
    }
    PressState* state = memory.find_mut<PressState>(press_state_key);
    if (g.ActiveId != item || state == nullptr || state->item != item) return r;

    // Keeps the active id alive on frames where ItemAdd clipped the item, so the release is still
    // reached.
    ImGui::KeepAliveID(item);
    r.held = true;
    r.press_point = state->press_point;
    if (io.MouseDown[ImGuiMouseButton_Left]) {
        // With no valid pointer position the last point is reused, making this frame's motion
        // zero.
        const Vec2 now = r.pointer.value_or(state->last_point);
        const float moved = std::hypot(now.x - state->press_point.x, now.y - state->press_point.y);
        // Example: press at (0,0), pointer now at (4,5): hypot ≈ 6.40 > 6, so the press is past
        // the threshold for good.
        state->beyond_threshold = state->beyond_threshold || moved > drag_threshold;
        // Sense::Click never drags, but the latch above still stops the release from counting as a
        // click.
        if (sense == Sense::ClickAndDrag && (state->dragging || state->beyond_threshold)) {
            r.drag_started = !state->dragging;
            r.dragging = true;
            // Example: press (0,0), last (3,3) below threshold, now (5,4): the start delta is
            // (5,4), not (2,1).
            const Vec2 from = r.drag_started ? state->press_point : state->last_point;
            r.drag_delta = {now.x - from.x, now.y - from.y};
            state->dragging = true;
        }
        state->last_point = now;
        return r;
    }
    // Released.
    r.held = false;
    r.drag_ended = state->dragging;
    // The release may happen anywhere, inside the box or not; only the latched distance decides
    // the click.
    r.clicked = !state->beyond_threshold;
    r.double_clicked = r.clicked && state->double_press;
    ImGui::ClearActiveID();
    memory.remove(press_state_key);
    return r;
}

bool any_click() {
    const ImGuiIO& io = ImGui::GetIO();
    // Checks each button, so a right or middle click also counts.
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
        if (io.MouseReleased[b] && io.MouseDragMaxDistanceSqr[b] <= drag_threshold * drag_threshold)
            return true;
    return false;
}

bool is_visible(Rect rect) {
    return ImGui::IsRectVisible(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y));
}

void set_hand_cursor() {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

} // namespace fw::gui
