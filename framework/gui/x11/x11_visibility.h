#pragma once

// Whether anything of the editor's X11 window can be seen. Hosts hide an editor by unmapping its
// window or, more often, their own top-level window; the child is then unviewable, and the X
// server tells the child nothing of it. So the window's ancestors are watched as well (their
// structure events come to our own connection), and the window's visibility events say when it
// is covered entirely or can be seen again. Everything is learnt from events; the window's map
// state is read only after something was mapped or reparented.

#include <X11/Xlib.h>

#include <vector>

namespace fw::gui {

class X11Visibility {
public:
    // What the editor's own window must select for this to follow it.
    static constexpr long window_event_mask = StructureNotifyMask | VisibilityChangeMask;

    // Starts following `window` (which selects `window_event_mask` already).
    void watch(Display* display, ::Window window);
    // Takes every event read from the connection, of whichever window.
    void observe(const XEvent& event);
    // The window and all its ancestors are mapped and it is not entirely covered.
    bool can_be_seen();

private:
    bool is_ancestor(::Window w) const;
    void watch_ancestors();
    void read_map_state();

    Display* display_ = nullptr;
    ::Window window_ = 0;
    std::vector<::Window> ancestors_; // parent first, up to a child of the root
    bool viewable_ = false;
    bool covered_ = false;
    bool destroyed_ = false;
    bool map_state_stale_ = false;
    bool ancestors_stale_ = false;
};

} // namespace fw::gui
