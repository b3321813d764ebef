/*
 * Checks the editor's named memory slots in two ways. Each fixed slot, and slots built from a name
 * or a node id, must resolve to its own key. A fresh Memory must read every slot as its default
 * until a value is set.
 */
#include "editor/memory_slots.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace quorvin::editor;

TEST(MemorySlots, EveryFixedSlotHasAKeyOfItsOwn) {
    // Mixes the .id of slot objects with bare ids (panic_armed_anim, panic_armed_tooltip) and ids
    // of slots made from a string or a node id.
    const fw::gui::Id ids[] = {
        slots::loaded_preset_snapshot.id,
        slots::selected_tab.id,
        slots::remembered_freeze_mode.id,
        slots::panic_armed.id,
        slots::panic_armed_anim,
        slots::panic_armed_tooltip,
        slots::delay_pattern_index.id,
        slots::selected_node.id,
        slots::node_link_state.id,
        slots::links_reset_pending.id,
        slots::info_panel_mode.id,
        slots::browser_open.id,
        slots::browser_category.id,
        slots::user_preset_cache.id,
        slots::save_dialog_state.id,
        slots::knob_trail("mix").id,
        slots::knob_trail("output").id,
        slots::note_div_visual(fw::gui::Id::of("node_1")).id,
        slots::pitch_drag_ring(fw::gui::Id::of("node_1")).id,
    };
    // A set collapses equal key values, so any two slots sharing a key leave it smaller than the
    // array.
    std::set<uint32_t> distinct;
    for (fw::gui::Id id : ids)
        distinct.insert(id.value);
    EXPECT_EQ(distinct.size(), std::size(ids));
}

TEST(MemorySlots, AbsentSlotsReadAsTheirDefaults) {
    fw::gui::Memory m;
    EXPECT_EQ(slots::selected_tab.get_or(m, slots::selected_tab_default), 0);
    EXPECT_FALSE(slots::panic_armed.get_or(m, slots::panic_armed_default));
    EXPECT_EQ(slots::delay_pattern_index.get_or(m, slots::delay_pattern_index_default), 0);
    EXPECT_EQ(slots::selected_node.get_or(m, slots::selected_node_default), 0u);
    EXPECT_FALSE(slots::remembered_freeze_mode.get(m));
    EXPECT_EQ(slots::browser_category.get_or(m, std::string(slots::browser_category_default)),
              "Starting Points");

    slots::selected_tab.set(m, 2);
    slots::remembered_freeze_mode.set(m, quorvin::params::FreezeModeParam::Partial);
    EXPECT_EQ(slots::selected_tab.get_or(m, 0), 2);
    EXPECT_EQ(slots::remembered_freeze_mode.get(m), quorvin::params::FreezeModeParam::Partial);
    // delay_pattern_index holds the same value type as selected_tab, yet setting selected_tab
    // leaves it absent.
    EXPECT_FALSE(slots::delay_pattern_index.present(m)) << "same type, different key";
}

} // namespace
