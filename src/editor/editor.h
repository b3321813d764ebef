#pragma once

#include "framework/gui/editor.h"

#include <memory>

namespace quorvin::params {
struct QuorvinParams;
}
namespace quorvin::viz {
class VisualizationData;
}

namespace quorvin::editor {

inline constexpr fw::gui::Size window_size{900, 580};

/// A new window state of 900 x 580 logical pixels, for the plug-in object to hold.
std::shared_ptr<fw::gui::EditorState> default_state();

/// What the editor keeps references to while it exists: the window sees the
/// parameters and the visualisation data through these, never the plug-in.
struct UserData {
    std::shared_ptr<params::QuorvinParams> params;
    std::shared_ptr<viz::VisualizationData> viz;
};

/// The framework's editor object, built from the window state, the user data,
/// `editor_build` and `editor_update`. Called each time the host asks for an editor.
std::unique_ptr<fw::gui::Editor> create(std::shared_ptr<params::QuorvinParams> params,
                                        std::shared_ptr<fw::gui::EditorState> editor_state,
                                        std::shared_ptr<viz::VisualizationData> viz);

/// The per-frame callback: draws the whole window from the user data.
void editor_update(fw::gui::Context& ctx, fw::ParamSetter& setter, const UserData& data);

} // namespace quorvin::editor
