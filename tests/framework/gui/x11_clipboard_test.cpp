// The X11 clipboard of the editor's text fields against other programs under Xvfb: what a paste
// makes of each kind of answer (malformed, in parts, oversized, none at all), and what the
// window offers other programs while it owns the selection.
#include "framework/gui/context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "framework/gui/x11/x11_clipboard.h"
#include "x11_parent_window.h"

namespace fw::gui {
namespace {

using x11_host::ClipboardOwner;

// Gives each test an X connection with an unmapped 1x1 window and an X11Clipboard opened on it.
// Without a display the test is skipped and TearDown does nothing.
class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = x11_host::open_display();
        if (!display) GTEST_SKIP() << "no X display";
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard.open(display, window, context);
    }
    void TearDown() override {
        if (!display) return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    // The window's own loop: every event of its connection, the clipboard's first.
    void pump() {
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            clipboard.consume(e);
        }
    }

    // Declared before clipboard, so it is built first and destroyed after it.
    Context context{FontConfig{}};
    X11Clipboard clipboard;
    Display* display = nullptr;
    ::Window window = 0;
};

// Each case sets up an owner in another connection that answers a request in one way. The paste
// keeps only text it can read, and returns empty for anything else.
TEST_F(X11ClipboardTest, APasteTakesWellFormedTextOnly) {
    struct Case {
        const char* what;
        ClipboardOwner::Answer answer;
        std::string pasted;
    };
    const Case cases[] = {
        {"UTF-8 beyond Latin-1", {.bytes = "Warm 日本 €"}, "Warm 日本 €"},
        {"malformed bytes and a cut sequence",
         {.bytes = "a\xff"
                   "b\xe6\x97"},
         "ab"},
        {"a NUL inside", {.bytes = std::string("a\0b", 3)}, "ab"},
        {"Latin-1", {.type = "STRING", .bytes = "caf\xe9"}, "café"},
        {"sent in parts",
         {.type = "INCR", .format = 32, .bytes = std::string(sizeof(long), '\0')},
         ""},
        {"16-bit values", {.format = 16, .bytes = "abcd"}, ""},
        {"not text", {.type = "image/png", .bytes = "\x89PNG"}, ""},
        {"refused", {.type = ""}, ""},
        {"never answered", {.bytes = "late", .answer = false}, ""},
    };
    for (const Case& c : cases) {
        ClipboardOwner other(c.answer);
        // The owner must hold CLIPBOARD before the paste, or the case would test an empty
        // selection instead.
        ASSERT_TRUE(other.owns()) << c.what;
        EXPECT_EQ(clipboard.paste(), c.pasted) << c.what;
        // Each paste asks the owner exactly once, whatever the answer was.
        EXPECT_EQ(other.requests(), 1) << c.what;
    }
}

TEST_F(X11ClipboardTest, AnOversizedTextIsCut) {
    // All bytes are 'a', so cutting at max_paste_bytes cannot split a UTF-8 sequence.
    ClipboardOwner other({.bytes = std::string(X11Clipboard::max_paste_bytes + 100, 'a')});
    EXPECT_EQ(clipboard.paste().size(), X11Clipboard::max_paste_bytes);
}

// Events that come while a paste waits stay queued, in order, whatever their window.
TEST_F(X11ClipboardTest, EventsThatComeDuringAPasteAreKept) {
    const ::Window other_window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // The window must exist on the server before the owner, on its own connection, sends it a
    // message.
    XSync(display, False);
    const auto message = [](Display* d, ::Window to, long value) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = XA_INTEGER;
        e.xclient.format = 32;
        e.xclient.data.l[0] = value;
        XSendEvent(d, to, False, NoEventMask, &e);
    };
    // This owner never answers, but while the request is pending it sends one message to each
    // window, so both arrive while the paste is still waiting.
    ClipboardOwner silent({.answer = false, .on_request = [&](Display* d) {
                               message(d, other_window, 1);
                               message(d, window, 2);
                               XFlush(d);
                           }});
    EXPECT_EQ(clipboard.paste(), "");
    XSync(display, False);
    // Both messages are still queued afterwards, in the order they were sent.
    for (const auto& [to, value] : {std::pair{other_window, 1L}, std::pair{window, 2L}}) {
        XEvent e;
        ASSERT_GT(XPending(display), 0);
        XNextEvent(display, &e);
        EXPECT_EQ(e.type, ClientMessage);
        EXPECT_EQ(e.xclient.window, to);
        EXPECT_EQ(e.xclient.data.l[0], value);
    }
    XDestroyWindow(display, other_window);
}

// Two editor windows of one process, each with its connection, both read on this one thread:
// one pastes what the other copied.
TEST_F(X11ClipboardTest, AnotherWindowOfTheProcessPastesWhatThisOneCopied) {
    // This is a second connection, so the selection passes between two clients that are read on
    // one thread.
    Display* second_display = x11_host::open_display();
    const ::Window second_window =
        XCreateSimpleWindow(second_display, DefaultRootWindow(second_display), 0, 0, 1, 1, 0, 0, 0);
    Context second_context{FontConfig{}};
    {
        X11Clipboard second;
        second.open(second_display, second_window, second_context);
        clipboard.copy("Warm 日本 €");
        EXPECT_EQ(second.paste(), "Warm 日本 €");
        second.copy("Dark");
        EXPECT_EQ(clipboard.paste(), "Dark");
    }
    XDestroyWindow(second_display, second_window);
    XCloseDisplay(second_display);
    XSync(display, False);
    // Destroying the owning window leaves the selection with no owner, so there is nothing to
    // paste.
    EXPECT_EQ(clipboard.paste(), "") << "the closed window's text went with it";
}

// Adds a separate connection with a reader window, acting as another program that asks for what
// this clipboard offers.
class X11ClipboardOwnerTest : public X11ClipboardTest {
protected:
    void SetUp() override {
        X11ClipboardTest::SetUp();
        // A skipped base setup leaves no display, so no second connection is opened.
        if (IsSkipped()) return;
        other = x11_host::open_display();
        reader = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    }
    void TearDown() override {
        if (other) {
            XDestroyWindow(other, reader);
            XCloseDisplay(other);
        }
        X11ClipboardTest::TearDown();
    }
    std::optional<x11_host::SelectionText> read_as(const char* target) {
        // Both sides run on this thread, so the wait pumps this window's events; without that, the
        // clipboard could never answer.
        return x11_host::request_clipboard(other, reader, target, [&] { pump(); });
    }
    // Atoms are shared across the server, so names interned here match the ones the clipboard
    // uses.
    Atom atom(const char* name) { return XInternAtom(other, name, False); }

    Display* other = nullptr;
    ::Window reader = 0;
};

TEST_F(X11ClipboardOwnerTest, ACopiedTextIsOfferedAsUtf8AndLatin1OnlyWhenItFits) {
    struct Case {
        const char* copied;
        const char* target;
        std::optional<std::string> type; // empty: refused
    };
    // STRING is served only when the text fits Latin-1, and TEXT is answered as UTF8_STRING.
    const Case cases[] = {
        {"Warm 日本 €", "UTF8_STRING", "UTF8_STRING"},
        {"Warm 日本 €", "TEXT", "UTF8_STRING"},
        {"Warm 日本 €", "STRING", std::nullopt},
        {"Warm", "STRING", "STRING"},
        {"Warm", "MULTIPLE", std::nullopt},
        {"Warm", "image/png", std::nullopt},
    };
    for (const Case& c : cases) {
        clipboard.copy(c.copied);
        const auto text = read_as(c.target);
        ASSERT_EQ(text.has_value(), c.type.has_value()) << c.copied << " as " << c.target;
        if (!text) continue;
        EXPECT_EQ(text->type, *c.type) << c.target;
        EXPECT_EQ(text->bytes, c.copied) << c.target;
    }

    clipboard.copy("Warm 日本 €");
    const auto targets = read_as("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_EQ(targets->type, "ATOM");
    EXPECT_EQ(targets->values,
              (std::vector<unsigned long>{atom("TARGETS"), atom("UTF8_STRING"), atom("TEXT")}));
    // Pasting while this window owns the selection returns its own text directly.
    EXPECT_EQ(clipboard.paste(), "Warm 日本 €") << "its own text, without asking the server";
}

// A requestor whose window is gone before the answer: the error it brings must not end the
// process, and the next request is served.
TEST_F(X11ClipboardOwnerTest, ARequestorThatWentAwayIsNoHarm) {
    clipboard.copy("Warm");
    const ::Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    // The request names a requestor window that is destroyed before the answer, so writing the
    // answer to it fails on the server.
    XConvertSelection(other, atom("CLIPBOARD"), atom("UTF8_STRING"), atom("X11_HOST_PASTE"), gone,
                      CurrentTime);
    XDestroyWindow(other, gone);
    // The request and the destruction must both reach the server before pump handles the request.
    XSync(other, False);
    pump();
    const auto text = read_as("UTF8_STRING");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->bytes, "Warm");
}

// Another program takes the selection: the window stops offering its text and pastes theirs.
TEST_F(X11ClipboardOwnerTest, LosingTheSelectionHandsItOver) {
    clipboard.copy("Warm");
    {
        ClipboardOwner taker({.bytes = "Dark"});
        // pump lets the clipboard see that the selection now belongs to the taker.
        pump();
        EXPECT_EQ(clipboard.paste(), "Dark");
    }
    XSync(display, False);
    pump();
    // After the taker is gone, the window does not take the selection back.
    EXPECT_EQ(XGetSelectionOwner(other, atom("CLIPBOARD")), ::Window(None));
    EXPECT_EQ(clipboard.paste(), "");
}

} // namespace
} // namespace fw::gui
