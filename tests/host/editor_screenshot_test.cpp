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
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, row by row

    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
    std::size_t colours() const { // distinct colours, counted up to 256
        std::set<uint32_t> seen;
        for (std::size_t i = 0; i < pixels.size() && seen.size() < 256; ++i)
            seen.insert(pixels[i]);
        return seen.size();
    }
};

Picture read_png(const std::string& path) {
    Picture picture;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (data == nullptr) return picture;
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] =
            uint32_t(data[i * 3]) << 16 | uint32_t(data[i * 3 + 1]) << 8 | data[i * 3 + 2];
    stbi_image_free(data);
    return picture;
}

std::string screenshot(const char* name, const char* plugin) {
    const std::string png = std::string(SCREENSHOT_DIR) + "/editor_" + name + ".png";
    std::remove(png.c_str());
    const std::string command =
        std::string("\"") + QUORVIN_HOST + "\" \"" + plugin + "\" screenshot \"" + png + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return png;
}

TEST(EditorScreenshot, BothStandardsShowTheWholeEditor) {
    const struct {
        const char* name;
        const char* plugin;
    } cases[] = {{"clap", QUORVIN_CLAP_FILE}, {"vst3", QUORVIN_VST3_BUNDLE}};
    for (const auto& c : cases) {
        const Picture picture = read_png(screenshot(c.name, c.plugin));
        EXPECT_EQ(picture.width, 900) << c.name;
        EXPECT_EQ(picture.height, 580) << c.name;
        // Background, strip, title text and anti-aliased edges: a drawn frame has many colours.
        EXPECT_GE(picture.colours(), 8u) << c.name << ": the window looks blank";
    }
}

// The separator under the header row and the line along the status strip's top are each one
// pixel row of the border colour, not two rows at half strength.
TEST(EditorScreenshot, SeparatorLinesAreSinglePixelRows) {
    const Picture p = read_png(screenshot("lines", QUORVIN_CLAP_FILE));
    ASSERT_EQ(p.width, 900);
    ASSERT_EQ(p.height, 580);
    constexpr uint32_t background = 0x09090B;
    constexpr uint32_t border = 0x27272A;
    constexpr int x = 250; // clear of the title and the preset selector

    const int strip_top = 580 - 28;
    EXPECT_EQ(p.at(x, strip_top - 1), background);
    EXPECT_EQ(p.at(x, strip_top), border);
    EXPECT_EQ(p.at(x, strip_top + 1), 0x1C1E1Cu) << "the strip's fill right under its line";

    int y = 20; // below the panel's margin, beside the title
    while (y < 300 && p.at(x, y) == background)
        ++y;
    ASSERT_LT(y, 300) << "no separator found";
    EXPECT_EQ(p.at(x, y), border) << "row " << y;
    EXPECT_EQ(p.at(x, y + 1), background) << "row " << y + 1;
}

// The preset flow through the real plug-in's window, with pointer and key events as the window
// system delivers them: the selector opens the browser, a factory preset loads, and
// "+ Save Preset" with a typed name saves it into the user's application-data folder (a
// temporary one here).
TEST(EditorScreenshot, TheBrowserLoadsAFactoryPresetAndTheDialogSavesATypedName) {
    const std::string home = std::string(SCREENSHOT_DIR) + "/preset-flow-data";
    std::system(("rm -rf \"" + home + "\"").c_str());
    ASSERT_EQ(setenv("XDG_DATA_HOME", home.c_str(), 1), 0);
    const std::string dir = SCREENSHOT_DIR;
    const std::string steps =
        " --step click:744,42 --step shot:" + dir + "/editor_flow_browser.png" +
        " --step click:760,95" +                     // the first Starting Point
        " --step click:744,42 --step click:610,70" + // the selector again, "+ Save Preset"
        " --step type:Night\\ Bloom --step shot:" + dir + "/editor_flow_dialog.png" +
        " --step click:551,338";
    const std::string png = dir + "/editor_flow_saved.png";
    const std::string command = std::string("\"") + QUORVIN_HOST + "\" \"" + QUORVIN_CLAP_FILE +
                                "\" screenshot \"" + png + "\"" + steps;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    unsetenv("XDG_DATA_HOME");

    const std::string file = home + "/Corvalent & Quill/Quorvin/Presets/Night Bloom.quorvin";
    std::FILE* saved = std::fopen(file.c_str(), "rb");
    ASSERT_NE(saved, nullptr) << file;
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), saved));
    std::fclose(saved);
    EXPECT_NE(text.find("\"name\": \"Night Bloom\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"mix\": 0.8,"), std::string::npos)
        << "the mix of the loaded First Contact, not the default";
    const Picture after = read_png(png);
    EXPECT_EQ(after.width, 900);
}

// The Exciter and Modulation pages, frozen and not, after a note has played: the network view
// shows lit meters, the freeze banner while frozen, a muted node in red. Pictures are kept as
// editor_<page>[_frozen].png beside the test.
TEST(EditorScreenshot, TheExciterAndModulationPagesFrozenAndNot) {
    constexpr int exciter_tab_x = 375, modulation_tab_x = 460, tab_y = 117;
    const struct {
        const char* name;
        const char* settings;
        int tab_x;
        bool frozen;
    } cases[] = {
        {"exciter", "--set exc_source=Oscillator --set exc_level=1 --set exc_osc_decay=2000",
         exciter_tab_x, false},
        {"exciter_frozen", "--set exc_source=Off --set freeze_mode=Full --set node_count=8",
         exciter_tab_x, true},
        {"modulation",
         "--set exc_source=Oscillator --set exc_level=1 --set mod_depth=0.7 --set "
         "mod_shape=Triangle",
         modulation_tab_x, false},
        {"modulation_frozen",
         "--set exc_source=Oscillator --set exc_level=1 --set mod_depth=1 --set mod_sync=On "
         "--set mod_division=1/4T --set freeze_mode=Full --set mute_3=On",
         modulation_tab_x, true},
    };
    for (const auto& c : cases) {
        const std::string png = std::string(SCREENSHOT_DIR) + "/editor_" + c.name + ".png";
        std::remove(png.c_str());
        const std::string command = std::string("\"") + QUORVIN_HOST + "\" \"" + QUORVIN_CLAP_FILE +
                                    "\" screenshot \"" + png + "\" " + c.settings +
                                    " --play 0.45 --step click:" + std::to_string(c.tab_x) + "," +
                                    std::to_string(tab_y) + " --step wait:300";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Picture p = read_png(png);
        ASSERT_EQ(p.width, 900) << c.name;
        ASSERT_EQ(p.height, 580) << c.name;
        // The freeze banner's cyan in the network column only while frozen.
        bool banner = false;
        for (int y = 150; y < 210 && !banner; ++y)
            for (int x = 600; x < 860 && !banner; ++x)
                banner = p.at(x, y) == 0x22D3EEu;
        EXPECT_EQ(banner, c.frozen) << c.name;
    }
}

} // namespace
