/*
 * Gives each GUI context its own Dear ImGui context and drives its frames. The constructor creates
 * that context, sets it up, bakes the fonts and applies the style, then restores whichever context
 * was current before, so building one never changes the caller's current context. Current does the
 * same switch and restore for a scope. set_style and set_visuals rewrite ImGui's style through
 * apply_to_imgui and reselect the default font. begin_frame and end_frame must run in that order
 * with this context current: begin_frame feeds in size, time step and queued input, and end_frame
 * renders and records what the frame asked of the platform.
 */
#include "framework/gui/context.h"

#include <imgui.h>

#include <algorithm>

namespace fw::gui {

namespace {

// Maps each 0–255 channel to 0–1 for ImGui's float colours, alpha included, so 128 becomes about
// 0.502.
ImVec4 to_vec4(Color32 c) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

} // namespace

Context::Context(const FontConfig& fonts) {
    // Saved so it can be restored at the end; everything in between needs the new context current,
    // because GetIO and GetStyle act on the current one.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // never write into the host's working folder
    io.LogFilename = nullptr;
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    // Tells ImGui that the platform shows the cursor it asks for; end_frame copies that request
    // into mouse_cursor_.
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    InputQueue::install_key_map(io);
    // Fonts are baked before FontDefault is chosen, since font() searches fonts_.
    fonts_ = bake_fonts(*io.Fonts, fonts);
    apply_to_imgui(style_, ImGui::GetStyle());
    // When the body size was not baked, the nearest baked size of the same family is used.
    io.FontDefault = font(style_.text_styles.body);
    ImGui::SetCurrentContext(previous);
}

Context::~Context() {
    // DestroyContext frees the atlas; the font bytes are not the atlas's.
    ImGui::DestroyContext(imgui_);
}

// Records whatever is current now, which may be another instance's context or null, and puts it
// back on destruction, so nested scopes unwind correctly.
Context::Current::Current(const Context& ctx) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(ctx.imgui_);
}

Context::Current::~Current() {
    ImGui::SetCurrentContext(previous_);
}

// style_ is stored first. Only the fields apply_to_imgui writes are changed; the rest of ImGui's
// style keeps its earlier values.
void Context::set_style(const Style& style) {
    style_ = style;
    Current current(*this);
    apply_to_imgui(style_, ImGui::GetStyle());
    ImGui::GetIO().FontDefault = font(style_.text_styles.body);
}

// Replaces only the visuals and goes through set_style, so the ImGui style and the default font
// are refreshed the same way.
void Context::set_visuals(const Visuals& visuals) {
    Style s = style_;
    s.visuals = visuals;
    set_style(s);
}

// Unlike the constructor, this does not switch context; the caller must already have made it
// current, as Session::run_frame does.
void Context::begin_frame(float width, float height, double now) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    // ImGui insists on a positive step; a repeated clock value still counts as a frame.
    const double step = first_frame_ ? 1.0 / 60.0 : now - time_;
    // Frames at 1.00 s and 1.02 s give a step of 0.02 s. A repeated or backward clock gives zero
    // or less, which is raised to 0.0001 s.
    io.DeltaTime = static_cast<float>(std::max(step, 1e-4));
    // time_ never moves back: after the clock goes from 2.0 to 1.5, time() stays 2.0, and a next
    // frame at 2.1 gets a step of 0.1.
    time_ = std::max(now, time_);
    first_frame_ = false;
    // Input is applied after size and time and before NewFrame, which reads it; only this frame's
    // share of the queue is taken.
    input_.apply(io);
    ImGui::NewFrame();
}

// Render finalises the draw data that run_frame returns. The cursor and text-input flags are
// copied out so they can be read without this context being current.
void Context::end_frame() {
    ImGui::Render();
    ++frame_number_;
    mouse_cursor_ = ImGui::GetMouseCursor();
    wants_keyboard_ = ImGui::GetIO().WantTextInput;
}

// A single radius, that of inactive widgets, serves frames, grabs, tabs and scrollbars. Child
// backgrounds, border shadows, scrollbar tracks and resize grips are painted transparent.
void apply_to_imgui(const Style& style, ImGuiStyle& out) {
    const Visuals& v = style.visuals;
    const Widgets& w = v.widgets;
    const Spacing& sp = style.spacing;

    out.WindowPadding = ImVec2(sp.window_margin.left, sp.window_margin.top);
    out.WindowRounding = v.window_corner_radius;
    out.WindowBorderSize = v.window_stroke.width;
    out.ChildRounding = 0.0f;
    out.ChildBorderSize = 0.0f;
    out.PopupRounding = v.menu_corner_radius;
    out.PopupBorderSize = v.window_stroke.width;
    out.FramePadding = ImVec2(sp.button_padding.x, sp.button_padding.y);
    out.FrameRounding = w.inactive.corner_radius;
    out.FrameBorderSize = 0.0f;
    out.ItemSpacing = ImVec2(sp.item_spacing.x, sp.item_spacing.y);
    // Inner spacing is half the item spacing on each axis, so 8 x 4 gives 4 x 2.
    out.ItemInnerSpacing = ImVec2(sp.item_spacing.x * 0.5f, sp.item_spacing.y * 0.5f);
    out.GrabRounding = w.inactive.corner_radius;
    out.TabRounding = w.inactive.corner_radius;
    out.ScrollbarRounding = w.inactive.corner_radius;
    out.WindowMinSize = ImVec2(1.0f, 1.0f);
    out.AntiAliasedLines = true;
    out.AntiAliasedFill = true;

    ImVec4* c = out.Colors;
    c[ImGuiCol_Text] = to_vec4(w.noninteractive.fg_stroke.color);
    c[ImGuiCol_TextDisabled] = to_vec4(Color32::rgb(0x60, 0x60, 0x60));
    c[ImGuiCol_WindowBg] = to_vec4(v.window_fill); // panels paint their own fill
    c[ImGuiCol_ChildBg] = to_vec4(Color32::transparent());
    c[ImGuiCol_PopupBg] = to_vec4(v.window_fill);
    c[ImGuiCol_Border] = to_vec4(v.window_stroke.color);
    c[ImGuiCol_BorderShadow] = to_vec4(Color32::transparent());
    c[ImGuiCol_FrameBg] = to_vec4(w.inactive.bg_fill);
    c[ImGuiCol_FrameBgHovered] = to_vec4(w.hovered.bg_fill);
    c[ImGuiCol_FrameBgActive] = to_vec4(w.active.bg_fill);
    c[ImGuiCol_TitleBg] = to_vec4(v.window_fill);
    c[ImGuiCol_TitleBgActive] = to_vec4(v.window_fill);
    c[ImGuiCol_TitleBgCollapsed] = to_vec4(v.window_fill);
    c[ImGuiCol_MenuBarBg] = to_vec4(v.panel_fill);
    c[ImGuiCol_ScrollbarBg] = to_vec4(Color32::transparent());
    c[ImGuiCol_ScrollbarGrab] = to_vec4(w.inactive.bg_fill);
    c[ImGuiCol_ScrollbarGrabHovered] = to_vec4(w.hovered.bg_fill);
    c[ImGuiCol_ScrollbarGrabActive] = to_vec4(w.active.bg_fill);
    c[ImGuiCol_CheckMark] = to_vec4(w.inactive.fg_stroke.color);
    c[ImGuiCol_SliderGrab] = to_vec4(w.inactive.fg_stroke.color);
    c[ImGuiCol_SliderGrabActive] = to_vec4(w.active.fg_stroke.color);
    c[ImGuiCol_Button] = to_vec4(w.inactive.weak_bg_fill);
    c[ImGuiCol_ButtonHovered] = to_vec4(w.hovered.weak_bg_fill);
    c[ImGuiCol_ButtonActive] = to_vec4(w.active.weak_bg_fill);
    // Headers use the selection fill at rest, but the weak widget fills when hovered or active.
    c[ImGuiCol_Header] = to_vec4(v.selection.bg_fill);
    c[ImGuiCol_HeaderHovered] = to_vec4(w.hovered.weak_bg_fill);
    c[ImGuiCol_HeaderActive] = to_vec4(w.active.weak_bg_fill);
    c[ImGuiCol_Separator] = to_vec4(w.noninteractive.bg_stroke.color);
    c[ImGuiCol_SeparatorHovered] = to_vec4(w.hovered.bg_stroke.color);
    c[ImGuiCol_SeparatorActive] = to_vec4(w.active.bg_stroke.color);
    c[ImGuiCol_ResizeGrip] = to_vec4(Color32::transparent());
    c[ImGuiCol_ResizeGripHovered] = to_vec4(Color32::transparent());
    c[ImGuiCol_ResizeGripActive] = to_vec4(Color32::transparent());
    c[ImGuiCol_Tab] = to_vec4(w.inactive.weak_bg_fill);
    c[ImGuiCol_TabHovered] = to_vec4(w.hovered.weak_bg_fill);
    c[ImGuiCol_TabActive] = to_vec4(w.active.weak_bg_fill);
    c[ImGuiCol_TabUnfocused] = to_vec4(w.inactive.weak_bg_fill);
    c[ImGuiCol_TabUnfocusedActive] = to_vec4(w.open.weak_bg_fill);
    c[ImGuiCol_TextSelectedBg] = to_vec4(v.selection.bg_fill);
    c[ImGuiCol_NavHighlight] = to_vec4(v.selection.stroke.color);
    c[ImGuiCol_ModalWindowDimBg] = to_vec4(Color32::rgba(0, 0, 0, 96));
}

} // namespace fw::gui
