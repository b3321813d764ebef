// The save dialog in the editor's real X11 window under Xvfb, worked with key and pointer events
// through the X server: editing keys (undo, redo, select-all, the clipboard) across several
// openings, saves and cancels, and clicks elsewhere while the name is still empty. Run in the
// sanitizer build too, where an edit outside the field's buffer stops the test.
#include "editor/memory_slots.h"
#include "editor/save_dialog.h"
#include "params/quorvin_params.h"

#include <filesystem>
#include <string>
#include <string_view>

// Last: it brings Xlib's macros.
#include "presets_x11_window.h"

namespace {

namespace slots = quorvin::editor::slots;

class SaveDialogX11Test : public PresetsX11Window {
protected:
    SaveDialogX11Test() : PresetsX11Window("save_dialog") {}

    void open_dialog() {
        if (!slots::browser_open.get_or(memory(), false)) click_text(selector_text());
        click_text("+ Save Preset");
        ASSERT_TRUE(dialog().open);
    }
    std::string selector_text() {
        const std::string current = f.viz->get_current_preset_name();
        return current.empty() ? "Library" : current;
    }
    void ctrl(unsigned long keysym) { key(keysym, ControlMask); }
};

// Each step is a key or typed text and the name it leaves.
struct Step {
    unsigned long keysym = 0;
    unsigned modifiers = 0;
    std::string_view typed;
    std::string_view name;
};

TEST_F(SaveDialogX11Test, EditingKeysAcrossOpeningsSavesAndCancelsKeepTheFieldWhole) {
    open();
    open_dialog();
    type("hello");
    EXPECT_EQ(dialog().name, "hello");
    click_text("Cancel");
    EXPECT_FALSE(dialog().open);

    // A fresh field: nothing of "hello" is left to undo.
    open_dialog();
    EXPECT_EQ(dialog().name, "");
    ctrl(XK_z);
    type("a");
    EXPECT_EQ(dialog().name, "a");

    // Past the 15 characters a short string holds in place, so the field's buffer must grow.
    constexpr std::string_view long_name = "bcabc-longer than a short buffer";
    const Step steps[] = {
        {XK_z, ControlMask, {}, ""},
        {XK_y, ControlMask, {}, "a"},
        {XK_Z, ControlMask | ShiftMask, {}, "a"},
        {0, 0, "bc", "abc"},
        {XK_a, ControlMask, {}, "abc"},
        {XK_x, ControlMask, {}, ""},
        {XK_z, ControlMask, {}, "abc"},
        {XK_Home, 0, {}, "abc"},
        {XK_Delete, 0, {}, "bc"},
        {XK_End, 0, {}, "bc"},
        {XK_v, ControlMask, {}, "bcabc"},
        {0, 0, "-longer than a short buffer", long_name},
        {XK_a, ControlMask, {}, long_name},
        {XK_c, ControlMask, {}, long_name},
        {XK_Delete, 0, {}, ""},
        {XK_v, ControlMask, {}, long_name},
    };
    for (const Step& s : steps) {
        if (s.keysym != 0)
            key(s.keysym, s.modifiers);
        else
            type(s.typed);
        EXPECT_EQ(dialog().name, s.name)
            << "after " << (s.keysym ? XKeysymToString(KeySym(s.keysym)) : s.typed.data());
    }

    // Saved, then opened anew: the long text's edits are gone with it.
    click_text("Save");
    ASSERT_FALSE(dialog().open);
    EXPECT_TRUE(
        std::filesystem::exists(app_data / "Presets" / (std::string(long_name) + ".quorvin")));
    open_dialog();
    for (const unsigned long k : {XK_z, XK_z, XK_y, XK_a, XK_x, XK_v, XK_z})
        ctrl(k);
    type("x");
    EXPECT_EQ(dialog().name, "x");

    // "+ Save Preset" while the dialog is open empties the fields, and the field starts afresh.
    open_dialog();
    EXPECT_EQ(dialog().name, "");
    for (const unsigned long k : {XK_z, XK_z, XK_y})
        ctrl(k);
    key(XK_Z, ControlMask | ShiftMask);
    type("n");
    EXPECT_EQ(dialog().name, "n");
    click_text("Cancel");
    EXPECT_FALSE(dialog().open);
}

// While the name is empty, a click still reaches what it was aimed at: the dialog's own buttons
// and the rest of the editor.
TEST_F(SaveDialogX11Test, WithAnEmptyNameEveryClickReachesItsTarget) {
    open();
    open_dialog();
    EXPECT_TRUE(view->session().context().wants_keyboard()) << "the name field has the keys";

    click_text("Save");
    EXPECT_TRUE(dialog().open);
    EXPECT_TRUE(find("Name cannot be empty"));

    click_text("EXCITER");
    EXPECT_EQ(slots::selected_tab.get_or(memory(), 0), 1);
    click_text("NODES");

    const auto knob = find("50 %"); // Mix
    ASSERT_TRUE(knob);
    pointer(MotionNotify, *knob);
    pointer(ButtonPress, *knob);
    for (int dy = 5; dy <= 30; dy += 5)
        pointer(MotionNotify, {knob->x, knob->y - dy}, Button1, Button1Mask);
    pointer(ButtonRelease, {knob->x, knob->y - 30}, Button1, Button1Mask);
    EXPECT_GT(f.params->mix.plain(), 0.5f) << "the knob took the drag";

    click_text("Delay Pattern: Mesh");
    click_text("Ring");
    EXPECT_EQ(slots::delay_pattern_index.get_or(memory(), 0), 1);

    // Notes clicked before a name is typed hands the keys back to Name.
    click_text("Optional description");
    type("p");
    EXPECT_EQ(dialog().name, "p");
    EXPECT_EQ(dialog().notes, "");
    key(XK_BackSpace);
    EXPECT_EQ(dialog().name, "");

    click_text("Cancel");
    EXPECT_FALSE(dialog().open);
}

} // namespace
