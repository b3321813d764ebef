// The save dialog's Name field and the system clipboard, in the editor's real X11 window under
// Xvfb: another program (a client of its own, answering on a thread of its own) holds the
// CLIPBOARD selection, and the editor pastes its text with Ctrl+V and copies to it with Ctrl+C.
// Run in the sanitizer build too.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

// Last: it brings Xlib's macros.
#include "presets_x11_window.h"

namespace {

namespace x11_host = fw::gui::x11_host;

class ClipboardX11Test : public PresetsX11Window {
protected:
    ClipboardX11Test() : PresetsX11Window("clipboard") {}

    void open_dialog() {
        open();
        click_text("Library");
        click_text("+ Save Preset");
        ASSERT_TRUE(dialog().open);
    }
    // Another program's paste of the editor's clipboard as `target`; the editor answers in its
    // frames.
    std::optional<x11_host::SelectionText> read_as(const char* target) {
        const ::Window reader =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        auto text = x11_host::request_clipboard(display, reader, target, [&] { frames(1); });
        XDestroyWindow(display, reader);
        return text;
    }
    ::Window clipboard_owner() {
        return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    }
};

TEST_F(ClipboardX11Test, AnotherProgramsTextBeyondLatin1IsPastedAndSavedExactly) {
    const std::string name = "Warm 日本 €";
    x11_host::ClipboardOwner other({.bytes = name});
    ASSERT_TRUE(other.owns());
    open_dialog();
    key(XK_v, ControlMask);
    EXPECT_EQ(dialog().name, name);

    click_text("Save");
    expect_saved_as(name);
}

TEST_F(ClipboardX11Test, ANameCopiedInTheEditorIsPastedByAnotherProgram) {
    auto other = std::make_unique<x11_host::ClipboardOwner>(
        x11_host::ClipboardOwner::Answer{.bytes = "日本 €"});
    open_dialog();
    key(XK_v, ControlMask);
    type(" Pad");
    key(XK_a, ControlMask);
    key(XK_c, ControlMask);
    EXPECT_EQ(clipboard_owner(), child);
    EXPECT_FALSE(other->owns()) << "told it lost the selection";

    const auto utf8 = read_as("UTF8_STRING");
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->type, "UTF8_STRING");
    EXPECT_EQ(utf8->bytes, "日本 € Pad");
    const auto targets = read_as("TARGETS");
    ASSERT_TRUE(targets);
    const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    EXPECT_NE(std::find(targets->values.begin(), targets->values.end(), utf8_string),
              targets->values.end());
    EXPECT_FALSE(read_as("STRING")) << "Latin-1 cannot hold the text";
    EXPECT_FALSE(read_as("image/png"));

    // Another program copies after the editor: the editor pastes that program's text.
    other = std::make_unique<x11_host::ClipboardOwner>(
        x11_host::ClipboardOwner::Answer{.bytes = "Dark"});
    key(XK_v, ControlMask);
    EXPECT_EQ(dialog().name, "Dark");

    // The editor copies again and closes: nothing of the window is left owning the selection.
    key(XK_a, ControlMask);
    key(XK_c, ControlMask);
    EXPECT_EQ(clipboard_owner(), child);
    view.reset();
    XSync(display, False);
    EXPECT_EQ(clipboard_owner(), ::Window(None));
}

// An owner that never answers: the paste gives up and types nothing, and a key that arrived
// while it waited is typed after it.
TEST_F(ClipboardX11Test, AnOwnerThatNeverAnswersPastesNothingAndNoKeyIsLost) {
    x11_host::ClipboardOwner silent({.answer = false, .on_request = [this](Display* d) {
                                         for (const int type : {KeyPress, KeyRelease}) {
                                             XEvent e = x11_host::key_event(d, child, type, 'q');
                                             x11_host::send_event(d, e);
                                         }
                                         XFlush(d);
                                     }});
    open_dialog();
    type("a");
    // Ctrl+V pressed and let go before the frame that pastes, so the key that comes while it
    // waits is typed with Ctrl up.
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent e = x11_host::keycode_event(display, child, type, XKeysymToKeycode(display, XK_v),
                                           ControlMask);
        x11_host::send_event(display, e);
    }
    XSync(display, False);
    frames(3);
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_EQ(dialog().name, "aq");
}

// Ctrl+Shift+Z redoes, as Ctrl+Y does.
TEST_F(ClipboardX11Test, CtrlShiftZRedoesInTheNameField) {
    open_dialog();
    type("ab");
    key(XK_z, ControlMask);
    ASSERT_NE(dialog().name, "ab");
    key(XK_Z, ControlMask | ShiftMask);
    EXPECT_EQ(dialog().name, "ab");
}

} // namespace
