/*
 * Draws the strip's row in two passes: labels and the delay-pattern button go left to right
 * through a Row cursor, then the version and PANIC/CLEAR are laid out right to left from the row's
 * right end. State lives in the GUI memory across frames: whether the pattern menu is open, the
 * stored pattern index, whether CLEAR is armed and that flag's animation. Choosing a pattern
 * writes every node's delay, refreshes the node links' last seen delays and stores the index. A
 * second CLEAR click triggers the panic, reapplies the loaded-preset snapshot and resets the link
 * state.
 */
#include "editor/status_strip.h"

#include "editor/colors.h"
#include "editor/memory_slots.h"
#include "editor/node_links.h"
#include "editor/overlay.h"
#include "editor/paint.h"
#include "editor/preset_browser.h"
#include "editor/sections.h"
#include "editor/tooltip.h"
#include "framework/gui/interaction.h"
#include "framework/gui/param_write.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"
#include "presets/preset.h"
#include "viz/visualization_data.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;
using fw::gui::Rect;
using fw::gui::Vec2;

namespace {

// Pixel gaps: the lead space sets the first item off from the cursor, and the others are added on
// top of the style's item spacing that Row already adds after each item.
constexpr float strip_lead_space = 16.0f;
constexpr float bar_space = 16.0f;
constexpr float after_tempo_space = 12.0f;
constexpr float after_bar_space = 12.0f;
constexpr float version_space = 16.0f;

constexpr FontId maker_font = FontId::monospace(10.0f);
constexpr Color32 maker_color = Color32::hex(0x786E5A);
constexpr FontId bar_font = FontId::proportional(10.0f);
constexpr Color32 bar_color = Color32::hex(0x3C413C);
constexpr FontId tempo_font = FontId::proportional(10.0f);
constexpr FontId version_font = FontId::proportional(9.0f);
constexpr Color32 version_color = Color32::hex(0x505550);

constexpr FontId pattern_font = FontId::proportional(10.0f);
constexpr Color32 pattern_text = Color32::hex(0x8CB48C);
constexpr Color32 pattern_fill = Color32::hex(0x324632, 100);
constexpr float pattern_radius = 4.0f;
constexpr FontId pattern_tooltip_font = FontId::proportional(10.0f);
constexpr float menu_min_width = 100.0f;
constexpr float menu_item_height = 18.0f;
constexpr float menu_item_pad = 6.0f;

constexpr Vec2 control_size{72.0f, 20.0f};
constexpr Color32 control_fill = Color32::hex(0x781E1E);
constexpr Color32 inner_armed = Color32::hex(0xDC3C3C);
constexpr Color32 inner_idle = Color32::hex(0xB42828);
constexpr Color32 clear_outline = Color32::hex(0xFF6464);
constexpr Color32 clear_text = Color32::hex(0xFFDCDC);
constexpr Color32 cover_fill = Color32::hex(0xAA2D2D);
constexpr Color32 cover_text = Color32::hex(0xFFE6E6);
constexpr FontId control_font = FontId::proportional(9.0f);
// The PANIC cover rises by up to this many pixels; arm_seconds is how long a full slide from 0 to
// 1, or back, takes.
constexpr float cover_lift = 22.0f;
constexpr float arm_seconds = 0.4f;

constexpr FontId about_title_font = FontId::proportional(12.0f);
constexpr FontId about_font = FontId::proportional(10.0f);
constexpr Color32 about_subtitle = Color32::hex(0x8C8C8C);

/// Whether the delay-pattern menu is open; the GUI keeps it beside the index.
constexpr fw::gui::Id menu_open_key = fw::gui::Id::of("delay_pattern_index").with("menu");

/// A boolean's linear animation: where it stands and when it last moved.
struct BoolAnimation {
    float value = 0.0f;
    double time = 0.0;
};

// Moves the stored value towards 0 or 1 by the elapsed time divided by `seconds` and clamps it at
// the goal: with 0.4 s and a 0.1 s frame each step is 0.25, so 0 reaches 1 after four such frames.
float animate_bool(Ui& ui, fw::gui::Id id, bool target, float seconds) {
    fw::gui::Memory& memory = ui.memory();
    const float goal = target ? 1.0f : 0.0f;
    BoolAnimation* anim = memory.find_mut<BoolAnimation>(id);
    if (anim == nullptr) {
        // A value seen for the first time stands where it is, without a slide.
        memory.insert(id, BoolAnimation{goal, ui.time()});
        return goal;
    }
    // The step comes from the time since the last call, so an animation that was not drawn for a
    // while lands on its goal at once.
    const float step = static_cast<float>(ui.time() - anim->time) / seconds;
    anim->time = ui.time();
    anim->value = anim->value < goal ? std::min(anim->value + step, goal)
                                     : std::max(anim->value - step, goal);
    return anim->value;
}

Rect rect_of(ImVec2 min, ImVec2 max) {
    return {{min.x, min.y}, {max.x, max.y}};
}

/// The strip's row: items go left to right from `x`, each centred in the row's height.
struct Row {
    float x;
    float top;
    float height;
    float spacing; // the style's item spacing, added after every item

    // The item's top that centres it in the row: top 100, height 30 and an item 12 high give 109.
    float centred_top(float item_height) const { return top + (height - item_height) * 0.5f; }
};

/// A label that senses clicks and hovering; returns its interaction.
fw::gui::Interaction text_item(Ui& ui, std::string_view id, Vec2 top_left, std::string_view text,
                               FontId font, Color32 color) {
    // interact claims the text's rectangle at top_left for clicks and hover; the text is then
    // painted over that rectangle.
    const Vec2 size = text_size(ui, text, font);
    ImGui::SetCursorScreenPos(im(top_left));
    const fw::gui::Interaction item = fw::gui::interact(ui, id, size, fw::gui::Sense::Click);
    paint_text(ui, *ImGui::GetWindowDrawList(), top_left, text, font, color);
    return item;
}

/// A label placed at the row's cursor, which then moves past it and the item spacing.
fw::gui::Interaction row_text(Ui& ui, Row& row, std::string_view id, std::string_view text,
                              FontId font, Color32 color) {
    const Vec2 size = text_size(ui, text, font);
    const fw::gui::Interaction item =
        text_item(ui, id, {row.x, row.centred_top(size.y)}, text, font, color);
    row.x += size.x + row.spacing;
    return item;
}

// The Tooltip stays open until the function returns, so the about lines are drawn inside it.
void about_tooltip_if_hovered(Ui& ui, const fw::gui::Interaction& item) {
    if (!item.hovered) return;
    const Tooltip tooltip;
    draw_about_tooltip(ui);
}

void pattern_menu(Ui& ui, Rect button, uint8_t index, fw::ParamSetter& setter,
                  const params::QuorvinParams& params) {
    fw::gui::Memory& memory = ui.memory();
    // The menu opens upwards: the strip lies along the window's bottom edge.
    const fw::gui::Style& style = ui.style();
    const fw::gui::Margin margin = style.spacing.menu_margin;
    // Every entry plus its spacing, less the spacing after the last, plus the margins: six entries
    // of 18 with spacing 4 and margins of 6 give 6 × 22 − 4 + 12 = 140.
    const float height =
        float(delay_pattern_count) * (menu_item_height + style.spacing.item_spacing.y) -
        style.spacing.item_spacing.y + margin.top + margin.bottom;
    const Vec2 size{std::max(button.width(), menu_min_width), height};
    // The menu's bottom edge is placed on the button's top edge, then keep_inside shifts it to
    // stay within the window.
    const Vec2 top_left = keep_inside({button.min.x, button.min.y - size.y}, size, window_size());

    // The entries reach the menu's stroke on both sides, so that a click anywhere across a row
    // takes it; their text keeps the margin.
    const float side = style.visuals.window_stroke.width;
    // Entries start at x = side, so this offset puts the text margin.left + menu_item_pad from the
    // menu's outer left edge.
    const float text_inset = margin.left - side + menu_item_pad;

    Overlay area("##delay_pattern_menu", top_left);
    fw::gui::add_space(margin.top);
    bool chosen = false;
    float items_bottom = margin.top;
    for (uint8_t p = 0; p < delay_pattern_count; ++p) {
        ImGui::SetCursorPosX(side);
        // Each entry gets its own ID scope, so all six can use the same "pattern" id.
        ImGui::PushID(p);
        const fw::gui::Interaction item = fw::gui::interact(
            ui, "pattern", {size.x - 2.0f * side, menu_item_height}, fw::gui::Sense::Click);
        ImGui::PopID();
        // After the loop this is the last entry's bottom, without the spacing that follows it.
        items_bottom = ImGui::GetCursorPosY() - style.spacing.item_spacing.y;
        ImDrawList& draw = *ImGui::GetWindowDrawList();
        const auto& v = style.visuals;
        // The current pattern always carries the selection fill; the other entries are filled only
        // while hovered.
        if (p == index)
            draw.AddRectFilled(im(item.rect.min), im(item.rect.max), v.selection.bg_fill.packed(),
                               2.0f);
        else if (item.hovered)
            draw.AddRectFilled(im(item.rect.min), im(item.rect.max),
                               v.widgets.hovered.weak_bg_fill.packed(), 2.0f);
        const std::string_view name = DELAY_PATTERN_NAMES[p];
        const Vec2 ts = text_size(ui, name, pattern_font);
        const Color32 color = p == index ? v.widgets.active.fg_stroke.color
                                         : v.widgets.noninteractive.fg_stroke.color;
        paint_text(
            ui, draw,
            {item.rect.min.x + text_inset, item.rect.min.y + (menu_item_height - ts.y) * 0.5f},
            name, pattern_font, color);
        // Only the first click in a pass is taken. The pattern goes into the parameters, the link
        // state and the stored index, and the menu closes.
        if (item.clicked && !chosen) {
            chosen = true;
            apply_delay_pattern(setter, params, p);
            keep_linked_delays(memory, p);
            slots::delay_pattern_index.set(memory, p);
            memory.insert(menu_open_key, false);
        }
    }
    // The bottom margin follows the last item itself, not its spacing, so that the menu's lower
    // edge meets the button's upper edge.
    ImGui::SetCursorPos(ImVec2(0.0f, items_bottom));
    ImGui::Dummy(ImVec2(size.x, margin.bottom)); // the right and bottom margins
    const Rect menu = area.end(style.visuals.window_fill, style.visuals.window_stroke,
                               style.visuals.menu_corner_radius);
    // A click outside both the menu and the button closes the menu; a click on the button is left
    // to the button's own toggle.
    if (clicked_outside({menu, button})) memory.insert(menu_open_key, false);
}

void draw_delay_pattern_button(Ui& ui, Row& row, fw::ParamSetter& setter,
                               const params::QuorvinParams& params) {
    fw::gui::Memory& memory = ui.memory();
    // The stored index is clamped to the last pattern, so the name and delay tables are always
    // read within range; a missing slot is seeded with the default.
    const uint8_t index = std::min<uint8_t>(
        slots::delay_pattern_index.get_or(memory, slots::delay_pattern_index_default),
        delay_pattern_count - 1);
    if (!slots::delay_pattern_index.present(memory))
        slots::delay_pattern_index.set(memory, slots::delay_pattern_index_default);

    char text[48];
    std::snprintf(text, sizeof text, "Delay Pattern: %s", DELAY_PATTERN_NAMES[index].data());
    fw::gui::ButtonLook look;
    look.font = pattern_font;
    look.fill = pattern_fill;
    look.text = pattern_text;
    look.corner_radius = pattern_radius;
    // Used only to centre the button vertically: the text's height plus the button padding, but no
    // less than the style's interact height.
    const float height =
        std::max(text_size(ui, text, pattern_font).y + 2.0f * ui.style().spacing.button_padding.y,
                 ui.style().spacing.interact_size.y);
    ImGui::SetCursorScreenPos(ImVec2(row.x, row.centred_top(height)));
    ImGui::PushID("delay_pattern");
    const bool clicked = fw::gui::button(ui, text, look);
    ImGui::PopID();
    // The button's rectangle, read back from ImGui's last item, places the menu and moves the row
    // cursor past it.
    const Rect button = rect_of(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    row.x = button.max.x + row.spacing;
    if (ImGui::IsItemHovered()) {
        show_tooltip(ui, "How delay times are distributed across nodes", pattern_tooltip_font);
    }

    // The open flag persists across frames in memory; each click on the button flips it.
    bool open = memory.get_or(menu_open_key, false);
    if (clicked) {
        open = !open;
        memory.insert(menu_open_key, open);
    }
    // The menu is drawn after the button, so it is anchored to the rectangle the button has in
    // this frame.
    if (open) pattern_menu(ui, button, index, setter, params);
}

// Paints the control in layers: the outer and inner fills, CLEAR with a one-pixel outline in four
// directions, the sliding PANIC cover, then the armed hover highlight. `c` is the arming
// animation, from 0 to 1.
void paint_control(Ui& ui, ImDrawList& draw, Rect r, bool armed, bool hovered, float c) {
    draw.AddRectFilled(im(r.min), im(r.max), control_fill.packed(), 4.0f);
    const ImVec2 inner_min(r.min.x + 4.0f, r.min.y + 3.0f);
    const ImVec2 inner_max(r.max.x - 4.0f, r.max.y - 3.0f);
    draw.AddRectFilled(inner_min, inner_max, (armed ? inner_armed : inner_idle).packed(), 2.0f);

    // Unarmed, the text alpha is (1 − c) × 80 + 100, which is 180 at c = 0 and 100 at c = 1; the
    // outline gets 40 % of it (72 at 180).
    const uint8_t t = armed ? 255 : alpha_of((1.0f - c) * 80.0f + 100.0f);
    const uint8_t o = alpha_of(float(t) * 0.4f);
    const Vec2 centre = r.center();
    const Color32 outline = with_alpha(clear_outline, o);
    for (const Vec2 d : {Vec2{0.0f, -1.0f}, Vec2{0.0f, 1.0f}, Vec2{-1.0f, 0.0f}, Vec2{1.0f, 0.0f}})
        centered_text(ui, draw, {centre.x + d.x, centre.y + d.y}, "CLEAR", control_font, outline);
    centered_text(ui, draw, centre, "CLEAR", control_font, with_alpha(clear_text, t));

    if (c < 0.99f) {
        // The cover slides up out of the strip: paint it over the whole window, not only the
        // strip's clip rectangle.
        const Vec2 window = window_size();
        draw.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(window.x, window.y), false);
        // At c = 0 the cover sits exactly on the control; at c = 0.5 it is 11 px higher. The PANIC
        // text fades as (1 − c) × 255, and once c reaches 0.99 the cover is no longer drawn.
        const float y0 = r.min.y - cover_lift * c;
        const ImVec2 cover_min(r.min.x, y0);
        const ImVec2 cover_max(r.min.x + control_size.x, y0 + control_size.y);
        // A dark copy offset by 1 px acts as the cover's shadow.
        draw.AddRectFilled(ImVec2(cover_min.x + 1.0f, cover_min.y + 1.0f),
                           ImVec2(cover_max.x + 1.0f, cover_max.y + 1.0f),
                           Color32::hex(0x000000, 60).packed(), 4.0f);
        draw.AddRectFilled(cover_min, cover_max, cover_fill.packed(), 4.0f);
        const uint8_t a = alpha_of((1.0f - c) * 255.0f);
        centered_text(ui, draw,
                      {(cover_min.x + cover_max.x) * 0.5f, (cover_min.y + cover_max.y) * 0.5f},
                      "PANIC", control_font, with_alpha(cover_text, a));
        draw.PopClipRect();
    }
    if (armed && hovered)
        draw.AddRectFilled(inner_min, inner_max, Color32::hex(0xFF6464, 40).packed(), 2.0f);
}

/// CLEAR's second click: silence the network and go back to the snapshot.
void restore_snapshot(Ui& ui, viz::VisualizationData& viz, fw::ParamSetter& setter,
                      const params::QuorvinParams& params) {
    // Without a stored snapshot only the panic and the link reset take place.
    viz.trigger_panic();
    if (const presets::UserPreset* snapshot = slots::loaded_preset_snapshot.find(ui.memory()))
        snapshot->to_preset().apply(setter, params);
    clear_node_link_state(ui);
}

} // namespace

void apply_delay_pattern(fw::ParamSetter& setter, const params::QuorvinParams& params,
                         uint8_t pattern) {
    // The pattern is clamped as in the button, and each node gets its delay sync turned off, then
    // its time from the pattern's row.
    const auto& times = DELAY_PATTERNS[std::min<uint8_t>(pattern, delay_pattern_count - 1)];
    for (std::size_t k = 0; k < params.nodes.size(); ++k) {
        fw::gui::set_bool(setter, params.nodes[k].delay_sync, false);
        fw::gui::set_float(setter, params.nodes[k].delay_ms, times[k]);
    }
}

void keep_linked_delays(fw::gui::Memory& memory, uint8_t pattern) {
    // Linked nodes scale each other from their last seen delays; a pattern sets every delay
    // at once, so those become the pattern's and nothing is taken for a linked edit.
    NodeLinkState* links = memory.find_mut<NodeLinkState>(slots::node_link_state.id);
    if (links == nullptr) return;
    const auto& times = DELAY_PATTERNS[std::min<uint8_t>(pattern, delay_pattern_count - 1)];
    // All eight pattern times overwrite the links' last seen delays.
    std::copy(times.begin(), times.end(), links->last_delay_ms.begin());
}

void draw_about_tooltip(Ui& ui) {
    fw::gui::label(ui, "Quorvin", about_title_font,
                   ui.style().visuals.widgets.active.fg_stroke.color);
    fw::gui::label(ui, "Feedback Network Synthesizer", about_font, about_subtitle);
    fw::gui::add_space(4.0f);
    fw::gui::label(ui, "Version 0.2.1", about_font);
}

void draw_status_strip(Ui& ui, viz::VisualizationData& viz, const Theme& theme,
                       fw::ParamSetter& setter, const params::QuorvinParams& params) {
    // The PANIC cover rises above the strip; in front of the central panel it stays visible.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    // The strip is drawn first in a frame: CLEAR below sees a snapshot of any state just loaded.
    refresh_snapshot_after_state_load(ui.memory(), params, viz);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const Vec2 available = fw::gui::available();
    const float spacing = ui.style().spacing.item_spacing.x;
    // The row starts strip_lead_space right of the cursor, and its height is the strip's whole
    // available height.
    Row row{origin.x + strip_lead_space, origin.y, available.y, spacing};

    const auto maker = row_text(ui, row, "maker", "Corvalent & Quill", maker_font, maker_color);
    about_tooltip_if_hovered(ui, maker);
    row.x += bar_space;
    row_text(ui, row, "bar1", "|", bar_font, bar_color);
    row.x += bar_space;
    // The tempo is shown only when it is known and positive, and its extra gap is added only then:
    // 120 becomes "120.0 BPM".
    if (const auto tempo = viz.get_tempo(); tempo && *tempo > 0.0f) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f BPM", double(*tempo));
        row_text(ui, row, "tempo", text, tempo_font, to_color(theme.text_muted));
        row.x += after_tempo_space;
    }
    row_text(ui, row, "bar2", "|", bar_font, bar_color);
    row.x += after_bar_space;
    draw_delay_pattern_button(ui, row, setter, params);

    ImGui::PushID("right");
    // The cursor moves to the row's right end at its top; the "right" ID scope keeps the
    // right-hand items' ids apart from the left-hand ones.
    ImGui::SetCursorScreenPos(ImVec2(origin.x + available.x, origin.y));
    draw_version_and_clear(ui, viz, setter, params);
    ImGui::PopID();
}

void draw_version_and_clear(Ui& ui, viz::VisualizationData& viz, fw::ParamSetter& setter,
                            const params::QuorvinParams& params) {
    // Right to left from the cursor, which stands at the row's right end.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const Vec2 version_size = text_size(ui, "v0.2.1", version_font);
    const float row_top = origin.y;
    // The row is at least as tall as the control, so the control still centres when the strip is
    // shorter.
    const float height = std::max(fw::gui::available().y, control_size.y);
    const auto centred = [&](float h) { return row_top + (height - h) * 0.5f; };

    const Vec2 version_at{origin.x - version_size.x, centred(version_size.y)};
    const auto version =
        text_item(ui, "version", version_at, "v0.2.1", version_font, version_color);
    about_tooltip_if_hovered(ui, version);

    fw::gui::Memory& memory = ui.memory();
    const bool armed = slots::panic_armed.get_or(memory, slots::panic_armed_default);
    if (!slots::panic_armed.present(memory)) slots::panic_armed.set(memory, armed);
    const float c = animate_bool(ui, slots::panic_armed_anim, armed, arm_seconds);

    const float spacing = ui.style().spacing.item_spacing.x;
    // The control ends left of the version by the item spacing plus version_space: with the
    // version at x 900 and spacing 8, it starts at 900 − 8 − 16 − 72 = 804.
    const Vec2 control_at{version_at.x - spacing - version_space - control_size.x,
                          centred(control_size.y)};
    ImGui::SetCursorScreenPos(im(control_at));
    const fw::gui::Interaction control =
        fw::gui::interact(ui, "panic_clear", control_size, fw::gui::Sense::Click);
    if (fw::gui::is_visible(control.rect))
        paint_control(ui, *ImGui::GetWindowDrawList(), control.rect, armed, control.hovered, c);

    // The first click only arms the control; a click while armed restores the snapshot and disarms
    // it.
    if (control.clicked) {
        if (!armed) {
            slots::panic_armed.set(memory, true);
        } else {
            restore_snapshot(ui, viz, setter, params);
            slots::panic_armed.set(memory, false);
        }
    }
    const bool over = control.pointer && control.rect.contains(*control.pointer);
    // `armed` is this frame's opening value, so the arming click, which lands over the control,
    // does not disarm; any click elsewhere while armed does.
    if (armed && !over && fw::gui::any_click()) slots::panic_armed.set(memory, false);
    if (over) show_tooltip(ui, armed ? "Restore to last loaded preset" : "Revert changes");
}

} // namespace quorvin::editor
