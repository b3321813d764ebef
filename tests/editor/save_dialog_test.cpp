/*
 * Exercises the preset save dialog in the headless harness. Each case builds a DialogFixture,
 * which opens the browser from its "Library" selector and clicks "+ Save Preset". The case then
 * types and clicks through the harness and checks three things: the dialog's state in editor
 * memory, the texts and colours painted in the last frame, and the files under the fixture's
 * preset folder. The helpers find a field by its hint text, find the error line by its colour and
 * load a saved preset by file stem.
 */
#include "editor/save_dialog.h"
#include "preset_browser_fixture.h"

#include "presets/presets.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace {

using fw::gui::Color32;
using quorvin::editor::SavePresetDialogState;

// Passing false builds the fixture without an application data folder, which is how the
// failing-save case below is reached.
struct DialogFixture : PresetsFixture {
    explicit DialogFixture(bool with_app_data = true) : PresetsFixture(with_app_data) {
        open_browser("Library");
        click_text("+ Save Preset");
    }
    // The constructor's click has already opened the dialog and filled this slot, so the pointer
    // is dereferenced directly.
    const SavePresetDialogState& state() {
        return *memory().find<SavePresetDialogState>(quorvin::editor::slots::save_dialog_state.id);
    }
    // Clicks 4 px right of the hint's left edge, so the click lands inside the field rather than
    // at its border. The ASSERT only returns from this helper, so the calling test goes on.
    void click_field(std::string_view hint) {
        const auto run = text(hint);
        ASSERT_TRUE(run) << hint;
        h->click(run->bounds.min.x + 4.0f, run->bounds.center().y);
    }
    void type(std::string_view t) {
        h->type(t);
        h->run_frames(2);
    }
    // Returns the first painted run in the error colour 0xFF6464, or nullopt when no message is
    // shown.
    std::optional<fw::gui::TextRun> error_line() const {
        for (const auto& run : h->texts())
            if (run.color == Color32::hex(0xFF6464)) return run;
        return std::nullopt;
    }
    // A failed load is marked as a test failure but still returns an empty preset, so the caller's
    // checks fail on values instead of reading an empty optional.
    quorvin::presets::UserPreset load(const std::string& stem) {
        auto loaded = quorvin::presets::load_user_preset(preset_folder() / (stem + ".quorvin"));
        EXPECT_TRUE(loaded) << stem;
        return loaded ? loaded.value() : quorvin::presets::UserPreset{};
    }
};

TEST(SaveDialog, OpensEmptyWithItsHintsAndTheNameFieldTakesTheKeys) {
    DialogFixture f;
    EXPECT_FALSE(f.browser_open());
    EXPECT_TRUE(f.state().open);
    for (const char* t : {"Save Preset", "Name:", "Notes:", "Enter preset name",
                          "Optional description", "Cancel", "Save"})
        EXPECT_TRUE(f.text(t)) << t;
    // One more frame before asking whether the context wants the keyboard, since that answer comes
    // from a drawn frame.
    f.h->run_frame();
    EXPECT_TRUE(f.h->context().wants_keyboard()) << "keys go to the name field, not the host";
    // Clicking into Notes before a name is typed: the focus goes back to Name.
    f.click_field("Optional description");
    f.type("x");
    EXPECT_EQ(f.state().name, "x");
    EXPECT_EQ(f.state().notes, "");
    f.click_field("Optional description");
    f.type("y");
    EXPECT_EQ(f.state().notes, "y") << "with a name, Notes takes the focus";
}

// The body starts at the window's margin with the Name row, and the fields are drawn on the
// text-field background.
TEST(SaveDialog, TheNameRowStartsAtTheMarginOnTheTextFieldBackground) {
    DialogFixture f;
    // All the fields share the 0x0A0A0A background, so the top of these bounds is the top of the
    // first field, the Name row.
    const auto fields = f.h->bounds_of(Color32::hex(0x0A0A0A));
    ASSERT_TRUE(fields) << "the text-field background";
    float body_top = 0.0f;
    {
        fw::gui::Context::Current current(f.h->context());
        const ImGuiWindow* window = ImGui::FindWindowByName("Save Preset");
        ASSERT_NE(window, nullptr);
        body_top = window->InnerRect.Min.y;
    }
    // The Name field must start 12 px below the inner top, within half a pixel, and be at least
    // 180 px wide.
    EXPECT_NEAR(fields->min.y - body_top, 12.0f, 0.5f) << "the window margin, then Name";
    EXPECT_GE(fields->width(), 180.0f - 0.5f);
}

// Unlike the popups, the dialog keeps the window shadow: black at alpha 96, moved by (10, 20)
// and blurred over 15 px, in front of the panels and behind the dialog.
TEST(SaveDialog, CastsTheWindowShadow) {
    DialogFixture f;
    ImVec2 pos;
    ImVec2 size;
    {
        fw::gui::Context::Current current(f.h->context());
        const ImGuiWindow* window = ImGui::FindWindowByName("Save Preset");
        ASSERT_NE(window, nullptr);
        pos = window->Pos;
        size = window->Size;
    }
    // Every translucent black vertex above the strip (whose PANIC cover has a shadow of its own).
    std::optional<fw::gui::Rect> shadow;
    const ImDrawData& draw = f.h->draw_data();
    for (int l = 0; l < draw.CmdListsCount; ++l)
        for (const ImDrawVert& v : draw.CmdLists[l]->VtxBuffer) {
            const Color32 c = Color32::from_packed(v.col);
            // Only translucent pure black counts: colours, fully transparent and fully opaque
            // vertices are skipped, and so is anything below y 540, where the strip is.
            if (c.r != 0 || c.g != 0 || c.b != 0 || c.a == 0 || c.a == 255 || v.pos.y > 540.0f)
                continue;
            if (!shadow) shadow = fw::gui::Rect{{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}};
            shadow->min = {std::min(shadow->min.x, v.pos.x), std::min(shadow->min.y, v.pos.y)};
            shadow->max = {std::max(shadow->max.x, v.pos.x), std::max(shadow->max.y, v.pos.y)};
        }
    ASSERT_TRUE(shadow);
    // The expected edge is the offset plus half the 15 px blur. For a dialog at x 300 and 320 px
    // wide, max.x should be near 300 + 320 + 10 + 7.5 = 637.5.
    EXPECT_NEAR(shadow->max.x, pos.x + size.x + 10.0f + 7.5f, 2.0f);
    EXPECT_NEAR(shadow->max.y, pos.y + size.y + 20.0f + 7.5f, 2.0f);
    EXPECT_NEAR(shadow->min.x, pos.x + 10.0f - 7.5f, 2.0f);
}

TEST(SaveDialog, SavesTheTrimmedNameAndNotesAndListsThePresetAgain) {
    DialogFixture f;
    f.type("  Warm Pad  ");
    f.click_field("Optional description");
    f.type(" soft ");
    // The mix is set after typing but before Save, so the saved 0.125 shows that values are read
    // when Save is clicked.
    f.params->mix.set_plain(0.125f);
    f.click_text("Save");
    EXPECT_FALSE(f.state().open);
    ASSERT_TRUE(std::filesystem::exists(f.preset_folder() / "Warm Pad.quorvin"));
    const auto saved = f.load("Warm Pad");
    EXPECT_EQ(saved.name, "Warm Pad");
    EXPECT_EQ(saved.description, "soft");
    EXPECT_FLOAT_EQ(saved.mix, 0.125f);
    EXPECT_EQ(f.shown_name(), "Warm Pad");
    EXPECT_TRUE(f.setter().calls.empty()) << "saving sets no parameter";

    f.open_browser("Warm Pad");
    f.click_text("User");
    // Counts "Warm Pad" rows painted in the accent 0x4ADE80 under the User category. Exactly one
    // is expected: the new preset, listed and marked current.
    int accent_rows = 0;
    for (const auto& run : f.h->texts())
        accent_rows += run.text == "Warm Pad" && run.color == Color32::hex(0x4ADE80);
    EXPECT_EQ(accent_rows, 1) << "listed and current";
}

TEST(SaveDialog, ABlankNameIsRefusedAndNothingIsWritten) {
    DialogFixture f;
    f.type("   ");
    f.click_text("Save");
    EXPECT_TRUE(f.state().open);
    const auto error = f.error_line();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, "Name cannot be empty");
    // A refused name must not even create the preset folder.
    EXPECT_FALSE(std::filesystem::exists(f.preset_folder()));
}

TEST(SaveDialog, WithoutAnApplicationDataFolderItSaysSoAndStaysOpen) {
    DialogFixture f(false);
    f.type("Pad");
    f.click_text("Save");
    EXPECT_TRUE(f.state().open);
    ASSERT_TRUE(f.error_line());
    EXPECT_EQ(f.error_line()->text, "Failed to save: Could not find preset directory");
    // Nothing was saved, so no preset name is shown as current.
    EXPECT_EQ(f.shown_name(), "");
    // Cancel, then open anew: empty fields, no message.
    f.click_text("Cancel");
    EXPECT_FALSE(f.state().open);
    f.open_browser("Library");
    f.click_text("+ Save Preset");
    EXPECT_EQ(f.state().name, "");
    EXPECT_FALSE(f.state().error_message);
    EXPECT_FALSE(f.error_line());
}

// A save that would replace an existing file (the same name, or another name that makes the
// same file name) asks once more: no user preset is lost unseen.
TEST(SaveDialog, ReplacingAnExistingPresetFileAsksOnceMore) {
    struct Case {
        const char* existing;
        const char* typed;
        const char* stem;
    };
    // In the second case, "Pad?" maps to the same file stem as the existing "Pad_". After Replace,
    // that file holds the typed name "Pad?".
    for (const Case c : {Case{"Pad", "Pad", "Pad"}, Case{"Pad_", "Pad?", "Pad_"}}) {
        DialogFixture f;
        quorvin::presets::UserPreset old;
        old.name = c.existing;
        old.description = "old";
        ASSERT_TRUE(quorvin::presets::save_user_preset(old, f.app_data));
        f.type(c.typed);
        f.click_text("Save");
        EXPECT_TRUE(f.state().open) << c.typed;
        // The first Save writes nothing, so the old file still carries its description.
        EXPECT_EQ(f.load(c.stem).description, "old") << c.typed;
        EXPECT_TRUE(f.text("Save again to replace it.")) << c.typed;
        f.click_text("Replace");
        EXPECT_FALSE(f.state().open) << c.typed;
        EXPECT_EQ(f.load(c.stem).name, c.typed);
    }
}

TEST(SaveDialog, EditingTheNameAfterTheQuestionAsksAgain) {
    DialogFixture f;
    quorvin::presets::UserPreset old;
    old.name = "Pad";
    ASSERT_TRUE(quorvin::presets::save_user_preset(old, f.app_data));
    f.type("Pad");
    f.click_text("Save");
    ASSERT_TRUE(f.text("Replace"));
    // Back into the name field, at the end of its text.
    std::optional<fw::gui::TextRun> field;
    // The field is found as the painted run that begins with "Name:" and contains the typed text.
    // Clicking 2 px inside its right edge puts the caret at the end.
    for (const auto& run : f.h->texts())
        if (run.text.find("Pad") != std::string::npos && run.text.rfind("Name:", 0) == 0)
            field = run;
    ASSERT_TRUE(field);
    f.h->click(field->bounds.max.x - 2.0f, field->bounds.center().y);
    f.type("2");
    EXPECT_EQ(f.state().name, "Pad2");
    EXPECT_FALSE(f.text("Replace")) << "a new name is a new question";
    // A press and a release of Backspace remove the typed "2". Returning to the same name still
    // asks again.
    f.h->key(fw::gui::Key::Backspace, true);
    f.h->key(fw::gui::Key::Backspace, false);
    f.h->run_frames(2);
    EXPECT_EQ(f.state().name, "Pad");
    f.click_text("Save");
    EXPECT_TRUE(f.state().open) << "asked again, not replaced";
    EXPECT_TRUE(f.text("Replace"));
}

} // namespace
