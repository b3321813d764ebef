// The Nodes page in the editor's real X11 window under Xvfb: real pointer events through the X
// server change nodes and links, and the window's pictures with 2, 4 and 8 nodes are kept
// (editor_nodes_*.png in this test's build folder).
#include "editor/editor.h"
#include "editor/memory_slots.h"
#include "editor/node_links.h"
#include "framework/gui/param_write.h"
#include "framework/gui/testing/harness.h"
#include "framework/gui/view.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

#include <X11/Xutil.h>

namespace {

using quorvin::editor::NodeLinkState;
namespace slots = quorvin::editor::slots;

struct Point {
    int x = 0;
    int y = 0;
};

class NodesX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        display = test_support::open_test_display();
        if (!display) GTEST_SKIP() << "no X display";
        parent = test_support::map_parent_window(display, 900, 580);
    }
    void TearDown() override { test_support::close_parent_window(display, parent); }

    void open() {
        view = fw::gui::EditorView::open(*editor, {fw::gui::WindowApi::X11, parent}, setter);
        ASSERT_TRUE(view);
        child = ::Window(view->native_handle());
        frames(3);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            view->on_fd_ready();
            view->on_timer();
        }
    }
    fw::gui::Memory& memory() { return view->session().context().memory(); }
    Point node(uint32_t k) {
        const auto r = slots::node_link_state.find(memory())->node_rects[k].value();
        return {int((r.min.x + r.max.x) * 0.5f), int((r.min.y + r.max.y) * 0.5f)};
    }

    // One pointer event as the server delivers it: a move (with `held` buttons down) or a
    // press or release of `button`, followed by a frame.
    void pointer(int type, Point at, unsigned button = Button1, unsigned held = 0) {
        XEvent e{};
        e.type = type;
        e.xany.display = display;
        e.xany.window = child;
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
            e.xbutton.button = button;
            e.xbutton.state = held;
            e.xbutton.same_screen = True;
        }
        const long mask = type == ButtonPress     ? ButtonPressMask
                          : type == ButtonRelease ? ButtonReleaseMask
                                                  : PointerMotionMask | ButtonMotionMask;
        XSendEvent(display, child, False, mask, &e);
        XSync(display, False);
        frames(1);
    }
    void click(Point at, unsigned button = Button1) {
        const unsigned held = button == Button1 ? Button1Mask : Button3Mask;
        pointer(MotionNotify, at);
        pointer(ButtonPress, at, button);
        pointer(ButtonRelease, at, button, held);
        frames(1);
    }
    void drag(Point from, Point to) {
        pointer(MotionNotify, from);
        pointer(ButtonPress, from);
        for (int s = 1; s <= 6; ++s)
            pointer(MotionNotify,
                    {from.x + (to.x - from.x) * s / 6, from.y + (to.y - from.y) * s / 6}, Button1,
                    Button1Mask);
        pointer(ButtonRelease, to, Button1, Button1Mask);
        frames(1);
    }

    // The window as the X server shows it, written as a PNG.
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
        const std::string path = std::string(PICTURE_DIR) + "/editor_nodes_" + name + ".png";
        EXPECT_TRUE(stbi_write_png(path.c_str(), 900, 580, 3, rgb.data(), 900 * 3)) << path;
    }

    Display* display = nullptr;
    ::Window parent = 0;
    ::Window child = 0;
    std::shared_ptr<quorvin::params::QuorvinParams> params =
        std::make_shared<quorvin::params::QuorvinParams>();
    std::shared_ptr<quorvin::viz::VisualizationData> viz =
        std::make_shared<quorvin::viz::VisualizationData>();
    std::unique_ptr<fw::gui::Editor> editor =
        quorvin::editor::create(params, quorvin::editor::default_state(), viz);
    fw::gui::RecordingSetter setter;
    std::unique_ptr<fw::gui::EditorView> view;
};

TEST_F(NodesX11Test, PointerEventsActivateLinkMuteAndUnlinkNodes) {
    open();
    click(node(6)); // ring 7 with 4 nodes
    EXPECT_EQ(params->node_count.value(), 7);
    EXPECT_EQ(slots::selected_node.get(memory()), 6u);

    drag(node(0), node(2));
    EXPECT_EQ(params->node_links.value(), 0b11) << "nodes 1 and 3 joined node 1's link";

    pointer(MotionNotify, node(1));
    pointer(ButtonPress, node(1));
    pointer(ButtonRelease, node(1), Button1, Button1Mask);
    pointer(ButtonPress, node(1));
    pointer(ButtonRelease, node(1), Button1, Button1Mask);
    frames(1);
    EXPECT_TRUE(params->nodes[1].mute.value()) << "a double-click mutes node 2";
    int mute_sets = 0;
    for (const auto& c : setter.calls)
        mute_sets += c.param == &params->nodes[1].mute;
    EXPECT_EQ(mute_sets, 1);

    click(node(0), Button3);
    EXPECT_EQ(params->node_links.value(), 0) << "a right click unlinks node 1 from both";
    view.reset();
}

TEST_F(NodesX11Test, PicturesOfTwoFourAndEightNodes) {
    fw::gui::RecordingSetter host; // values as a host or a preset sets them
    const auto links = [&](std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
        int32_t mask = 0;
        for (auto [a, b] : pairs)
            mask |= 1 << quorvin::editor::link_bit(a, b);
        fw::gui::set_int(host, params->node_links, mask);
    };
    const auto ring = [&](float level) {
        std::array<float, 8> levels{};
        for (std::size_t k = 0; k < levels.size(); ++k)
            levels[k] = level * (1.0f - 0.1f * float(k));
        viz->update_node_levels(levels, 1.0f);
    };
    params->global_fb.set_normalized(params->global_fb.plain_to_normalized(1.0f));

    fw::gui::set_int(host, params->node_count, 2);
    links({{0, 1}});
    fw::gui::set_bool(host, params->nodes[1].mute, true);
    ring(0.3f);
    open();
    keep_picture("2");

    fw::gui::set_int(host, params->node_count, 4);
    links({{0, 1}, {2, 3}});
    fw::gui::set_bool(host, params->nodes[1].mute, false);
    fw::gui::set_bool(host, params->nodes[2].mute, true);
    slots::selected_node.set(memory(), 3);
    keep_picture("4");

    fw::gui::set_int(host, params->node_count, 8);
    links({{0, 4}, {1, 2}, {5, 7}, {3, 6}});
    fw::gui::set_bool(host, params->nodes[2].mute, false);
    fw::gui::set_bool(host, params->nodes[6].mute, true);
    fw::gui::set_bool(host, params->nodes[0].delay_sync, true);
    slots::selected_node.set(memory(), 0);
    ring(0.8f);
    keep_picture("8");
    using quorvin::editor::link_bit;
    EXPECT_EQ(params->node_links.value(), (1 << link_bit(0, 4)) | (1 << link_bit(1, 2)) |
                                              (1 << link_bit(5, 7)) | (1 << link_bit(3, 6)))
        << "the pictures' masks were read, not written over";
    view.reset();
}

} // namespace
