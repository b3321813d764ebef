/*
 * These helpers drive the editor inside a real X11 child window. SetUp opens a display and maps a
 * 900×580 parent window, or skips the test when there is no display, and open_view embeds the
 * editor's view in that parent. Each input helper sends its event through the X server, calls
 * XSync so the server has it, and then runs frames, which call the view's fd and timer handlers.
 * find reads the last frame's ImGui draw data back into text runs, so a frame must have been drawn
 * before click_text can work. keep_picture captures the window and writes it as a PNG.
 */
#include "editor_x11_window.h"

#include "framework/gui/testing/draw_inspect.h"

#include <imgui.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr unsigned width = 900;
constexpr unsigned height = 580;

} // namespace

void EditorX11Window::SetUp() {
    display = test_support::open_display();
    if (!display) GTEST_SKIP() << "no X display";
    parent = test_support::map_parent_window(display, width, height);
}

void EditorX11Window::TearDown() {
    // The view is destroyed first, so its child window is gone before the parent window is closed.
    view.reset();
    test_support::close_parent_window(display, parent);
}

void EditorX11Window::open_view() {
    view = fw::gui::EditorView::open(*f.editor, {fw::gui::WindowApi::X11, parent}, setter);
    ASSERT_TRUE(view);
    child = ::Window(view->native_handle());
}

void EditorX11Window::frames(int count) {
    for (int i = 0; i < count; ++i) {
        view->on_fd_ready();
        view->on_timer();
    }
}

void EditorX11Window::pointer(int type, WindowPoint at, unsigned button, unsigned held) {
    XEvent e = fw::gui::x11_host::pointer_event(display, child, type, at.x, at.y, button, held);
    fw::gui::x11_host::send_event(display, e);
    XSync(display, False);
    frames(1);
}

void EditorX11Window::click(WindowPoint at, unsigned button) {
    // A release must report the button as still held, so Button1 uses Button1Mask and every other
    // button uses Button3Mask.
    const unsigned held = button == Button1 ? Button1Mask : Button3Mask;
    pointer(MotionNotify, at);
    pointer(ButtonPress, at, button);
    pointer(ButtonRelease, at, button, held);
    frames(1);
}

std::optional<WindowPoint> EditorX11Window::find(std::string_view text) {
    fw::gui::Context& ctx = view->session().context();
    fw::gui::Context::Current current(ctx);
    const ImDrawData* draw = ImGui::GetDrawData();
    if (draw == nullptr) return std::nullopt;
    const auto runs = fw::gui::read_texts(*draw, ctx.fonts());
    for (const auto& run : runs)
        if (run.text == text)
            return WindowPoint{int(run.bounds.center().x), int(run.bounds.center().y)};
    // Neighbouring texts of one colour (the page tabs) read back as one run of monospace text.
    for (const auto& run : runs) {
        const std::size_t at = run.text.find(text);
        if (at == std::string::npos) continue;
        // Each character is assumed to take the same width. For example, in "MainLibrary" 110 px
        // wide, each character is 10 px, so "Library" at index 4 with 7 characters centres at
        // min.x + (4 + 3.5) × 10 = min.x + 75.
        const float advance = run.bounds.width() / float(run.text.size());
        return WindowPoint{
            int(run.bounds.min.x + (float(at) + float(text.size()) * 0.5f) * advance),
            int(run.bounds.center().y)};
    }
    return std::nullopt;
}

void EditorX11Window::click_text(std::string_view text) {
    const auto at = find(text);
    ASSERT_TRUE(at) << text;
    click(*at);
    frames(1); // a list opened by the click shows a frame later
}

void EditorX11Window::type(std::string_view text) {
    for (const char c : text)
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent e = fw::gui::x11_host::key_event(display, child, type, c);
            fw::gui::x11_host::send_event(display, e);
            XSync(display, False);
            frames(1);
        }
    frames(2);
}

void EditorX11Window::key(unsigned long keysym, unsigned modifiers) {
    for (const int type : {KeyPress, KeyRelease}) {
        // The event is built for a space character, and then its keycode and modifier state are
        // replaced with the requested key.
        XEvent e = fw::gui::x11_host::key_event(display, child, type, ' ');
        e.xkey.keycode = XKeysymToKeycode(display, KeySym(keysym));
        e.xkey.state = modifiers;
        fw::gui::x11_host::send_event(display, e);
        XSync(display, False);
        frames(1);
    }
    frames(2);
}

void EditorX11Window::keep_picture(const std::string& name) {
    frames(3);
    const auto rgb = fw::gui::x11_host::capture_rgb(display, child, width, height);
    ASSERT_FALSE(rgb.empty());
    const std::string path = std::string(PICTURE_DIR) + "/" + pictures_ + "_" + name + ".png";
    EXPECT_TRUE(stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3)) << path;
}
