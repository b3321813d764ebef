#pragma once

namespace fw::gui {

// How many times this program has made a GLX context (or none) current; the count comes from
// a stand-in for glXMakeCurrent that passes every call on to the GL library.
long glx_make_current_calls();

} // namespace fw::gui
