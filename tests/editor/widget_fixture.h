#pragma once

#include "editor/editor_style.h"
#include "framework/gui/editor.h"
#include "framework/gui/testing/harness.h"
#include "gui/theme.h"
#include "params/quorvin_params.h"

#include <imgui.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A host context that applies each value one frame late, as hosts that echo
// the editor's sets through the audio thread do.
class LateSetter final : public fw::ParamSetter {
public:
    void set_normalized(const fw::Param& param, double normalized) override {
        pending_.emplace_back(&param, normalized);
        ++calls;
    }
    // What the previous frame set lands now.
    void land() {
        for (auto [param, value] : landing_)
            const_cast<fw::Param*>(param)->set_normalized(value);
        landing_ = std::exchange(pending_, {});
    }
    int calls = 0;

private:
    std::vector<std::pair<const fw::Param*, double>> pending_;
    std::vector<std::pair<const fw::Param*, double>> landing_;
};

// One widget drawn at (20, 20) of a full-size window with the editor's style,
// run headless. `draw` gets the frame's context and setter.
struct WidgetFixture {
    using Draw = std::function<void(fw::gui::Context&, fw::ParamSetter&)>;

    explicit WidgetFixture(Draw draw, fw::ParamSetter* setter_override = nullptr)
        : draw_(std::move(draw)), override_(setter_override) {
        fw::gui::EditorConfig config;
        config.state = std::make_shared<fw::gui::EditorState>(fw::gui::Size{400, 300});
        config.build = &quorvin::editor::editor_build;
        config.fonts = quorvin::editor::editor_fonts();
        config.update = [this](fw::gui::Context& ctx, fw::ParamSetter& setter) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##widget", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            draw_(ctx, override_ != nullptr ? *override_ : setter);
            ImGui::End();
        };
        editor = std::make_unique<fw::gui::Editor>(std::move(config));
        h = std::make_unique<fw::gui::Harness>(*editor);
    }
    // The window exists before the pointer arrives: run this once the fixture stands.
    void open() { h->run_frame(); }

    std::shared_ptr<quorvin::params::QuorvinParams> params =
        std::make_shared<quorvin::params::QuorvinParams>();
    pellmor::gui::Theme theme = pellmor::gui::Theme::current();
    std::unique_ptr<fw::gui::Editor> editor;
    std::unique_ptr<fw::gui::Harness> h;

private:
    Draw draw_;
    fw::ParamSetter* override_;
};
