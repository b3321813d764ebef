#pragma once

#include "framework/gui/context.h"
#include "gui/theme.h"

namespace fw {
class ParamSetter;
}
namespace quorvin::params {
struct QuorvinParams;
}
namespace quorvin::viz {
class VisualizationData;
}

namespace quorvin::editor {

using Theme = pellmor::gui::Theme;
using Ui = fw::gui::Context;

inline constexpr float status_strip_height = 28.0f;
inline constexpr float global_column_width = 170.0f;
inline constexpr float tabs_column_width = 360.0f;
inline constexpr float column_gap = 8.0f; // on each side of a divider

/// Where the column row landed: its top edge and the x of the two dividers.
struct ColumnEdges {
    float top = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
};

/// The per-frame root: the status strip along the bottom edge and the
/// central panel above it.
void draw_ui(Ui& ctx, fw::ParamSetter& setter, const params::QuorvinParams& params,
             viz::VisualizationData& viz);

void draw_central_panel(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                        viz::VisualizationData& viz, const Theme& theme);
void draw_header_row(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                     viz::VisualizationData& viz, const Theme& theme);
ColumnEdges draw_main_columns(Ui& ui, fw::ParamSetter& setter, const params::QuorvinParams& params,
                              const Theme& theme, viz::VisualizationData& viz);
void draw_network_column(Ui& ui, const Theme& theme, const params::QuorvinParams& params,
                         viz::VisualizationData& viz);

/// A column's title: 12 pt monospace, white, centred, then 4 px of space.
/// Takes the theme like the other pieces but draws with fixed colours.
void section_header(Ui& ui, std::string_view title, const Theme& theme);

} // namespace quorvin::editor
