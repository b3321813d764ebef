#include "editor/sections.h"

#include "framework/gui/widgets.h"

namespace quorvin::editor {

// Pages that are not built yet draw nothing but their section headers.

void draw_status_strip(Ui&, viz::VisualizationData&, const Theme&, fw::ParamSetter&,
                       const params::QuorvinParams&) {}

void draw_preset_selector(Ui&, fw::ParamSetter&, const params::QuorvinParams&,
                          viz::VisualizationData&, const Theme&) {}

void draw_exciter_page(Ui&, fw::ParamSetter&, const params::QuorvinParams&, viz::VisualizationData&,
                       const Theme&) {}

void draw_modulation_page(Ui&, fw::ParamSetter&, const params::QuorvinParams&,
                          viz::VisualizationData&, const Theme&) {}

void draw_network_visualization(Ui&, const params::QuorvinParams&, viz::VisualizationData&,
                                const Theme&) {}

} // namespace quorvin::editor
