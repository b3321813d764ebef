#include "framework/gui/x11/x11_input.h"

#include "framework/gui/x11/x11_keysym_unicode.h"
#include "framework/json/utf8.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>
#include <string_view>

namespace fw::gui {

namespace {

Modifiers modifiers_from_state(unsigned int state) {
    return {(state & ControlMask) != 0, (state & ShiftMask) != 0, (state & Mod1Mask) != 0,
            (state & Mod4Mask) != 0};
}

// Control characters are keys, not text.
void add_character(char32_t c, std::u32string& typed) {
    if (c >= 0x20 && c != 0x7F) typed += c;
}

// What an input method returns is UTF-8; a malformed byte is skipped.
void add_utf8_text(std::string_view text, std::u32string& typed) {
    while (!text.empty()) {
        const std::size_t length = json::utf8_sequence_length(text);
        if (length == 0) {
            text.remove_prefix(1);
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[0]);
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        add_character(c, typed);
        text.remove_prefix(length);
    }
}

// The pressed key's keysym and its text through the input context.
KeySym look_up_through_method(XIC context, XKeyEvent& key, std::u32string& typed) {
    char buffer[64];
    std::string long_text;
    char* text = buffer;
    KeySym keysym = NoSymbol;
    Status status = XLookupNone;
    int length = Xutf8LookupString(context, &key, text, sizeof buffer, &keysym, &status);
    if (status == XBufferOverflow) { // a long commit of a composed text
        long_text.resize(std::size_t(length));
        text = long_text.data();
        length = Xutf8LookupString(context, &key, text, length, &keysym, &status);
    }
    if (status == XLookupChars || status == XLookupBoth)
        add_utf8_text(std::string_view(text, std::size_t(length)), typed);
    return status == XLookupKeySym || status == XLookupBoth ? keysym : NoSymbol;
}

// Without an input method Xlib converts keys only into the locale's character set (Latin-1 in
// the C locale); the keysym says the character whatever the locale. Ctrl makes a key a
// shortcut, as Xlib's control characters do.
KeySym look_up_without_method(XKeyEvent& key, bool pressed, std::u32string& typed) {
    char bytes[32];
    KeySym keysym = NoSymbol;
    XLookupString(&key, bytes, sizeof bytes, &keysym, nullptr);
    if (pressed && (key.state & ControlMask) == 0)
        add_character(character_of_keysym(keysym), typed);
    return keysym;
}

} // namespace

Key key_from_keysym(unsigned long keysym) {
    switch (keysym) {
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return Key::Tab;
    case XK_Left:
    case XK_KP_Left:
        return Key::Left;
    case XK_Right:
    case XK_KP_Right:
        return Key::Right;
    case XK_Up:
    case XK_KP_Up:
        return Key::Up;
    case XK_Down:
    case XK_KP_Down:
        return Key::Down;
    case XK_Page_Up:
        return Key::PageUp;
    case XK_Page_Down:
        return Key::PageDown;
    case XK_Home:
    case XK_KP_Home:
        return Key::Home;
    case XK_End:
    case XK_KP_End:
        return Key::End;
    case XK_Insert:
        return Key::Insert;
    case XK_Delete:
    case XK_KP_Delete:
        return Key::Delete;
    case XK_BackSpace:
        return Key::Backspace;
    case XK_space:
        return Key::Space;
    case XK_Return:
        return Key::Enter;
    case XK_Escape:
        return Key::Escape;
    case XK_KP_Enter:
        return Key::KeypadEnter;
    case XK_a:
    case XK_A:
        return Key::A;
    case XK_c:
    case XK_C:
        return Key::C;
    case XK_v:
    case XK_V:
        return Key::V;
    case XK_x:
    case XK_X:
        return Key::X;
    case XK_y:
    case XK_Y:
        return Key::Y;
    case XK_z:
    case XK_Z:
        return Key::Z;
    default:
        return Key::Unknown;
    }
}

void X11Keyboard::open(Display* display, ::Window window) {
    // The locale and the modifiers are the host's: setting either would change its process.
    method_ = XOpenIM(display, nullptr, nullptr, nullptr);
    if (!method_) return;
    destroyed_ = {reinterpret_cast<XPointer>(this), &X11Keyboard::on_method_destroyed};
    XSetIMValues(method_, XNDestroyCallback, &destroyed_, nullptr);
    // The method shows what it composes in a window of its own, not in ours.
    context_ = XCreateIC(method_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                         XNClientWindow, window, XNFocusWindow, window, nullptr);
    if (!context_) {
        close();
        return;
    }
    unsigned long filter_events = 0;
    if (XGetICValues(context_, XNFilterEvents, &filter_events, nullptr) == nullptr)
        filter_events_ = long(filter_events);
}

void X11Keyboard::close() {
    if (context_) XDestroyIC(context_);
    if (method_) XCloseIM(method_);
    context_ = nullptr;
    method_ = nullptr;
    filter_events_ = 0;
}

// The method's server went away, and Xlib freed the method and its context with it: keys are
// read without them from now on.
void X11Keyboard::on_method_destroyed(XIM, XPointer self, XPointer) {
    auto* keyboard = reinterpret_cast<X11Keyboard*>(self);
    keyboard->context_ = nullptr;
    keyboard->method_ = nullptr;
    keyboard->filter_events_ = 0;
}

bool X11Keyboard::consume(XEvent& event) {
    // MappingNotify goes to every client and names no window; Xlib's key tables are refreshed
    // by hand, or keys are read with the old layout.
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return true;
    }
    return XFilterEvent(&event, None) == True;
}

void X11Keyboard::translate_key(XKeyEvent& key, InputQueue& queue) {
    const bool pressed = key.type == KeyPress;
    queue.push(InputEvent::modifiers_event(modifiers_from_state(key.state)));
    std::u32string typed;
    const KeySym keysym = pressed && context_ ? look_up_through_method(context_, key, typed)
                                              : look_up_without_method(key, pressed, typed);
    if (const Key k = key_from_keysym(keysym); k != Key::Unknown)
        queue.push(InputEvent::key_event(k, pressed));
    for (const char32_t c : typed)
        queue.push(InputEvent::text(c));
}

void X11Keyboard::focus(bool focused) {
    if (!context_) return;
    if (focused)
        XSetICFocus(context_);
    else
        XUnsetICFocus(context_);
}

void translate_x11_event(XEvent& event, InputQueue& queue, X11Keyboard& keyboard) {
    switch (event.type) {
    case MotionNotify:
        queue.push(InputEvent::modifiers_event(modifiers_from_state(event.xmotion.state)));
        queue.push(InputEvent::mouse_move(float(event.xmotion.x), float(event.xmotion.y)));
        break;
    case EnterNotify:
        queue.push(InputEvent::mouse_move(float(event.xcrossing.x), float(event.xcrossing.y)));
        break;
    case LeaveNotify:
        queue.push(InputEvent::mouse_leave());
        break;
    case ButtonPress:
    case ButtonRelease: {
        const bool down = event.type == ButtonPress;
        queue.push(InputEvent::modifiers_event(modifiers_from_state(event.xbutton.state)));
        queue.push(InputEvent::mouse_move(float(event.xbutton.x), float(event.xbutton.y)));
        switch (event.xbutton.button) {
        case Button1:
            queue.push(InputEvent::mouse_button(MouseButton::Left, down));
            break;
        case Button2:
            queue.push(InputEvent::mouse_button(MouseButton::Middle, down));
            break;
        case Button3:
            queue.push(InputEvent::mouse_button(MouseButton::Right, down));
            break;
        // The wheel arrives as button presses 4 to 7, each one step.
        case Button4:
            if (down) queue.push(InputEvent::wheel(0.0f, 1.0f));
            break;
        case Button5:
            if (down) queue.push(InputEvent::wheel(0.0f, -1.0f));
            break;
        case 6:
            if (down) queue.push(InputEvent::wheel(1.0f, 0.0f));
            break;
        case 7:
            if (down) queue.push(InputEvent::wheel(-1.0f, 0.0f));
            break;
        default:
            break;
        }
        break;
    }
    case KeyPress:
    case KeyRelease:
        keyboard.translate_key(event.xkey, queue);
        break;
    case FocusIn:
    case FocusOut: {
        const bool focused = event.type == FocusIn;
        keyboard.focus(focused);
        queue.push(InputEvent::focus(focused));
        break;
    }
    default:
        break;
    }
}

} // namespace fw::gui
