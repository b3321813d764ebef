// Opens the editor inside a parent X11 window, as a host would, runs a few
// frames and writes a PNG of the 900 x 580 window. With --check it reads the
// file back and fails unless it has the window's size and is not blank.
//
//   xvfb-run -a quorvin_screenshot editor.png [--check]

#include "editor/editor.h"
#include "framework/gui/view.h"
#include "framework/params/param.h"
#include "framework/process/param_setter.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The host side of parameter writes: applies each set at once.
class ApplyingSetter final : public fw::ParamSetter {
public:
    // The param arrives as a const reference, so the const_cast is what lets the write reach the
    // shared parameter object that the editor reads back.
    void set_normalized(const fw::Param& param, double normalized) override {
        const_cast<fw::Param&>(param).set_normalized(normalized);
    }
};

// Counts the trailing zero bits of a channel mask, giving the right shift that moves that channel
// down to bit 0: 0xFF0000 gives 16, 0x00FF00 gives 8, and a zero mask gives 0.
int channel_shift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Reads the window's pixels from the server and repacks them as tightly packed RGB bytes in
// row-major order. An empty result means XGetImage failed, which main reports as a capture
// failure.
std::vector<unsigned char> capture(Display* display, Window window, unsigned w, unsigned h) {
    XImage* image = XGetImage(display, window, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
    const int rs = channel_shift(image->red_mask);
    const int gs = channel_shift(image->green_mask);
    const int bs = channel_shift(image->blue_mask);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, int(x), int(y));
            // Three bytes per pixel, so in a 900-wide image pixel (2, 1) starts at (1 * 900 + 2) *
            // 3 = 2706.
            unsigned char* out = &rgb[(std::size_t(y) * w + x) * 3];
            out[0] = static_cast<unsigned char>((p & image->red_mask) >> rs);
            out[1] = static_cast<unsigned char>((p & image->green_mask) >> gs);
            out[2] = static_cast<unsigned char>((p & image->blue_mask) >> bs);
        }
    // The image is freed here; the returned vector holds its own converted copy.
    XDestroyImage(image);
    return rgb;
}

bool check_png(const char* path, int width, int height) {
    int w = 0, h = 0, n = 0;
    // Asking for 3 channels makes stb return RGB whatever the file's own channel count n is.
    unsigned char* pixels = stbi_load(path, &w, &h, &n, 3);
    if (!pixels) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    // Colours are packed as 0xRRGGBB. Counting stops at 64, because the check below only needs to
    // know whether there are at least 8.
    std::set<uint32_t> colours;
    for (int i = 0; i < w * h && colours.size() < 64; ++i)
        colours.insert(uint32_t(pixels[i * 3]) << 16 | uint32_t(pixels[i * 3 + 1]) << 8 |
                       pixels[i * 3 + 2]);
    stbi_image_free(pixels);
    // The size test comes after the free, so both failure paths release the pixels.
    if (w != width || h != height) {
        std::fprintf(stderr, "%s is %d x %d, expected %d x %d\n", path, w, h, width, height);
        return false;
    }
    // Background, strip, text and anti-aliased edges: a real frame has many colours.
    if (colours.size() < 8) {
        std::fprintf(stderr, "%s looks blank (%zu colours)\n", path, colours.size());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [--check]\n", argv[0]);
        return 2;
    }
    const char* out_path = argv[1];
    // --check is recognised only as the second argument.
    const bool check = argc > 2 && std::strcmp(argv[2], "--check") == 0;

    // xvfb-run may start us before its server accepts connections.
    Display* display = nullptr;
    // Up to 50 tries 100 ms apart, so about five seconds in all.
    for (int i = 0; i < 50 && !display; ++i) {
        display = XOpenDisplay(nullptr);
        if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    auto params = std::make_shared<quorvin::params::QuorvinParams>();
    auto viz = std::make_shared<quorvin::viz::VisualizationData>();
    auto editor = quorvin::editor::create(params, quorvin::editor::default_state(), viz);
    const fw::gui::Size size = editor->size();

    // The grey parent window stands in for a host window and takes the editor's own size, so the
    // capture covers exactly the editor.
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, size.width,
                                              size.height, 0, 0, 0x808080);
    XMapWindow(display, parent);
    // The parent must exist and be mapped on the server before the editor attaches to it.
    XSync(display, False);

    ApplyingSetter setter;
    int status = 0;
    {
        // The block scope destroys the view before its parent window is destroyed below.
        auto view = fw::gui::EditorView::open(*editor, {fw::gui::WindowApi::X11, parent}, setter);
        if (!view) {
            std::fprintf(stderr, "could not open the editor window (GLX / OpenGL 3)\n");
            return 1;
        }
        // Each of the 8 frames pumps pending X events and the redraw timer, then waits one frame
        // interval, giving the editor time to draw.
        for (int frame = 0; frame < 8; ++frame) {
            view->on_fd_ready();
            view->on_timer();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(fw::gui::EditorView::frame_interval_ms));
        }
        // Flushes outstanding drawing so the capture sees the finished frame.
        XSync(display, False);
        const auto rgb = capture(display, parent, size.width, size.height);
        if (rgb.empty() || !stbi_write_png(out_path, int(size.width), int(size.height), 3,
                                           rgb.data(), int(size.width) * 3)) {
            std::fprintf(stderr, "could not capture or write %s\n", out_path);
            status = 1;
        }
    }
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    // The check reads the written file back, so it runs only after writing succeeded.
    if (status == 0 && check && !check_png(out_path, int(size.width), int(size.height))) status = 1;
    return status;
}
