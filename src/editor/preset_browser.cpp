/*
 * Draws the preset selector button in a header row. While the selector is open, it also draws a
 * two-column browser in an Overlay: categories on the left (a user category when user presets
 * exist, then the five factory ones) and the presets of the chosen category on the right. The
 * state kept across frames lives in ui.memory(). It holds the open flag, the chosen category, a
 * cached listing of the user folder, buffers for the shown and the cut name, the last load error
 * and the snapshot CLEAR returns to. A click on a row applies that preset through the ParamSetter.
 * remember_loaded_preset then records its name and values, closes the browser and clears the
 * node-link state. draw_preset_selector reads the previous ImGui item's rectangle, so it must be
 * called right after the row's title group.
 */
#include "editor/preset_browser.h"

#include "app_dirs/app_dirs.h"
#include "editor/memory_slots.h"
#include "editor/node_links.h"
#include "editor/overlay.h"
#include "editor/paint.h"
#include "editor/save_dialog.h"
#include "editor/sections.h"
#include "editor/tooltip.h"
#include "framework/gui/interaction.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"
#include "presets/presets.h"
#include "viz/visualization_data.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;
using fw::gui::Rect;
using fw::gui::Vec2;
using presets::FACTORY_PRESETS;
using presets::PresetCategory;

namespace {

constexpr Vec2 selector_min_size{140.0f, 20.0f};
constexpr float selector_radius = 4.0f;
// The selector's fill is a translucent green (alpha 100).
constexpr Color32 selector_fill = Color32::hex(0x324632, 100);
constexpr FontId selector_font = FontId::proportional(10.0f);
constexpr Color32 selector_text = Color32::hex(0x8CB48C);
constexpr float selector_padding = 8.0f; // text to the button's sides
constexpr float title_clearance = 16.0f; // between the title and the selector

constexpr float popup_gap = 4.0f;
constexpr Color32 popup_fill = Color32::hex(0x1C1C1C);
constexpr fw::gui::Stroke popup_stroke{1.0f, Color32::hex(0x373737)};
constexpr float popup_radius = 4.0f;

constexpr float category_width = 140.0f;
constexpr float preset_width = 180.0f;
constexpr float column_height = 280.0f;
constexpr float list_max_height = 250.0f;
constexpr Color32 category_background = Color32::hex(0x202020);
constexpr Color32 divider_color = Color32::hex(0x323232);
constexpr float category_row_height = 22.0f;
constexpr Color32 category_selected_fill = Color32::hex(0x2D2D2D);
constexpr Color32 category_hover_fill = Color32::hex(0x282828);
constexpr Color32 accent = Color32::hex(0x4ADE80);
constexpr Color32 category_name_selected = Color32::hex(0xFFFFFF);
constexpr Color32 category_name = Color32::hex(0xB4B4B4);
constexpr Color32 count_color = Color32::hex(0x646464);
constexpr FontId row_font = FontId::proportional(10.0f);
constexpr FontId count_font = FontId::proportional(9.0f);
constexpr FontId header_font = FontId::proportional(9.0f);
constexpr Color32 header_color = Color32::hex(0x8C8C8C);
constexpr float preset_row_height = 20.0f;
constexpr Color32 current_fill = Color32::hex(0x324632);
constexpr Color32 preset_hover_fill = Color32::hex(0x2D2D2D);
constexpr Color32 preset_name = Color32::hex(0xC8C8C8);
constexpr FontId tooltip_font = FontId::proportional(11.0f);
constexpr Color32 tooltip_color = Color32::hex(0xDCDCDC);
constexpr float tooltip_delay = 0.5f; // seconds of hovering before a description shows
constexpr FontId error_font = FontId::proportional(9.0f);
constexpr Color32 error_color = Color32::hex(0xFF6464);

// The order of this array is the order of the category rows.
constexpr std::array<PresetCategory, 5> factory_categories = {
    PresetCategory::StartingPoints, PresetCategory::Transform, PresetCategory::Play,
    PresetCategory::Pulse, PresetCategory::Drift};

/// The name the selector shows, kept between frames so that reading it allocates nothing.
constexpr fw::gui::Id shown_name_key = fw::gui::Id::of("browser_open").with("shown_name");
// This key is derived from shown_name_key, so the two buffers share the browser's id root.
constexpr fw::gui::Id elided_name_key = shown_name_key.with("elided");
/// Why the last load failed; shown in the browser until it closes or a load succeeds.
constexpr fw::gui::Id load_error_key = fw::gui::Id::of("browser_open").with("load_error");
/// The host state load the CLEAR snapshot was last taken after.
constexpr fw::gui::Id state_loads_key = fw::gui::Id::of("loaded_preset_snapshot").with("loads");

/// A line `width` px long at the cursor, taking no space.
void paint_rule(float width) {
    // The rule is drawn without advancing the cursor, which is why the callers add space around
    // it.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + width, p.y + 1.0f),
                                              divider_color.packed());
}

/// Makes the group begun at `top` at least `width` wide without moving its first item down.
void fixed_width(ImVec2 top, float width) {
    // A zero-height Dummy widens the group. Resetting the cursor then puts the next item back at
    // the top.
    ImGui::Dummy(ImVec2(width, 0.0f));
    ImGui::SetCursorScreenPos(top);
}

int factory_count(PresetCategory category) {
    // Called for every category in every frame that draws the browser; each call scans the whole
    // factory list.
    return int(std::count_if(FACTORY_PRESETS.begin(), FACTORY_PRESETS.end(),
                             [&](const presets::Preset& p) { return p.category == category; }));
}

/// One category row; true when clicked.
bool draw_category_item(Ui& ui, std::string_view name, int count, bool selected, bool user) {
    // Every row uses the same "category" label, so the name is pushed first to give each row its
    // own id. Two categories with the same name would share one.
    ImGui::PushID(name.data(), name.data() + name.size());
    const fw::gui::Interaction item = fw::gui::interact(
        ui, "category", {category_width, category_row_height}, fw::gui::Sense::Click);
    ImGui::PopID();
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const Rect r = item.rect;
    if (selected) {
        draw.AddRectFilled(im(r.min), im(r.max), category_selected_fill.packed());
        draw.AddRectFilled(im(r.min), ImVec2(r.min.x + 3.0f, r.max.y), accent.packed());
    } else if (item.hovered) {
        draw.AddRectFilled(im(r.min), im(r.max), category_hover_fill.packed());
    }
    // The user category is always drawn in the accent colour. Factory categories are white when
    // selected and grey otherwise.
    const Color32 name_color = user ? accent : selected ? category_name_selected : category_name;
    const Vec2 name_size = text_size(ui, name, row_font);
    paint_text(ui, draw, {r.min.x + 12.0f, r.min.y + (r.height() - name_size.y) * 0.5f}, name,
               row_font, name_color);
    // 16 bytes hold any int in decimal, sign included.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", count);
    const Vec2 count_size = text_size(ui, digits, count_font);
    paint_text(ui, draw,
               {r.max.x - 10.0f - count_size.x, r.min.y + (r.height() - count_size.y) * 0.5f},
               digits, count_font, count_color);
    return item.clicked;
}

/// One preset row; true when clicked.
bool draw_preset_item(Ui& ui, int index, std::string_view name, std::string_view description,
                      bool current) {
    // Rows are inset 8 px on the left and end 8 px short of the right edge, with a width of at
    // least 1 px.
    ImGui::SetCursorPosX(8.0f);
    const float width = std::max(fw::gui::available().x - 8.0f, 1.0f);
    // The index passed in is the position in FACTORY_PRESETS or in the user list, so ids are
    // unique within whichever list is being drawn.
    ImGui::PushID(index);
    const fw::gui::Interaction item =
        fw::gui::interact(ui, "preset", {width, preset_row_height}, fw::gui::Sense::Click);
    ImGui::PopID();
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const Rect r = item.rect;
    if (current)
        draw.AddRectFilled(im(r.min), im(r.max), current_fill.packed(), 2.0f);
    else if (item.hovered)
        draw.AddRectFilled(im(r.min), im(r.max), preset_hover_fill.packed(), 2.0f);
    const Vec2 size = text_size(ui, name, row_font);
    paint_text(ui, draw, {r.min.x + 6.0f, r.min.y + (r.height() - size.y) * 0.5f}, name, row_font,
               current ? accent : preset_name);
    // The description appears only after 0.5 s of hovering. User rows pass an empty description
    // and never show one.
    if (!description.empty() && item.hovered &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= tooltip_delay) {
        show_tooltip(ui, description, tooltip_font, tooltip_color);
    }
    return item.clicked;
}

// Everything one browser frame reads. The fields refer to the selector's local category copy and
// to the cached listing, so a BrowserFrame lasts only for the call that builds it.
struct BrowserFrame {
    std::string_view displayed_name;
    const std::string& category;
    const std::vector<presets::UserPresetEntry>& user_presets;
};

void draw_category_column(Ui& ui, const BrowserFrame& frame) {
    fw::gui::Memory& memory = ui.memory();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // The background is painted first, at the full column height and with rounded left corners, so
    // the rows are drawn over it.
    ImGui::GetWindowDrawList()->AddRectFilled(
        top, ImVec2(top.x + category_width, top.y + column_height), category_background.packed(),
        popup_radius, ImDrawFlags_RoundCornersLeft);
    ImGui::BeginGroup();
    fixed_width(top, category_width);
    fw::gui::add_space(8.0f);
    {
        ImGui::SetCursorScreenPos(ImVec2(top.x + 8.0f, ImGui::GetCursorScreenPos().y));
        const std::string_view text = "+ Save Preset";
        const Vec2 size = text_size(ui, text, row_font);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const fw::gui::Interaction link =
            fw::gui::interact(ui, "save_preset", size, fw::gui::Sense::Click);
        paint_text(ui, *ImGui::GetWindowDrawList(), {at.x, at.y}, text, row_font, accent);
        // Save Preset opens the save dialog and closes the browser in the same step.
        if (link.clicked) {
            open_save_dialog(memory);
            slots::browser_open.set(memory, false);
        }
    }
    // The cursor returns to the column's left edge, because the link was placed 8 px in.
    ImGui::SetCursorScreenPos(ImVec2(top.x, ImGui::GetCursorScreenPos().y));
    fw::gui::add_space(6.0f);
    paint_rule(category_width);
    fw::gui::add_space(8.0f);

    std::string_view chosen;
    // The user category, and the rule under it, appear only when the folder listing found presets.
    if (!frame.user_presets.empty()) {
        if (draw_category_item(ui, user_category, int(frame.user_presets.size()),
                               frame.category == user_category, true))
            chosen = user_category;
        fw::gui::add_space(6.0f);
        paint_rule(category_width);
        fw::gui::add_space(6.0f);
    }
    for (const PresetCategory category : factory_categories) {
        const std::string_view name = presets::display_name(category);
        if (draw_category_item(ui, name, factory_count(category), frame.category == name, false))
            chosen = name;
    }
    ImGui::EndGroup();
    // The choice is stored after the loop. This frame keeps its copied category, so the new one
    // shows from the next frame.
    if (!chosen.empty()) slots::browser_category.set(memory, std::string(chosen));
}

void load_user_row(Ui& ui, const presets::UserPresetEntry& entry, fw::ParamSetter& setter,
                   const params::QuorvinParams& params, viz::VisualizationData& viz) {
    // The file is read only when its row is clicked. On failure, the message stays under
    // load_error_key and the header shows it until the browser closes or a load succeeds.
    presets::PresetResult<presets::UserPreset> loaded = presets::load_user_preset(entry.path);
    if (!loaded) {
        ui.memory().insert(load_error_key,
                           std::string("Failed to load: ") + loaded.error().display_text());
        return;
    }
    const presets::UserPreset& preset = loaded.value();
    preset.to_preset().apply(setter, params);
    remember_loaded_preset(ui, preset, entry.name, viz);
}

void draw_preset_list(Ui& ui, const BrowserFrame& frame, fw::ParamSetter& setter,
                      const params::QuorvinParams& params, viz::VisualizationData& viz) {
    // A row is marked current when its name equals the displayed name.
    if (frame.category == user_category) {
        const presets::UserPresetEntry* clicked = nullptr;
        for (std::size_t i = 0; i < frame.user_presets.size(); ++i) {
            const auto& entry = frame.user_presets[i];
            if (draw_preset_item(ui, int(i), entry.name, {}, entry.name == frame.displayed_name))
                clicked = &entry;
        }
        // The load runs after every row has been drawn, so the list is drawn whole. If several
        // clicks registered, only the last clicked row loads.
        if (clicked != nullptr) load_user_row(ui, *clicked, setter, params, viz);
        return;
    }
    const presets::Preset* clicked = nullptr;
    for (std::size_t i = 0; i < FACTORY_PRESETS.size(); ++i) {
        const presets::Preset& row = FACTORY_PRESETS[i];
        // Factory rows are filtered by comparing the category's display name with the chosen
        // category string, the same test row_count uses.
        if (presets::display_name(row.category) != frame.category) continue;
        if (draw_preset_item(ui, int(i), row.name, row.description,
                             row.name == frame.displayed_name))
            clicked = &row;
    }
    if (clicked != nullptr) {
        clicked->apply(setter, params);
        remember_loaded_preset(ui, *clicked, clicked->name, viz);
    }
}

// This count must match the rows draw_preset_list draws, because it sets the list's height.
std::size_t row_count(const BrowserFrame& frame) {
    if (frame.category == user_category) return frame.user_presets.size();
    return std::size_t(std::count_if(FACTORY_PRESETS.begin(), FACTORY_PRESETS.end(),
                                     [&](const presets::Preset& p) {
                                         return presets::display_name(p.category) == frame.category;
                                     }));
}

void draw_preset_column(Ui& ui, const BrowserFrame& frame, fw::ParamSetter& setter,
                        const params::QuorvinParams& params, viz::VisualizationData& viz) {
    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    fixed_width(top, preset_width);
    fw::gui::add_space(8.0f);
    ImGui::SetCursorScreenPos(ImVec2(top.x + 8.0f, ImGui::GetCursorScreenPos().y));
    // A failed load says why in the header's row, in place of the category's name (selected
    // beside it): a line of its own would move the rows under the pointer.
    if (const std::string* error = ui.memory().find<std::string>(load_error_key)) {
        // This buffer is allocated only while an error is shown.
        std::string elided;
        fw::gui::label(ui, elide(ui, *error, error_font, preset_width - 16.0f, elided), error_font,
                       error_color);
        if (ImGui::IsItemHovered()) show_tooltip(ui, *error);
    } else {
        fw::gui::label(ui, frame.category, header_font, header_color);
    }
    fw::gui::add_space(4.0f);
    ImGui::SetCursorScreenPos(ImVec2(top.x, ImGui::GetCursorScreenPos().y));

    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const std::size_t rows = row_count(frame);
    // With n rows, the content height is n row heights plus the n-1 gaps between them. For
    // example, 5 rows with 4 px spacing take 5 × 24 − 4 = 116 px, while 20 rows (476 px) are
    // capped at 250 and scroll. Zero rows give 1 px, because a child height of 0 would make ImGui
    // fill the remaining space.
    const float content = rows == 0 ? 1.0f : float(rows) * (preset_row_height + spacing) - spacing;
    const float list_height = std::min(content, list_max_height);
    // With no padding, the rows start at the child's edge. The push has to wrap BeginChild, which
    // reads it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::BeginChild("##preset_list", ImVec2(preset_width, list_height), false,
                      ImGuiWindowFlags_NoBackground);
    draw_preset_list(ui, frame, setter, params, viz);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::EndGroup();
}

void draw_preset_browser(Ui& ui, const BrowserFrame& frame, fw::ParamSetter& setter,
                         const params::QuorvinParams& params, viz::VisualizationData& viz) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    // The Dummy makes the group at least as tall as the columns. The cursor is then moved back, so
    // the category column starts at the top.
    ImGui::Dummy(ImVec2(0.0f, column_height)); // the columns' least height
    ImGui::SetCursorScreenPos(origin);
    draw_category_column(ui, frame);
    ImGui::SameLine();
    // After SameLine, the cursor sits where the preset column starts. The 1 px divider is drawn
    // there at the full column height, and the preset column is then placed at the origin's top.
    const ImVec2 divider = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(divider.x, origin.y),
                                              ImVec2(divider.x + 1.0f, origin.y + column_height),
                                              divider_color.packed());
    ImGui::SetCursorScreenPos(ImVec2(divider.x, origin.y));
    draw_preset_column(ui, frame, setter, params, viz);
    ImGui::EndGroup();
}

/// Lists the folder when the browser opens or a save asked for it: it may be slow (a roaming
/// profile on a network share), so never every frame.
const std::vector<presets::UserPresetEntry>& user_presets(fw::gui::Memory& memory) {
    // On first use, the cache is created already marked for refresh, so the first call lists the
    // folder. The second find_mut gets a pointer to the stored entry.
    UserPresetCache* cache = memory.find_mut<UserPresetCache>(slots::user_preset_cache.id);
    if (cache == nullptr) {
        slots::user_preset_cache.set(memory, UserPresetCache{{}, true});
        cache = memory.find_mut<UserPresetCache>(slots::user_preset_cache.id);
    }
    if (cache->needs_refresh) {
        cache->presets = presets::list_user_presets(app_data_folder(memory));
        cache->needs_refresh = false;
    }
    return cache->presets;
}

} // namespace

void mark_for_listing(fw::gui::Memory& memory) {
    // This only raises the flag. The folder is read the next time user_presets runs, which happens
    // while the browser is open.
    if (UserPresetCache* cache = memory.find_mut<UserPresetCache>(slots::user_preset_cache.id))
        cache->needs_refresh = true;
    else
        slots::user_preset_cache.set(memory, UserPresetCache{{}, true});
}

const std::optional<std::filesystem::path>& app_data_folder(fw::gui::Memory& memory) {
    using Folder = std::optional<std::filesystem::path>;
    // The lookup result is stored even when it is empty, so the directory query runs once per
    // memory rather than every frame. The returned reference points into memory.
    if (const Folder* known = memory.find<Folder>(app_data_folder_key)) return *known;
    memory.insert(app_data_folder_key, app_dirs::get_app_data_dir());
    return *memory.find<Folder>(app_data_folder_key);
}

std::string_view elide(const Ui& ui, std::string_view text, FontId font, float max_width,
                       std::string& buffer) {
    // Text that fits is returned as it is, without a copy. Otherwise one character is dropped from
    // the end at a time and an ellipsis added, and each try is measured whole. For example, a
    // too-wide "Ambient Wash" tries "Ambient Was…", then "Ambient Wa…", and so on. If even one
    // character does not fit, the ellipsis alone is returned, whatever its width. The result may
    // refer to buffer, so it stays valid only until buffer changes.
    if (text_size(ui, text, font).x <= max_width) return text;
    constexpr std::string_view ellipsis = "\u2026";
    std::size_t keep = text.size();
    while (keep > 0) {
        --keep;
        // Cut only between whole UTF-8 sequences.
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
            --keep;
        buffer.assign(text.substr(0, keep));
        buffer += ellipsis;
        if (text_size(ui, buffer, font).x <= max_width) return buffer;
    }
    buffer.assign(ellipsis);
    return buffer;
}

std::string_view displayed_preset_name(std::string& name_buffer,
                                       const params::QuorvinParams& params,
                                       viz::VisualizationData& viz) {
    // The name stored in viz comes first. Otherwise, a factory preset matching the current
    // parameters is looked up and written back to viz, so later frames skip the search. If neither
    // exists, the result is the literal "Library".
    viz.copy_current_preset_name(name_buffer);
    if (!name_buffer.empty()) return name_buffer;
    if (const auto match = presets::find_matching_preset(params)) {
        viz.set_current_preset_name(std::string(*match));
        name_buffer.assign(*match);
        return name_buffer;
    }
    return "Library";
}

void remember_loaded_preset(Ui& ui, const presets::PresetValues& values, std::string_view name,
                            viz::VisualizationData& viz) {
    fw::gui::Memory& memory = ui.memory();
    // From the record itself: the parameters may take the new values only after this frame.
    presets::UserPreset snapshot;
    static_cast<presets::PresetValues&>(snapshot) = values;
    viz.set_current_preset_name(std::string(name));
    slots::browser_open.set(memory, false);
    slots::loaded_preset_snapshot.set(memory, std::move(snapshot));
    memory.remove(load_error_key);
    // Loading a preset also closes the browser, drops any load error and clears the node-link
    // state.
    clear_node_link_state(ui);
}

void refresh_snapshot_after_state_load(fw::gui::Memory& memory, const params::QuorvinParams& params,
                                       const viz::VisualizationData& viz) {
    const uint32_t loads = viz.host_state_loads();
    const uint32_t* seen = memory.find<uint32_t>(state_loads_key);
    // The first call only records the counter, so a state loaded before the window opened does not
    // replace the snapshot. Later calls take a new snapshot, with an empty name and description,
    // whenever the counter differs. Because the test is inequality, a wrapping counter still
    // works.
    if (seen != nullptr && *seen == loads) return;
    // A host state loaded while the window is open is what CLEAR goes back to from then on.
    if (seen != nullptr)
        slots::loaded_preset_snapshot.set(memory, presets::UserPreset::from_params(params, "", ""));
    memory.insert(state_loads_key, loads);
}

void draw_preset_selector(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                          viz::VisualizationData& viz, const Theme&) {
    fw::gui::Memory& memory = ui.memory();
    // Both name buffers live in memory and are created only once, so their contents and capacity
    // carry over between frames.
    if (memory.find<std::string>(shown_name_key) == nullptr)
        memory.insert(shown_name_key, std::string());
    std::string& name_buffer = *memory.find_mut<std::string>(shown_name_key);
    const std::string_view name = displayed_preset_name(name_buffer, params, viz);

    // The row's title group is the last item: the selector ends at the cursor, is centred on
    // the group and never reaches over it.
    const ImVec2 right_top = ImGui::GetCursorScreenPos();
    const ImVec2 title_min = ImGui::GetItemRectMin();
    const ImVec2 title_max = ImGui::GetItemRectMax();
    // The selector gets the gap between the title and the cursor minus 16 px, but never less than
    // 140 px. For example, a cursor at x 600 and a title ending at 300 leave 284 px.
    const float max_width =
        std::max(right_top.x - title_max.x - title_clearance, selector_min_size.x);
    // Kept in memory too: a long name is cut in every frame without allocating.
    if (memory.find<std::string>(elided_name_key) == nullptr)
        memory.insert(elided_name_key, std::string());
    std::string& elided = *memory.find_mut<std::string>(elided_name_key);
    const std::string_view shown =
        elide(ui, name, selector_font, max_width - 2.0f * selector_padding, elided);
    const Vec2 shown_size = text_size(ui, shown, selector_font);
    // The button is the text plus 8 px on each side, clamped between 140 px and max_width. For
    // example, text 60 px wide gives a 140 px button.
    const Vec2 size{
        std::clamp(shown_size.x + 2.0f * selector_padding, selector_min_size.x, max_width),
        selector_min_size.y};
    const float centre_y = (title_min.y + title_max.y) * 0.5f;
    // The button's right edge sits at the cursor, and it is centred vertically on the title.
    ImGui::SetCursorScreenPos(ImVec2(right_top.x - size.x, centre_y - size.y * 0.5f));
    const fw::gui::Interaction button =
        fw::gui::interact(ui, "preset_selector", size, fw::gui::Sense::Click);
    // A button of its own fill and text colour: hovered or held, its frame grows and is
    // outlined as the style says.
    const fw::gui::WidgetVisuals& look = fw::gui::item_visuals(ui, button);
    const ImVec2 frame_min(button.rect.min.x - look.expansion, button.rect.min.y - look.expansion);
    const ImVec2 frame_max(button.rect.max.x + look.expansion, button.rect.max.y + look.expansion);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.AddRectFilled(frame_min, frame_max, selector_fill.packed(), selector_radius);
    if (look.bg_stroke.width > 0.0f)
        draw.AddRect(frame_min, frame_max, look.bg_stroke.color.packed(), selector_radius, 0,
                     look.bg_stroke.width);
    paint_text(ui, draw,
               {button.rect.min.x + (size.x - shown_size.x) * 0.5f,
                button.rect.min.y + (size.y - shown_size.y) * 0.5f},
               shown, selector_font, selector_text);
    // A shorter result means elide cut the name, so the full name is offered as a tooltip.
    if (shown.size() != name.size() && button.hovered) show_tooltip(ui, name);

    if (button.clicked) {
        // Each click toggles the browser. The default category is set only if none is stored yet.
        // Opening also relists the folder and drops any old load error.
        const bool open = !slots::browser_open.get_or(memory, slots::browser_open_default);
        slots::browser_open.set(memory, open);
        if (!slots::browser_category.present(memory))
            slots::browser_category.set(memory, std::string(slots::browser_category_default));
        if (open) {
            mark_for_listing(memory);
            memory.remove(load_error_key);
        }
    }

    if (slots::browser_open.get_or(memory, slots::browser_open_default)) {
        const std::string* stored = slots::browser_category.find(memory);
        // The category is copied, so a category click during this frame cannot change what this
        // frame draws.
        const std::string category =
            stored != nullptr ? *stored : std::string(slots::browser_category_default);
        // Nothing lists the folder again before the browser is drawn.
        const std::vector<presets::UserPresetEntry>& listed = user_presets(memory);
        const BrowserFrame frame{name, category, listed};

        const float width = category_width + ImGui::GetStyle().ItemSpacing.x + preset_width;
        // The popup opens 4 px below the button. Its size is 2 px over the columns' size, and it
        // is moved to stay inside the window.
        const Vec2 at = keep_inside({button.rect.min.x, button.rect.max.y + popup_gap},
                                    {width + 2.0f, column_height + 2.0f}, window_size());
        Overlay popup("##preset_browser", at);
        draw_preset_browser(ui, frame, setter, params, viz);
        const Rect area = popup.end(popup_fill, popup_stroke, popup_radius);
        // The button's rectangle counts as inside. Otherwise, the click that opens the browser
        // would also close it in the same frame.
        if (clicked_outside({area, button.rect})) {
            slots::browser_open.set(memory, false);
            memory.remove(load_error_key);
        }
    }

    // The save dialog is drawn every frame, whether or not the browser is open, and after the
    // popup.
    draw_save_preset_dialog(ui, params, viz);
}

} // namespace quorvin::editor
