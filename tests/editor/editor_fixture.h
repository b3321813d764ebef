#pragma once

#include "editor/editor.h"
#include "framework/gui/testing/harness.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <memory>

// The editor as a host opens it: the plug-in's shared objects, a window
// state, and one opening of the window run headless.
struct EditorFixture {
    std::shared_ptr<quorvin::params::QuorvinParams> params =
        std::make_shared<quorvin::params::QuorvinParams>();
    std::shared_ptr<quorvin::viz::VisualizationData> viz =
        std::make_shared<quorvin::viz::VisualizationData>();
    std::shared_ptr<fw::gui::EditorState> state = quorvin::editor::default_state();
    std::unique_ptr<fw::gui::Editor> editor = quorvin::editor::create(params, state, viz);

    std::unique_ptr<fw::gui::Harness> open() { return std::make_unique<fw::gui::Harness>(*editor); }
};
