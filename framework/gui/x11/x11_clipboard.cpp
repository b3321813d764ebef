#include "framework/gui/x11/x11_clipboard.h"

#include "framework/gui/context.h"
#include "framework/gui/x11/x11_error_trap.h"
#include "framework/json/utf8.h"

#include <X11/Xatom.h>
#include <imgui.h>
#include <poll.h>

#include <algorithm>

namespace fw::gui {

namespace {

// Another program's text as a field takes it: malformed bytes are dropped, and so is NUL,
// which would end the text early.
std::string well_formed_utf8(std::string_view bytes) {
    std::string text;
    while (!bytes.empty()) {
        const std::size_t length = json::utf8_sequence_length(bytes);
        if (length > 0 && bytes[0] != '\0') text.append(bytes.substr(0, length));
        bytes.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return text;
}

std::string utf8_from_latin1(std::string_view bytes) {
    std::string text;
    for (const char c : bytes)
        if (c != '\0') json::append_utf8(text, static_cast<unsigned char>(c));
    return text;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The most one property change carries, with room for the request's own fields.
std::size_t max_request_bytes(Display* display) {
    long units = XExtendedMaxRequestSize(display);
    if (units == 0) units = XMaxRequestSize(display);
    return std::size_t(units) * 4 - 1024;
}

} // namespace

void X11Clipboard::open(Display* display, ::Window window, Context& context) {
    display_ = display;
    window_ = window;
    char* names[] = {const_cast<char*>("CLIPBOARD"),    const_cast<char*>("TARGETS"),
                     const_cast<char*>("UTF8_STRING"),  const_cast<char*>("TEXT"),
                     const_cast<char*>("INCR"),         const_cast<char*>("FW_GUI_PASTE"),
                     const_cast<char*>("FW_GUI_COPIED")};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(display, names, int(std::size(names)), False, atoms);
    clipboard_ = atoms[0];
    targets_ = atoms[1];
    utf8_string_ = atoms[2];
    text_ = atoms[3];
    incr_ = atoms[4];
    paste_property_ = atoms[5];
    copied_property_ = atoms[6];

    Context::Current current(context);
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = this;
    io.SetClipboardTextFn = [](void* self, const char* text) {
        static_cast<X11Clipboard*>(self)->copy(text ? text : "");
    };
    io.GetClipboardTextFn = [](void* self) {
        return static_cast<X11Clipboard*>(self)->paste().c_str();
    };
}

void X11Clipboard::copy(std::string_view text) {
    copied_.assign(text);
    // Another editor window of this process may paste it while this thread, the one that would
    // answer its request, waits in that paste: the text is also left where the server hands it
    // out, on the window itself.
    if (copied_.size() <= max_request_bytes(display_))
        XChangeProperty(display_, window_, copied_property_, utf8_string_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(copied_.data()),
                        int(copied_.size()));
    else
        XDeleteProperty(display_, window_, copied_property_);
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
}

const std::string& X11Clipboard::paste() {
    pasted_.clear();
    const ::Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == None) return pasted_;
    if (owner == window_) {
        pasted_ = copied_;
        return pasted_;
    }
    if (read_copied_by_editor(owner)) return pasted_;
    // An answer to an earlier paste that gave up must not be taken for this one's.
    XEvent stale;
    while (XCheckTypedWindowEvent(display_, window_, SelectionNotify, &stale)) {
    }
    XConvertSelection(display_, clipboard_, utf8_string_, paste_property_, window_, CurrentTime);
    XFlush(display_);
    XEvent answer;
    if (wait_for_answer(answer)) read_answer(answer.xselection);
    return pasted_;
}

bool X11Clipboard::wait_for_answer(XEvent& answer) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + answer_timeout;
    for (;;) {
        // Only the answer is taken: the connection's other events stay queued, in order, for the
        // window's own loop.
        if (XCheckTypedWindowEvent(display_, window_, SelectionNotify, &answer)) {
            if (answer.xselection.selection == clipboard_ &&
                answer.xselection.target == utf8_string_)
                return true;
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
}

void X11Clipboard::read_answer(const XSelectionEvent& answer) {
    if (answer.property == None) return; // the owner has no text
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Our own property is read, whatever the answer names.
    if (XGetWindowProperty(display_, window_, paste_property_, 0, long(max_paste_bytes / 4), False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) != Success)
        return;
    // A text sent in parts (INCR) is not taken; nor is anything but 8-bit text.
    if (data && format == 8) {
        const std::string_view bytes(reinterpret_cast<const char*>(data), count);
        if (type == utf8_string_)
            pasted_ = well_formed_utf8(bytes);
        else if (type == XA_STRING)
            pasted_ = utf8_from_latin1(bytes);
    }
    if (data) XFree(data);
    XDeleteProperty(display_, window_, paste_property_);
}

bool X11Clipboard::read_copied_by_editor(::Window owner) {
    X11ErrorTrap trap(display_); // the owner's window may be gone meanwhile
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool read =
        XGetWindowProperty(display_, owner, copied_property_, 0, long(max_paste_bytes / 4), False,
                           utf8_string_, &type, &format, &count, &remaining, &data) == Success;
    const bool ours = read && !trap.failed() && type == utf8_string_ && format == 8;
    if (ours)
        pasted_ = well_formed_utf8(std::string_view(reinterpret_cast<const char*>(data), count));
    if (data) XFree(data);
    return ours;
}

bool X11Clipboard::consume(const XEvent& event) {
    switch (event.type) {
    case SelectionRequest:
        if (event.xselectionrequest.owner != window_) return false;
        answer(event.xselectionrequest);
        return true;
    case SelectionClear:
        if (event.xselectionclear.window != window_) return false;
        if (event.xselectionclear.selection == clipboard_) owned_ = false;
        return true;
    case SelectionNotify: // too late: its paste has given up
        return event.xselection.requestor == window_;
    default:
        return false;
    }
}

void X11Clipboard::answer(const XSelectionRequestEvent& request) {
    // Clients of the oldest conventions name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display_;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // The requestor's window may be gone already; that must not end the host.
    X11ErrorTrap trap(display_);
    reply.xselection.property = offer(request, property) ? property : None;
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
}

// Writes what `request` asks for into the requestor's `property`; false when it is not offered.
bool X11Clipboard::offer(const XSelectionRequestEvent& request, Atom property) {
    if (!owned_ || request.selection != clipboard_) return false;
    // Plain STRING is Latin-1: offered only for a text that reads the same in it.
    const bool latin1 = is_ascii(copied_);
    if (request.target == targets_) {
        const Atom offered[] = {targets_, utf8_string_, text_, XA_STRING};
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), latin1 ? 4 : 3);
        return true;
    }
    const bool text = request.target == utf8_string_ || request.target == text_ ||
                      (request.target == XA_STRING && latin1);
    // A text too long for one request would have to go in parts, which is not offered.
    if (!text || copied_.size() > max_request_bytes(display_)) return false;
    const Atom type = request.target == XA_STRING ? XA_STRING : utf8_string_;
    XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(copied_.data()), int(copied_.size()));
    return true;
}

} // namespace fw::gui
