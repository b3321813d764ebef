#pragma once

#include "framework/gui/input.h"

#include <X11/Xlib.h>

namespace fw::gui {

/// Translates one X11 event of the editor's window into input events.
void translate_x11_event(XEvent& event, InputQueue& queue);

/// Our Key for an X11 keysym (Key::Unknown for keys the editor does not use).
Key key_from_keysym(unsigned long keysym);

} // namespace fw::gui
