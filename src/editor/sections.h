#pragma once

// The pieces of the window that the frame hosts and the later pages fill:
// the status strip, the preset selector, the global and tabs columns and the
// network view.

#include "editor/frame.h"
#include "params/enums.h"

namespace quorvin::editor {

/// The status strip's row (maker label, tempo, delay patterns, version, PANIC/CLEAR).
/// On entry the cursor stands at the row's left end inside the strip's margins;
/// the row is the strip's inner height (available().y) and its items are
/// centred vertically in it.
void draw_status_strip(Ui& ui, viz::VisualizationData& viz, const Theme& theme,
                       fw::ParamSetter& setter, const params::QuorvinParams& params);

/// The preset selector at the right end of the header row. On entry the
/// cursor stands at the row's top-right corner, 70 px short of its right edge:
/// the selector lays itself out leftwards from there. The last item is then the
/// title group, whose height is the row's: the selector centres itself on it.
void draw_preset_selector(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                          viz::VisualizationData& viz, const Theme& theme);

/// Column 1: GLOBAL and FREEZE.
void draw_global_column(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                        const Theme& theme);

/// The freeze mode the Freeze button switches on: the one last chosen in a
/// cell, else the current mode while frozen, else Full.
params::FreezeModeParam remembered_freeze_mode(const fw::gui::Memory& memory,
                                               const params::QuorvinParams& params);

/// Column 2: the page tabs and the selected page.
void draw_tabs_column(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                      viz::VisualizationData& viz, const Theme& theme);

/// Which tabs light their rings: Nodes always, Exciter while a source is on,
/// Modulation while the LFO depth is above 0.01.
struct TabActivity {
    bool nodes = true;
    bool exciter = false;
    bool modulation = false;
};
TabActivity tab_activity(const params::QuorvinParams& params);

/// A page tab: a small ring (with a dot when selected) and the label in upper
/// case; the pointer turns into a hand over it. True when clicked.
bool draw_radio_selector(Ui& ui, std::string_view label, bool selected, bool lit,
                         fw::gui::Color32 accent, const Theme& theme);

/// The pages under the tabs.
void draw_nodes_page(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                     viz::VisualizationData& viz, const Theme& theme);
void draw_exciter_page(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                       viz::VisualizationData& viz, const Theme& theme);
void draw_modulation_page(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                          viz::VisualizationData& viz, const Theme& theme);

/// Column 3 below its title: the text-art view of the network.
void draw_network_visualization(Ui& ui, const params::QuorvinParams& params,
                                viz::VisualizationData& viz, const Theme& theme);

} // namespace quorvin::editor
