#include "framework/gui/fonts.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>

extern "C" const unsigned char fw_gui_font_sans[];
extern "C" const unsigned char fw_gui_font_sans_end[];
extern "C" const unsigned char fw_gui_font_mono[];
extern "C" const unsigned char fw_gui_font_mono_end[];

namespace fw::gui {

std::span<const unsigned char> embedded_font_data(FontFamily family) {
    if (family == FontFamily::Monospace) return {fw_gui_font_mono, fw_gui_font_mono_end};
    return {fw_gui_font_sans, fw_gui_font_sans_end};
}

const ImWchar* font_glyph_ranges() {
    static constexpr ImWchar ranges[] = {
        0x0020, 0x00FF, // Basic Latin, Latin-1 (× · ± ¢ Ø « »)
        0x2010, 0x203A, // dashes, bullets, ellipsis, single guillemets
        0x2190, 0x2195, // arrows
        0x2212, 0x2212, // minus
        0x2264, 0x2265, // less/greater or equal
        0x2500, 0x259F, // box drawing and block elements
        0x25A0, 0x25CF, // geometric shapes (triangles, circles)
        0,
    };
    return ranges;
}

namespace {

// Our font sizes are em sizes, as in typography; ImGui's size is the height
// from the lowest descender to the highest ascender, about 1.16 em in DejaVu.
float pixel_height_per_em(std::span<const unsigned char> data) {
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return 1.0f;
    return stbtt_ScaleForMappingEmToPixels(&info, 1.0f) / stbtt_ScaleForPixelHeight(&info, 1.0f);
}

} // namespace

std::vector<BakedFont> bake_fonts(ImFontAtlas& atlas, const FontConfig& config) {
    std::vector<BakedFont> baked;
    const auto add = [&](FontFamily family, float size) {
        const auto data = embedded_font_data(family);
        const float pixel_height = size * pixel_height_per_em(data);
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false; // the bytes are part of the library image
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()),
                                                  static_cast<int>(data.size()), pixel_height, &cfg,
                                                  font_glyph_ranges());
        baked.push_back({FontId{size, family}, font});
    };
    for (float size : config.proportional_sizes)
        add(FontFamily::Proportional, size);
    for (float size : config.monospace_sizes)
        add(FontFamily::Monospace, size);
    atlas.Build();
    std::stable_sort(baked.begin(), baked.end(), [](const BakedFont& a, const BakedFont& b) {
        return a.id.family != b.id.family ? a.id.family < b.id.family : a.id.size < b.id.size;
    });
    return baked;
}

ImFont* nearest_font(std::span<const BakedFont> fonts, FontId id) {
    ImFont* best = nullptr;
    float best_distance = 0.0f;
    for (const BakedFont& f : fonts) {
        if (f.id.family != id.family) continue;
        const float d = std::fabs(f.id.size - id.size);
        if (!best || d < best_distance) {
            best = f.font;
            best_distance = d;
        }
    }
    if (!best && !fonts.empty())
        best = fonts.front().font; // a family that was not baked still draws
    return best;
}

} // namespace fw::gui
