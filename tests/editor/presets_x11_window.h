#pragma once

// The editor in its real X11 window with a preset folder of its own, made for each test and
// removed after it, so that saves and listings never touch the user's presets.

#include "editor/memory_slots.h"
#include "editor/preset_browser.h"
#include "editor/save_dialog.h"
#include "presets/presets.h"

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

// Last: it brings Xlib's macros.
#include "editor_x11_window.h"

class PresetsX11Window : public EditorX11Window {
protected:
    explicit PresetsX11Window(std::string pictures) : EditorX11Window(std::move(pictures)) {}

    void SetUp() override {
        EditorX11Window::SetUp();
        app_data = std::filesystem::temp_directory_path() /
                   ("quorvin-x11-presets-" + std::to_string(std::random_device{}()));
    }
    void TearDown() override {
        EditorX11Window::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(app_data, ec);
    }

    void open() {
        open_view();
        memory().insert(quorvin::editor::app_data_folder_key,
                        std::optional<std::filesystem::path>(app_data));
        frames(3);
    }

    void click(WindowPoint at) {
        EditorX11Window::click(at);
        frames(1); // a list opened by the click shows a frame later
    }

    // The save dialog's state, there from the dialog's first opening on.
    const quorvin::editor::SavePresetDialogState& dialog() {
        return *memory().find<quorvin::editor::SavePresetDialogState>(
            quorvin::editor::slots::save_dialog_state.id);
    }

    // The preset saved as `name` is there, and its file holds the name exactly.
    void expect_saved_as(const std::string& name) {
        const auto file = app_data / "Presets" / (name + ".quorvin");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const auto saved = quorvin::presets::load_user_preset(file);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved.value().name, name);
    }

    std::filesystem::path app_data;
};
