#include "framework/gui/editor.h"

#include <imgui.h>

namespace fw::gui {

Editor::Editor(EditorSpec spec) : spec_(std::make_shared<const EditorSpec>(std::move(spec))) {}

std::unique_ptr<Session> Editor::start_session() const {
    return std::make_unique<Session>(spec_);
}

Session::Session(std::shared_ptr<const EditorSpec> spec)
    : spec_(std::move(spec)), context_(spec_->fonts) {
    if (spec_->build) spec_->build(context_);
}

const ImDrawData& Session::run_frame(ParamSetter& setter, double now) {
    Context::Current current(context_);
    const Size s = size();
    context_.begin_frame(float(s.width), float(s.height), now);
    if (spec_->update) spec_->update(context_, setter);
    context_.end_frame();
    return *ImGui::GetDrawData();
}

} // namespace fw::gui
