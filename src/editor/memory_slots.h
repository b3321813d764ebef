#pragma once

// Everything the editor keeps from one frame to the next, in the GUI context's
// memory: one typed slot per entry, each under a key of its own. The context
// is made fresh each time the window opens, so every slot starts absent.

#include "framework/gui/memory.h"
#include "params/enums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvin::presets {
struct UserPreset;
}

namespace quorvin::editor {

// Records of the pages that keep richer state; each page defines its own.
struct NodeLinkState;
struct NodeEdits;
struct UserPresetCache;
struct SavePresetDialogState;
struct KnobTrail;

/// A typed key into the context memory. Reading a slot copies the value out;
/// writing it back is a separate step.
template <class T>
struct MemorySlot {
    fw::gui::Id id;

    bool present(const fw::gui::Memory& m) const { return m.contains<T>(id); }
    std::optional<T> get(const fw::gui::Memory& m) const { return m.get<T>(id); }
    T get_or(const fw::gui::Memory& m, T fallback) const { return m.get_or<T>(id, fallback); }
    const T* find(const fw::gui::Memory& m) const { return m.find<T>(id); }
    void set(fw::gui::Memory& m, T value) const { m.insert<T>(id, std::move(value)); }
    void clear(fw::gui::Memory& m) const { m.remove(id); }
};

namespace slots {

using fw::gui::Id;

/// A parameter's address as key text: the parameter object lives as long as the editor.
inline std::string_view param_key(const void* const& param) {
    return {reinterpret_cast<const char*>(&param), sizeof param};
}

/// The parameters as they were when the window opened or a preset was last
/// loaded; CLEAR restores it. Absent until the first frame stores one.
inline constexpr MemorySlot<presets::UserPreset> loaded_preset_snapshot{
    Id::of("loaded_preset_snapshot")};
/// The page shown in the tabs column: 0 Nodes, 1 Exciter, 2 Modulation.
inline constexpr MemorySlot<uint8_t> selected_tab{Id::of("selected_tab")};
inline constexpr uint8_t selected_tab_default = 0;
/// The freeze mode the Freeze button switches on; absent until a mode cell is clicked.
inline constexpr MemorySlot<params::FreezeModeParam> remembered_freeze_mode{
    Id::of("remembered_freeze_mode")};
/// The PANIC/CLEAR control is armed. Its animation value and tooltip live
/// under keys derived from this one.
inline constexpr MemorySlot<bool> panic_armed{Id::of("panic_armed")};
inline constexpr bool panic_armed_default = false;
inline constexpr Id panic_armed_anim = Id::of("panic_armed").with("anim");
inline constexpr Id panic_armed_tooltip = Id::of("panic_armed").with("tooltip");
/// Index 0..5 of the last chosen delay pattern.
inline constexpr MemorySlot<uint8_t> delay_pattern_index{Id::of("delay_pattern_index")};
inline constexpr uint8_t delay_pattern_index_default = 0;
/// The node shown on the Nodes page.
inline constexpr MemorySlot<uint32_t> selected_node{Id::of("selected_node")};
inline constexpr uint32_t selected_node_default = 0;
/// Node-link bookkeeping; absent until the Nodes page first builds it.
inline constexpr MemorySlot<NodeLinkState> node_link_state{Id::of("node_link_state")};
/// Node delays and cutoffs the editor set since the Nodes page last looked.
inline constexpr MemorySlot<NodeEdits> node_edits{Id::of("node_edits")};
inline constexpr MemorySlot<bool> links_reset_pending{Id::of("links_reset_pending")};
inline constexpr bool links_reset_pending_default = false;
/// View 0..3 of the network info panel.
inline constexpr MemorySlot<uint8_t> info_panel_mode{Id::of("info_panel_mode")};
inline constexpr uint8_t info_panel_mode_default = 0;
inline constexpr MemorySlot<bool> browser_open{Id::of("browser_open")};
inline constexpr bool browser_open_default = false;
/// Stored when the browser first opens; read as the default before that.
inline constexpr MemorySlot<std::string> browser_category{Id::of("browser_category")};
inline constexpr std::string_view browser_category_default = "Starting Points";
inline constexpr MemorySlot<UserPresetCache> user_preset_cache{Id::of("user_preset_cache")};
inline constexpr MemorySlot<SavePresetDialogState> save_dialog_state{Id::of("save_dialog_state")};

/// A knob's drag trail, one per parameter that has a knob.
constexpr MemorySlot<KnobTrail> knob_trail(std::string_view param_id) {
    return {Id::of(param_id).with("trail")};
}
/// The same, keyed by the parameter object itself (its place in the shared parameters).
inline MemorySlot<KnobTrail> knob_trail(const void* param) {
    return {Id::of(param_key(param)).with("trail")};
}
/// The value a held knob drags, from the press until the release.
inline MemorySlot<float> knob_drag_value(const void* param) {
    return {Id::of(param_key(param)).with("drag")};
}
/// The eased position a note-division control shows, one per place on the page.
constexpr MemorySlot<float> note_div_visual(Id group) {
    return {group.with("note_div_visual")};
}
/// Whether the current or last drag of a pitch control began on its fine ring.
constexpr MemorySlot<bool> pitch_drag_ring(Id place) {
    return {place.with("pitch_drag_ring")};
}

} // namespace slots

} // namespace quorvin::editor
