// Keys pressed in the editor's real X11 window under Xvfb whose release it never hears: a key
// that ends the text field's edit (Escape, Enter, a click elsewhere while it is held) leaves the
// window selecting no keys, so the release goes up to the host's window, as the X server
// delivers it. The editor must not keep such a key held.
#include <chrono>
#include <string>
#include <thread>

// Last: it brings Xlib's macros.
#include "presets_x11_window.h"

namespace {

namespace x11_host = fw::gui::x11_host;

class HeldKeysX11Test : public PresetsX11Window {
protected:
    HeldKeysX11Test() : PresetsX11Window("held_keys") {}

    bool wants_keys() { return view->session().context().wants_keyboard(); }
    void send_key(int type, unsigned long keysym) {
        XEvent e = x11_host::key_event(display, child, type, ' ');
        e.xkey.keycode = XKeysymToKeycode(display, KeySym(keysym));
        x11_host::send_event(display, e);
        XSync(display, False);
        frames(1);
    }
    // Frames over longer than a held key takes to start repeating.
    void wait_past_key_repeat() {
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            frames(1);
        }
    }
};

TEST_F(HeldKeysX11Test, AKeyWhoseReleaseWentToTheHostDoesNotRepeatInTheNextEdit) {
    open();
    click_text("Library");
    click_text("+ Save Preset");
    ASSERT_TRUE(wants_keys());
    type("ab");

    send_key(KeyPress, XK_Escape);
    frames(2);
    ASSERT_FALSE(wants_keys()) << "Escape ended the edit";
    send_key(KeyRelease, XK_Escape); // the host's now
    ASSERT_EQ(dialog().name, "") << "and took back its text";

    click_text("Enter preset name");
    ASSERT_TRUE(wants_keys());
    wait_past_key_repeat();
    key(XK_End);
    type("c");
    EXPECT_TRUE(wants_keys()) << "the field keeps the keys";
    EXPECT_EQ(dialog().name, "c");
}

} // namespace
