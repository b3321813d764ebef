/*
 * Builds the editor. default_state gives a new editor state at the fixed window size. create fills
 * a framework EditorConfig with that state, the build callback, the fonts and an update callback
 * that passes the parameters and visualisation data on to draw_ui through editor_update.
 */
#include "editor/editor.h"

#include "editor/editor_style.h"
#include "editor/frame.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

namespace quorvin::editor {

std::shared_ptr<fw::gui::EditorState> default_state() {
    return std::make_shared<fw::gui::EditorState>(window_size);
}

std::unique_ptr<fw::gui::Editor> create(std::shared_ptr<params::QuorvinParams> params,
                                        std::shared_ptr<fw::gui::EditorState> editor_state,
                                        std::shared_ptr<viz::VisualizationData> viz) {
    fw::gui::EditorConfig config;
    config.state = std::move(editor_state);
    config.build = &editor_build;
    // The lambda holds the shared pointers by value, so the parameters and visualisation data stay
    // alive as long as the callback does.
    config.update = [data = UserData{std::move(params), std::move(viz)}](fw::gui::Context& ctx,
                                                                         fw::ParamSetter& setter) {
        editor_update(ctx, setter, data);
    };
    config.fonts = editor_fonts();
    return std::make_unique<fw::gui::Editor>(std::move(config));
}

void editor_update(fw::gui::Context& ctx, fw::ParamSetter& setter, const UserData& data) {
    draw_ui(ctx, setter, *data.params, *data.viz);
}

} // namespace quorvin::editor
