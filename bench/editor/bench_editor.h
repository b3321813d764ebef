#pragma once

#include "editor/editor.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <memory>

// The editor as a host makes it: the plug-in's shared parameters and visualisation data, and the
// default window state.
struct BenchEditor {
    std::shared_ptr<quorvin::params::QuorvinParams> params =
        std::make_shared<quorvin::params::QuorvinParams>();
    std::shared_ptr<quorvin::viz::VisualizationData> viz =
        std::make_shared<quorvin::viz::VisualizationData>();
    std::unique_ptr<fw::gui::Editor> editor =
        quorvin::editor::create(params, quorvin::editor::default_state(), viz);
};
