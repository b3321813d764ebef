#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace fw::gui {

class Context;

/// The CLIPBOARD selection for the editor's text fields, as UTF-8 text: what a field copies is
/// offered to other programs while the window owns the selection, and a paste reads whichever
/// program owns it.
class X11Clipboard {
public:
    /// How long a paste waits for another program's answer: the GUI thread is the host's.
    static constexpr std::chrono::milliseconds answer_timeout{150};
    /// The most a paste reads; a longer text is cut there.
    static constexpr std::size_t max_paste_bytes = std::size_t(1) << 20;

    X11Clipboard() = default;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    /// Serves the text fields of `context` from `window`'s selection.
    void open(Display* display, ::Window window, Context& context);

    /// Keeps `text` and takes the selection for the window.
    void copy(std::string_view text);
    /// The selection's text; empty when nobody owns it, its owner does not answer in time, or
    /// the answer is not text. Valid until the next paste.
    const std::string& paste();

    /// Whether `event` was the clipboard's: another program asking for the text, the selection
    /// taken by another program, or an answer that came after its paste gave up. Every event of
    /// the connection goes through here, whatever its window.
    bool consume(const XEvent& event);

private:
    /// Reads what an editor window copied, when `owner` is one; whether it was.
    bool read_copied_by_editor(::Window owner);
    bool wait_for_answer(XEvent& answer);
    void read_answer(const XSelectionEvent& answer);
    void answer(const XSelectionRequestEvent& request);
    bool offer(const XSelectionRequestEvent& request, Atom property);

    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom clipboard_ = 0;
    Atom targets_ = 0;
    Atom utf8_string_ = 0;
    Atom text_ = 0;
    Atom incr_ = 0;
    Atom paste_property_ = 0;
    Atom copied_property_ = 0;
    bool owned_ = false;
    std::string copied_;
    std::string pasted_;
};

} // namespace fw::gui
