// The status strip, the preset browser and the save dialog in the editor's real X11 window under
// Xvfb: real pointer and key events through the X server open the browser, load a factory preset
// and save one under a typed name, and the window's pictures are kept (editor_presets_*.png in
// this test's build folder).
#include "editor/memory_slots.h"
#include "editor/save_dialog.h"
#include "presets/presets.h"

#include <chrono>
#include <filesystem>
#include <thread>

// Last: it brings Xlib's macros.
#include "presets_x11_window.h"

namespace {

namespace slots = quorvin::editor::slots;

class PresetsX11Test : public PresetsX11Window {
protected:
    PresetsX11Test() : PresetsX11Window("editor_presets") {}
};

TEST_F(PresetsX11Test, OpenTheBrowserLoadAFactoryPresetAndSaveOneUnderATypedName) {
    open();
    click_text("Library");
    ASSERT_TRUE(slots::browser_open.get_or(memory(), false));
    click_text("Pulse");
    const auto& row = [] {
        for (const auto& r : quorvin::presets::FACTORY_PRESETS)
            if (r.category == quorvin::presets::PresetCategory::Pulse) return r;
        return quorvin::presets::FACTORY_PRESETS[0];
    }();
    click_text(row.name);
    EXPECT_EQ(setter.calls.size(), 121u);
    EXPECT_EQ(f.viz->get_current_preset_name(), row.name);
    EXPECT_FALSE(slots::browser_open.get_or(memory(), false));

    click_text(row.name); // the selector, now named after it
    click_text("+ Save Preset");
    EXPECT_TRUE(view->session().context().wants_keyboard());
    type("Night Bloom");
    const auto* dialog =
        memory().find<quorvin::editor::SavePresetDialogState>(slots::save_dialog_state.id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->name, "Night Bloom") << "the keys reached the name field";
    click_text("Save");
    const auto file = app_data / "Presets" / "Night Bloom.quorvin";
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto saved = quorvin::presets::load_user_preset(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.value().name, "Night Bloom");
    EXPECT_FLOAT_EQ(saved.value().mix, row.mix);
    EXPECT_EQ(f.viz->get_current_preset_name(), "Night Bloom");
    EXPECT_FALSE(view->session().context().wants_keyboard()) << "the keys are the host's again";
}

TEST_F(PresetsX11Test, PicturesOfTheStripThePatternMenuTheBrowserAndTheDialog) {
    f.viz->set_tempo(120.0f);
    open();
    keep_picture("strip_disarmed");
    const auto clear = find("CLEAR");
    ASSERT_TRUE(clear);
    click(*clear);
    std::this_thread::sleep_for(std::chrono::milliseconds(450)); // the cover's slide
    frames(2);
    keep_picture("strip_armed");
    click({450, 300}); // disarms

    click_text("Delay Pattern: Mesh");
    keep_picture("pattern_menu");
    click({450, 300});

    click_text("Library");
    click_text("Drift");
    keep_picture("browser");
    click_text("+ Save Preset");
    type("Warm Pad");
    keep_picture("dialog");
}

} // namespace
