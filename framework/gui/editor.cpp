/*
 * Every Session shares the Editor's config through a shared pointer, so the callbacks outlive the
 * Editor while a session runs. A Session builds its Context, runs build once, then update inside
 * each run_frame.
 */
#include "framework/gui/editor.h"

#include <imgui.h>

namespace fw::gui {

Editor::Editor(EditorConfig config)
    : config_(std::make_shared<const EditorConfig>(std::move(config))) {}

std::unique_ptr<Session> Editor::start_session() const {
    return std::make_unique<Session>(config_);
}

Session::Session(std::shared_ptr<const EditorConfig> config)
    : config_(std::move(config)), context_(config_->fonts) {
    if (config_->build) config_->build(context_);
}

const ImDrawData& Session::run_frame(ParamSetter& setter, double now) {
    Context::Current current(context_);
    const Size s = size();
    context_.begin_frame(float(s.width), float(s.height), now);
    if (config_->update) config_->update(context_, setter);
    context_.end_frame();
    return *ImGui::GetDrawData();
}

} // namespace fw::gui
