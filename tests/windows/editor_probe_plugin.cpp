// A probe plug-in for the Windows editor checks: the framework's gain probe with an editor that
// answers to input the way the editor's controls do, so the check can see through the host what
// real Win32 input did:
//   - pressing or dragging with the left button sets Gain to the pointer's x across the window;
//   - each wheel step moves Gain by a tenth of its range;
//   - a right click opens a text field that takes the keyboard; its text's length sets Steps;
//   - over the right quarter of the window the pointer is a pointing hand;
//   - the frames its editors have built are counted, for the check to read through the
//     export `editor_probe_frames`.
// One DLL with both entry points, as the plug-in has.
#include "clap/entry.h"
#include "gain_test_plugin.h"
#include "vst3/entry.h"

#include "framework/gui/editor.h"

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace editor_probe {

std::atomic<int> frames_built{0};

struct EditorInput {
    bool editing = false;
    bool focus_requested = false;
    char text[32] = {};
};

class ProbePlugin : public gain_test::GainPlugin {
public:
    std::unique_ptr<fw::gui::Editor> editor() const {
        fw::gui::EditorConfig config;
        config.state = state_;
        config.update = [values = params(), input = std::make_shared<EditorInput>()](
                            fw::gui::Context&, fw::ParamSetter& setter) {
            frames_built.fetch_add(1);
            const ImGuiIO& io = ImGui::GetIO();
            const float across = std::clamp(io.MousePos.x / io.DisplaySize.x, 0.0f, 1.0f);
            if (io.MouseDown[0] && (ImGui::IsMouseClicked(0) || io.MouseDelta.x != 0.0f))
                setter.set_normalized(values->gain, across);
            if (io.MouseWheel != 0.0f)
                setter.set_normalized(
                    values->gain,
                    std::clamp(values->gain.normalized() + 0.1 * io.MouseWheel, 0.0, 1.0));
            if (io.MousePos.x > 0.75f * io.DisplaySize.x)
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (ImGui::IsMouseClicked(1)) input->editing = input->focus_requested = true;

            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin("##probe", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            if (input->editing) {
                if (std::exchange(input->focus_requested, false)) ImGui::SetKeyboardFocusHere();
                if (ImGui::InputText("##text", input->text, sizeof input->text)) {
                    const auto length = static_cast<double>(std::strlen(input->text));
                    setter.set_normalized(values->steps, std::min(length + 2.0, 12.0) / 12.0);
                }
            }
            ImGui::End();
        };
        return std::make_unique<fw::gui::Editor>(std::move(config));
    }

private:
    std::shared_ptr<fw::gui::EditorState> state_ =
        std::make_shared<fw::gui::EditorState>(fw::gui::Size{900, 580});
};

} // namespace editor_probe

extern "C" FW_CLAP_EXPORT const fw::clap::clap_plugin_entry_t clap_entry =
    fw::clap::Entry<editor_probe::ProbePlugin>::entry;

FW_VST3_ENTRY(editor_probe::ProbePlugin)

extern "C" __declspec(dllexport) int editor_probe_frames() {
    return editor_probe::frames_built.load();
}
