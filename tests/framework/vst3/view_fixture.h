#pragma once

// The VST3 probe with an editor, wrapped and initialised with a recording component handler.

#include "probe_plugin.h"

#include "drag_knob.h"
#include "framework/gui/editor.h"
#include "vst3/wrapper.h"
#include "vst3_host_objects.h"
#include "vst3_instance.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <optional>

namespace fw::vst3::testing {

// What the probe's editors saw; a frame writes the gain through the setter when asked, draws a
// focused text field while `text_field` is set, and a knob for the gain (test_support's
// drag_knob) while `knob` is set, counting the frames it set the gain in.
struct ViewProbe {
    int sessions = 0;
    int frames = 0;
    std::optional<double> gain_to_write;
    bool text_field = false;
    char text[32] = {};
    bool knob = false;
    int knob_sets = 0;
};

struct EditorProbePlugin : ProbePlugin {
    std::shared_ptr<ViewProbe> probe = std::make_shared<ViewProbe>();
    std::shared_ptr<gui::EditorState> state =
        std::make_shared<gui::EditorState>(gui::Size{900, 580});

    std::unique_ptr<gui::Editor> editor() const {
        gui::EditorConfig config;
        config.state = state;
        config.build = [probe = probe](gui::Context&) { ++probe->sessions; };
        // The plug-in outlives its views: each view holds a reference to the wrapper.
        config.update = [probe = probe, gain = &gain](gui::Context& ctx, ParamSetter& setter) {
            ++probe->frames;
            if (probe->gain_to_write) setter.set_normalized(*gain, *probe->gain_to_write);
            probe->gain_to_write.reset();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##probe", nullptr, ImGuiWindowFlags_NoDecoration);
            if (probe->text_field) {
                ImGui::SetKeyboardFocusHere();
                ImGui::InputText("##text", probe->text, sizeof probe->text);
            }
            if (probe->knob && test_support::drag_knob(ctx, setter, *gain)) ++probe->knob_sets;
            ImGui::End();
        };
        return std::make_unique<gui::Editor>(std::move(config));
    }
};
static_assert(PluginWithEditor<EditorProbePlugin>);

inline IComponent* create_editor_probe() {
    void* obj = nullptr;
    EXPECT_EQ(Wrapper<EditorProbePlugin>::create(iid::IComponent.bytes, &obj), kResultOk);
    return static_cast<IComponent*>(obj);
}

struct ViewTest : ::testing::Test {
    quorvin::host::HostApplication host;
    quorvin::host::ComponentHandler handler;
    quorvin::host::Vst3Instance instance{create_editor_probe()};
    EditorProbePlugin& plugin = Wrapper<EditorProbePlugin>::of(instance.component()).plugin();
    IEditController* controller = instance.controller();

    void SetUp() override {
        ASSERT_EQ(instance.initialize(host.unknown(), handler.handler()), kResultOk);
    }

    IPlugView* create_view(const char* name = kViewTypeEditor) {
        return reinterpret_cast<IPlugView*>(controller->vtbl->create_view(controller, name));
    }
};

} // namespace fw::vst3::testing
