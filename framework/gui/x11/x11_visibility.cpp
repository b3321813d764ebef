#include "framework/gui/x11/x11_visibility.h"

#include "framework/gui/x11/x11_error_trap.h"

#include <algorithm>

namespace fw::gui {

void X11Visibility::watch(Display* display, ::Window window) {
    display_ = display;
    window_ = window;
    watch_ancestors();
    read_map_state();
}

bool X11Visibility::is_ancestor(::Window w) const {
    return std::find(ancestors_.begin(), ancestors_.end(), w) != ancestors_.end();
}

void X11Visibility::observe(const XEvent& event) {
    const ::Window about = event.xany.window;
    const bool own = about == window_;
    if (!own && !is_ancestor(about)) return; // a window that was ours to watch once
    switch (event.type) {
    case UnmapNotify:
        viewable_ = false;
        break;
    case MapNotify: // others up the chain may still be unmapped
        map_state_stale_ = true;
        break;
    case ReparentNotify:
        ancestors_stale_ = true;
        map_state_stale_ = true;
        break;
    case DestroyNotify: // an ancestor takes its children with it
        destroyed_ = true;
        break;
    case VisibilityNotify: // sent only to a viewable window
        viewable_ = true;
        covered_ = event.xvisibility.state == VisibilityFullyObscured;
        break;
    default:
        break;
    }
}

bool X11Visibility::can_be_seen() {
    if (destroyed_) return false;
    if (ancestors_stale_) watch_ancestors();
    if (map_state_stale_) read_map_state();
    return viewable_ && !covered_;
}

// Each window is selected before its parent is asked for, so a reparenting is either seen by
// the query or reported afterwards.
void X11Visibility::watch_ancestors() {
    ancestors_stale_ = false;
    X11ErrorTrap trap(display_); // the host may destroy its windows at any time
    for (::Window old : ancestors_)
        XSelectInput(display_, old, NoEventMask);
    ancestors_.clear();
    for (::Window w = window_;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == 0 || parent == root) break;
        XSelectInput(display_, parent, StructureNotifyMask);
        ancestors_.push_back(parent);
        w = parent;
    }
}

void X11Visibility::read_map_state() {
    map_state_stale_ = false;
    X11ErrorTrap trap(display_);
    XWindowAttributes attrs{};
    const bool read = XGetWindowAttributes(display_, window_, &attrs) != 0;
    viewable_ = read && !trap.failed() && attrs.map_state == IsViewable;
}

} // namespace fw::gui
