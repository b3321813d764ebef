#include "framework/gui/x11/x11_input.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace fw::gui {

namespace {

Modifiers modifiers_from_state(unsigned int state) {
    return {(state & ControlMask) != 0, (state & ShiftMask) != 0, (state & Mod1Mask) != 0,
            (state & Mod4Mask) != 0};
}

// XLookupString yields Latin-1, one byte per character, which is already the
// code point; control characters are keys, not text.
void push_text(const char* text, int length, InputQueue& queue) {
    for (int i = 0; i < length;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            ++i;
            continue;
        }
        queue.push(InputEvent::text(c));
        ++i;
    }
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

void translate_x11_event(XEvent& event, InputQueue& queue) {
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
    case KeyRelease: {
        const bool down = event.type == KeyPress;
        char text[32];
        KeySym keysym = NoSymbol;
        const int length = XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
        queue.push(InputEvent::modifiers_event(modifiers_from_state(event.xkey.state)));
        if (const Key key = key_from_keysym(keysym); key != Key::Unknown)
            queue.push(InputEvent::key_event(key, down));
        if (down && length > 0) push_text(text, length, queue);
        break;
    }
    case FocusIn:
        queue.push(InputEvent::focus(true));
        break;
    case FocusOut:
        queue.push(InputEvent::focus(false));
        break;
    default:
        break;
    }
}

} // namespace fw::gui
