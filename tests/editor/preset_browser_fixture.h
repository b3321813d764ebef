#pragma once

#include "editor/memory_slots.h"
#include "editor/preset_browser.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

// The editor with its user presets in a temporary application-data folder of its own (or in
// none), and helpers to reach the selector, the browser and the save dialog.
struct PresetsFixture : EditorFixture {
    std::filesystem::path app_data;
    std::unique_ptr<fw::gui::Harness> h;

    explicit PresetsFixture(bool with_app_data = true) {
        app_data = std::filesystem::temp_directory_path() /
                   ("quorvin-editor-presets-" + std::to_string(std::random_device{}()));
        h = open();
        std::optional<std::filesystem::path> folder;
        if (with_app_data) folder = app_data;
        memory().insert(quorvin::editor::app_data_folder_key, folder);
        h->run_frames(2);
    }
    ~PresetsFixture() {
        std::error_code ec;
        std::filesystem::remove_all(app_data, ec);
    }

    fw::gui::Memory& memory() { return h->context().memory(); }
    fw::gui::RecordingSetter& setter() { return h->setter(); }
    std::filesystem::path preset_folder() const { return app_data / "Presets"; }

    std::optional<fw::gui::TextRun> text(std::string_view t) const { return h->find_text(t); }
    void click_text(std::string_view t) {
        const auto run = text(t);
        ASSERT_TRUE(run) << t;
        h->click(run->bounds.center().x, run->bounds.center().y);
        h->run_frames(2); // windows that grew settle at their new size
    }
    bool browser_open() { return quorvin::editor::slots::browser_open.get_or(memory(), false); }
    std::string shown_name() const { return viz->get_current_preset_name(); }
    // The selector shows the current name; with none it reads "Library" or a match.
    void open_browser(std::string_view selector_text) {
        click_text(selector_text);
        ASSERT_TRUE(browser_open());
    }
    void write_file(const std::filesystem::path& path, std::string_view content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
};
