// The status strip, the preset browser and the save dialog in the editor's real X11 window under
// Xvfb: real pointer and key events through the X server open the browser, load a factory preset
// and save one under a typed name, and the window's pictures are kept (editor_presets_*.png in
// this test's build folder).
#include "editor/editor.h"
#include "editor/memory_slots.h"
#include "editor/preset_browser.h"
#include "editor/save_dialog.h"
#include "framework/gui/testing/draw_inspect.h"
#include "framework/gui/testing/harness.h"
#include "framework/gui/view.h"
#include "params/quorvin_params.h"
#include "presets/presets.h"
#include "viz/visualization_data.h"

#include <gtest/gtest.h>
#include <imgui.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

namespace slots = quorvin::editor::slots;

struct Point {
    int x = 0;
    int y = 0;
};

class PresetsX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        display = test_support::open_test_display();
        if (!display) GTEST_SKIP() << "no X display";
        parent = test_support::map_parent_window(display, 900, 580);
        app_data = std::filesystem::temp_directory_path() /
                   ("quorvin-x11-presets-" + std::to_string(std::random_device{}()));
    }
    void TearDown() override {
        view.reset();
        test_support::close_parent_window(display, parent);
        std::error_code ec;
        std::filesystem::remove_all(app_data, ec);
    }

    void open() {
        view = fw::gui::EditorView::open(*editor, {fw::gui::WindowApi::X11, parent}, setter);
        ASSERT_TRUE(view);
        child = ::Window(view->native_handle());
        memory().insert(quorvin::editor::app_data_folder_key,
                        std::optional<std::filesystem::path>(app_data));
        frames(3);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            view->on_fd_ready();
            view->on_timer();
        }
    }
    fw::gui::Memory& memory() { return view->session().context().memory(); }

    // Where the last frame painted `text`, read back from its draw lists.
    std::optional<Point> find(std::string_view text) {
        fw::gui::Context& ctx = view->session().context();
        fw::gui::Context::Current current(ctx);
        const ImDrawData* draw = ImGui::GetDrawData();
        if (draw == nullptr) return std::nullopt;
        for (const auto& run : fw::gui::read_texts(*draw, ctx.fonts()))
            if (run.text == text)
                return Point{int(run.bounds.center().x), int(run.bounds.center().y)};
        return std::nullopt;
    }

    void send(XEvent& e, long mask) {
        e.xany.display = display;
        e.xany.window = child;
        XSendEvent(display, child, False, mask, &e);
        XSync(display, False);
        frames(1);
    }
    void pointer(int type, Point at, unsigned held = 0) {
        XEvent e{};
        e.type = type;
        if (type == MotionNotify) {
            e.xmotion.root = DefaultRootWindow(display);
            e.xmotion.x = at.x;
            e.xmotion.y = at.y;
            e.xmotion.state = held;
            e.xmotion.same_screen = True;
        } else {
            e.xbutton.root = DefaultRootWindow(display);
            e.xbutton.x = at.x;
            e.xbutton.y = at.y;
            e.xbutton.button = Button1;
            e.xbutton.state = held;
            e.xbutton.same_screen = True;
        }
        send(e, type == ButtonPress     ? ButtonPressMask
                : type == ButtonRelease ? ButtonReleaseMask
                                        : PointerMotionMask);
    }
    void click(Point at) {
        pointer(MotionNotify, at);
        pointer(ButtonPress, at);
        pointer(ButtonRelease, at, Button1Mask);
        frames(2);
    }
    void click_text(std::string_view text) {
        const auto at = find(text);
        ASSERT_TRUE(at) << text;
        click(*at);
    }
    // Keys go where a real keyboard's would: to the editor only while it selected them.
    void type(std::string_view text) {
        for (const char c : text) {
            const KeySym sym = c == ' ' ? XK_space : KeySym(c);
            XEvent e{};
            e.xkey.root = DefaultRootWindow(display);
            e.xkey.keycode = XKeysymToKeycode(display, sym);
            e.xkey.state = (c >= 'A' && c <= 'Z') ? ShiftMask : 0;
            e.xkey.same_screen = True;
            e.type = KeyPress;
            send(e, KeyPressMask);
            e.type = KeyRelease;
            send(e, KeyReleaseMask);
        }
        frames(2);
    }

    void keep_picture(const std::string& name) {
        frames(3);
        XImage* image = XGetImage(display, child, 0, 0, 900, 580, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        std::vector<unsigned char> rgb(900 * 580 * 3);
        for (int y = 0; y < 580; ++y)
            for (int x = 0; x < 900; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                unsigned char* out = &rgb[(std::size_t(y) * 900 + x) * 3];
                out[0] = static_cast<unsigned char>((p & image->red_mask) >> 16);
                out[1] = static_cast<unsigned char>((p & image->green_mask) >> 8);
                out[2] = static_cast<unsigned char>(p & image->blue_mask);
            }
        XDestroyImage(image);
        const std::string path = std::string(PICTURE_DIR) + "/editor_presets_" + name + ".png";
        EXPECT_TRUE(stbi_write_png(path.c_str(), 900, 580, 3, rgb.data(), 900 * 3)) << path;
    }

    Display* display = nullptr;
    ::Window parent = 0;
    ::Window child = 0;
    std::filesystem::path app_data;
    std::shared_ptr<quorvin::params::QuorvinParams> params =
        std::make_shared<quorvin::params::QuorvinParams>();
    std::shared_ptr<quorvin::viz::VisualizationData> viz =
        std::make_shared<quorvin::viz::VisualizationData>();
    std::unique_ptr<fw::gui::Editor> editor =
        quorvin::editor::create(params, quorvin::editor::default_state(), viz);
    fw::gui::RecordingSetter setter;
    std::unique_ptr<fw::gui::EditorView> view;
};

TEST_F(PresetsX11Test, OpenTheBrowserLoadAFactoryPresetAndSaveOneUnderATypedName) {
    open();
    click_text("Library");
    ASSERT_TRUE(slots::browser_open.get_or(memory(), false));
    click_text("Pulse");
    const auto& row = [] {
        for (const auto& r : quorvin::presets::FACTORY_PRESETS)
            if (r.category == quorvin::presets::PresetCategory::Pulse) return r;
        return quorvin::presets::FACTORY_PRESETS[0];
    }();
    click_text(row.name);
    EXPECT_EQ(setter.calls.size(), 121u);
    EXPECT_EQ(viz->get_current_preset_name(), row.name);
    EXPECT_FALSE(slots::browser_open.get_or(memory(), false));

    click_text(row.name); // the selector, now named after it
    click_text("+ Save Preset");
    EXPECT_TRUE(view->session().context().wants_keyboard());
    type("Night Bloom");
    const auto* dialog =
        memory().find<quorvin::editor::SavePresetDialogState>(slots::save_dialog_state.id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->name, "Night Bloom") << "the keys reached the name field";
    click_text("Save");
    const auto file = app_data / "Presets" / "Night Bloom.quorvin";
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto saved = quorvin::presets::load_user_preset(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.value().name, "Night Bloom");
    EXPECT_FLOAT_EQ(saved.value().mix, row.mix);
    EXPECT_EQ(viz->get_current_preset_name(), "Night Bloom");
    EXPECT_FALSE(view->session().context().wants_keyboard()) << "the keys are the host's again";
}

TEST_F(PresetsX11Test, PicturesOfTheStripThePatternMenuTheBrowserAndTheDialog) {
    viz->set_tempo(120.0f);
    open();
    keep_picture("strip_disarmed");
    const auto clear = find("CLEAR");
    ASSERT_TRUE(clear);
    click(*clear);
    std::this_thread::sleep_for(std::chrono::milliseconds(450)); // the cover's slide
    frames(2);
    keep_picture("strip_armed");
    click({450, 300}); // disarms

    click_text("Delay Pattern: Mesh");
    keep_picture("pattern_menu");
    click({450, 300});

    click_text("Library");
    click_text("Drift");
    keep_picture("browser");
    click_text("+ Save Preset");
    type("Warm Pad");
    keep_picture("dialog");
}

} // namespace
