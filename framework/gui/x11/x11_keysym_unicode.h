#pragma once

namespace fw::gui {

/// The character a key of this X11 keysym types, or 0 for a key that types none (Return,
/// arrows, function keys): Unicode keysyms (0x01000000 plus the code point), Latin-1 keysyms,
/// the keypad's characters and the older national keysyms (EuroSign, Cyrillic, Greek, ...).
/// For reading keys without an input method, where Xlib's own conversion stops at the locale's
/// character set.
char32_t character_of_keysym(unsigned long keysym);

} // namespace fw::gui
