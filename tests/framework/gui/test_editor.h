#pragma once

#include "framework/gui/editor.h"

#include <functional>
#include <memory>

// A bare editor around one frame function, for testing the framework alone.
inline std::unique_ptr<fw::gui::Editor>
make_test_editor(std::function<void(fw::gui::Context&, fw::ParamSetter&)> frame,
                 fw::gui::FontConfig fonts = {}) {
    fw::gui::EditorConfig config;
    config.state = std::make_shared<fw::gui::EditorState>(fw::gui::Size{400, 300});
    config.update = std::move(frame);
    config.fonts = std::move(fonts);
    return std::make_unique<fw::gui::Editor>(std::move(config));
}

// Frame code draws inside one full-size window, as an editor's panels do.
template <class F>
void in_window(F&& body) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##test", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
}
