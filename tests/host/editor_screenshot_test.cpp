// The real plug-in's editor as a host shows it: `quorvin_host <plug-in> screenshot out.png` for
// the CLAP file and the VST3 bundle, run under Xvfb; the picture must have the window's size
// and show a drawn frame, not an empty window.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::size_t colours = 0; // distinct colours, counted up to 256
};

Picture read_png(const std::string& path) {
    Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels == nullptr) return picture;
    std::set<uint32_t> colours;
    for (int i = 0; i < picture.width * picture.height && colours.size() < 256; ++i)
        colours.insert(uint32_t(pixels[i * 3]) << 16 | uint32_t(pixels[i * 3 + 1]) << 8 |
                       pixels[i * 3 + 2]);
    stbi_image_free(pixels);
    picture.colours = colours.size();
    return picture;
}

TEST(EditorScreenshot, BothStandardsShowTheWholeEditor) {
    const struct {
        const char* name;
        const char* plugin;
    } cases[] = {{"clap", QUORVIN_CLAP_FILE}, {"vst3", QUORVIN_VST3_BUNDLE}};
    for (const auto& c : cases) {
        const std::string png = std::string(SCREENSHOT_DIR) + "/editor_" + c.name + ".png";
        std::remove(png.c_str());
        const std::string command =
            std::string("\"") + QUORVIN_HOST + "\" \"" + c.plugin + "\" screenshot \"" + png + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Picture picture = read_png(png);
        EXPECT_EQ(picture.width, 900) << c.name;
        EXPECT_EQ(picture.height, 580) << c.name;
        // Background, strip, title text and anti-aliased edges: a drawn frame has many colours.
        EXPECT_GE(picture.colours, 8u) << c.name << ": the window looks blank";
    }
}

} // namespace
