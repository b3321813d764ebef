#include "editor/save_dialog.h"

#include "editor/memory_slots.h"
#include "editor/preset_browser.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"
#include "presets/presets.h"
#include "text/path_text.h"
#include "viz/visualization_data.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;

namespace {

constexpr float body_min_width = 250.0f;
constexpr float field_width = 180.0f;
constexpr Color32 error_color = Color32::hex(0xFF6464);
constexpr float buttons_gap = 8.0f;

// ImGui edits into a buffer it may ask to grow; the text lives in the dialog's state.
int grow_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(std::size_t(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

bool text_field(const Ui& ui, const char* id, const char* hint, std::string& text) {
    // Text fields lie on the style's text-field background in every state.
    const ImU32 background = ui.style().visuals.extreme_bg.packed();
    ImGui::PushStyleColor(ImGuiCol_FrameBg, background);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, background);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, background);
    ImGui::SetNextItemWidth(field_width);
    const bool changed =
        ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1,
                                 ImGuiInputTextFlags_CallbackResize, grow_string, &text);
    ImGui::PopStyleColor(3);
    return changed;
}

/// The file a save under `name` would write, when there is a preset folder and the name makes
/// a file name.
std::optional<std::filesystem::path> target_file(fw::gui::Memory& memory, std::string_view name) {
    const auto& app_data = app_data_folder(memory);
    if (!app_data) return std::nullopt;
    auto file_name = presets::preset_file_name(name, presets::WINDOWS_FILE_NAMES);
    if (!file_name) return std::nullopt;
    const std::string& text = file_name.value();
    return presets::preset_dir(*app_data) /
           std::filesystem::path(std::u8string(text.begin(), text.end()));
}

/// Whether a save would replace a file the user has not agreed to replace. The file may have
/// another preset's name in it (names that differ only in the characters a file name cannot
/// hold, or in case where the file system ignores case): no preset is lost unseen.
bool asks_before_replacing(fw::gui::Memory& memory, SavePresetDialogState& state,
                           std::string_view name) {
    const auto target = target_file(memory, name);
    if (!target) return false;
    std::error_code ec;
    if (!std::filesystem::exists(*target, ec)) return false;
    const std::string key = pellmor::text::path_text_lossy(*target);
    if (state.replace_confirmed_for == key) return false;
    state.replace_confirmed_for = key;
    return true;
}

/// Makes the Name field, drawn next, take the keys in this frame, as a click on it would; returns
/// whether it asked. Not through a focus request: that lands frames later, perhaps in a frame
/// whose press was aimed at another widget, and takes it. A press in this frame is such a press,
/// and the request gives way to it.
bool give_keys_to_name(SavePresetDialogState& state) {
    const ImGuiIO& io = ImGui::GetIO();
    if (std::ranges::any_of(io.MouseClicked, [](bool pressed) { return pressed; })) {
        state.focus_name = false;
        return false;
    }
    ImGui::GetCurrentContext()->NavActivateInputId = ImGui::GetID("##name");
    return true;
}

void save(SavePresetDialogState& state, const params::QuorvinParams& params,
          viz::VisualizationData& viz, fw::gui::Memory& memory) {
    const std::string_view name = presets::trim_unicode_white_space(state.name);
    if (name.empty()) {
        state.error_message = "Name cannot be empty";
        return;
    }
    if (asks_before_replacing(memory, state, name)) return;
    const std::string_view notes = presets::trim_unicode_white_space(state.notes);
    const auto saved = presets::save_user_preset(
        presets::UserPreset::from_params(params, name, notes), app_data_folder(memory));
    if (!saved) {
        state.error_message = "Failed to save: " + saved.error().display_text();
        state.replace_confirmed_for.reset();
        return;
    }
    state.open = false;
    state.replace_confirmed_for.reset();
    mark_for_listing(memory);
    viz.set_current_preset_name(std::string(name));
}

/// The style's window shadow under the dialog: its rectangle moved by the offset, grown by the
/// spread, the edge faded over the blur width. It is painted in a window of its own just behind
/// the dialog, over the panels.
void paint_window_shadow(const Ui& ui, ImGuiWindow& dialog) {
    const fw::gui::Visuals& visuals = ui.style().visuals;
    const fw::gui::Shadow shadow = visuals.window_shadow;
    if (shadow.color.a == 0) return;
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin("##save_dialog_shadow", nullptr, flags);
    ImGuiWindow* own = ImGui::GetCurrentWindow();
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const ImVec2 min(dialog.Pos.x + shadow.offset.x - shadow.spread,
                     dialog.Pos.y + shadow.offset.y - shadow.spread);
    const ImVec2 max(dialog.Pos.x + dialog.Size.x + shadow.offset.x + shadow.spread,
                     dialog.Pos.y + dialog.Size.y + shadow.offset.y + shadow.spread);
    // Layers from half the blur inside the edge to half outside it: where all of them overlap
    // they give the shadow's own alpha.
    constexpr int layers = 8;
    const float each = 1.0f - std::pow(1.0f - float(shadow.color.a) / 255.0f, 1.0f / layers);
    fw::gui::Color32 layer = shadow.color;
    layer.a = uint8_t(std::lround(each * 255.0f));
    for (int i = 0; i < layers; ++i) {
        const float grow = shadow.blur * ((float(i) + 0.5f) / layers - 0.5f);
        draw.AddRectFilled(ImVec2(min.x - grow, min.y - grow), ImVec2(max.x + grow, max.y + grow),
                           layer.packed(), std::max(visuals.window_corner_radius + grow, 0.0f));
    }
    ImGui::End();
    ImGui::BringWindowToDisplayFront(own);
    ImGui::BringWindowToDisplayFront(&dialog);
}

} // namespace

void open_save_dialog(fw::gui::Memory& memory) {
    const SavePresetDialogState* previous = slots::save_dialog_state.find(memory);
    SavePresetDialogState state;
    state.open = true;
    state.opening = previous != nullptr ? previous->opening + 1 : 0;
    state.focus_name = true;
    slots::save_dialog_state.set(memory, std::move(state));
}

void draw_save_preset_dialog(Ui& ui, const params::QuorvinParams& params,
                             viz::VisualizationData& viz) {
    fw::gui::Memory& memory = ui.memory();
    SavePresetDialogState* state =
        memory.find_mut<SavePresetDialogState>(slots::save_dialog_state.id);
    if (state == nullptr || !state->open) return;

    bool cancel = false;
    bool save_clicked = false;

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoScrollbar;
    const bool shown = ImGui::Begin("Save Preset", nullptr, flags);
    ImGuiWindow& dialog = *ImGui::GetCurrentWindow();
    if (shown) {
        // Above the panels and any popup, like a dialog; the rest of the editor stays usable.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        // The least width, without pushing the Name row down.
        const ImVec2 body_top = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(body_min_width, 0.0f));
        ImGui::SetCursorScreenPos(body_top);

        // Each opening's fields are new to ImGui: no edit history of emptied text survives.
        ImGui::PushID(int(state->opening));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Name:");
        ImGui::SameLine();
        const bool asked = state->focus_name && give_keys_to_name(*state);
        if (text_field(ui, "##name", "Enter preset name", state->name))
            state->replace_confirmed_for.reset();
        if (ImGui::IsItemActive()) state->focus_name = false;
        if (asked) ImGui::GetCurrentContext()->NavActivateInputId = 0;

        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Notes:");
        ImGui::SameLine();
        text_field(ui, "##notes", "Optional description", state->notes);
        // Notes entered before a name is typed hands the keys back to Name in the next frame.
        if (ImGui::IsItemActivated() && state->name.empty()) state->focus_name = true;
        ImGui::PopID();

        if (state->error_message)
            fw::gui::label(ui, *state->error_message, ui.style().text_styles.body, error_color);
        if (state->replace_confirmed_for) {
            // Another name may make the same file (characters a file name cannot hold, or
            // case where the file system ignores it): speak of the file, not of the name.
            ImGui::PushStyleColor(ImGuiCol_Text, ui.style().visuals.warn.packed());
            ImGui::TextUnformatted("A saved preset already has this file.");
            ImGui::TextUnformatted("Save again to replace it.");
            ImGui::PopStyleColor();
        }
        fw::gui::add_space(buttons_gap);

        cancel = fw::gui::button(ui, "Cancel");
        const char* save_text = state->replace_confirmed_for ? "Replace" : "Save";
        const float save_width = fw::gui::text_width(ui, save_text, ui.style().text_styles.button) +
                                 2.0f * ui.style().spacing.button_padding.x;
        ImGui::SameLine();
        const float right = ImGui::GetWindowContentRegionMax().x;
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - save_width));
        ImGui::PushID("save");
        save_clicked = fw::gui::button(ui, save_text);
        ImGui::PopID();
    }
    ImGui::End();
    paint_window_shadow(ui, dialog);

    if (cancel) state->open = false;
    if (save_clicked) save(*state, params, viz, memory);
}

} // namespace quorvin::editor
