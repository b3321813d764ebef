// A preset name typed beyond Latin-1 in the editor's real X11 window under Xvfb, with the
// keyboard's layout switched while typing: the server's keyboard map is changed as a layout
// switch changes it, so the editor's connection is told of it between keys, and the keys then
// type what the new layout says. Typed through Xlib's own input method and, with the locale's
// modifiers naming an input method server that is not there, without one. Run a second time with
// Xlib's keyboard extension off, where only the window's own handling of the change keeps its key
// tables current.
#include "editor/memory_slots.h"
#include "editor/save_dialog.h"
#include "presets/presets.h"

#include <filesystem>
#include <optional>
#include <string>

// Last: it brings Xlib's macros.
#include "presets_x11_window.h"

namespace {

namespace slots = quorvin::editor::slots;
namespace x11_host = fw::gui::x11_host;

class TypedNameX11Test : public PresetsX11Window, public ::testing::WithParamInterface<bool> {
protected:
    TypedNameX11Test() : PresetsX11Window("typed_name") {}

    void SetUp() override {
        PresetsX11Window::SetUp();
        if (IsSkipped()) return;
        if (!GetParam()) {
            // As in a host that read XMODIFIERS while its input method server is down.
            const char* previous = XSetLocaleModifiers(nullptr);
            modifiers = previous ? previous : "";
            XSetLocaleModifiers("@im=quorvin-absent-test-server");
        }
        spare = x11_host::spare_keycode(display);
        ASSERT_NE(spare, 0) << "the server's keyboard has a free keycode";
    }
    void TearDown() override {
        if (spare) x11_host::map_keycode(display, spare, NoSymbol);
        PresetsX11Window::TearDown();
        if (modifiers) XSetLocaleModifiers(modifiers->c_str());
    }

    // The layout switches: the spare key types `keysym` from now on.
    void switch_layout(KeySym keysym) {
        x11_host::map_keycode(display, spare, keysym);
        frames(1);
    }
    void press_spare_key() {
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent e = x11_host::keycode_event(display, child, type, spare);
            x11_host::send_event(display, e);
            XSync(display, False);
            frames(1);
        }
    }

    KeyCode spare = 0;
    std::optional<std::string> modifiers; // the process's, while a test changes them
};

INSTANTIATE_TEST_SUITE_P(Keys, TypedNameX11Test, ::testing::Values(true, false),
                         [](const auto& info) {
                             return info.param ? "ThroughAnInputMethod" : "WithoutAnInputMethod";
                         });

TEST_P(TypedNameX11Test, ANameTypedAcrossLayoutSwitchesIsSavedExactly) {
    open();
    click_text("Library");
    click_text("+ Save Preset");
    ASSERT_TRUE(view->session().context().wants_keyboard());

    type("a");
    switch_layout(XK_EuroSign);
    press_spare_key();
    type("b");
    switch_layout(0x010065E5); // the Unicode keysym of 日
    press_spare_key();
    type("c");
    const std::string name = "a€b日c";
    const auto* dialog =
        memory().find<quorvin::editor::SavePresetDialogState>(slots::save_dialog_state.id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->name, name) << "the field keeps every character, drawn or not";

    click_text("Save");
    expect_saved_as(name);
}

} // namespace
