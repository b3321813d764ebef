#include "framework/gui/fonts.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <optional>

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

std::optional<stbtt_fontinfo> font_info(std::span<const unsigned char> data) {
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return std::nullopt;
    return info;
}

// Our font sizes are em sizes, as in typography; ImGui's size is the height
// from the lowest descender to the highest ascender, about 1.16 em in DejaVu.
float pixel_height_per_em(std::span<const unsigned char> data) {
    const auto info = font_info(data);
    if (!info) return 1.0f;
    return stbtt_ScaleForMappingEmToPixels(&*info, 1.0f) / stbtt_ScaleForPixelHeight(&*info, 1.0f);
}

// At small sizes the tilde's outline is under two pixels tall and rasterises
// as a flat dash that reads as a minus. Such fonts take it from a glyph of
// their own: the same outline stretched to three pixels tall about its middle,
// with the same width and advance, so text keeps its layout.
constexpr ImWchar tilde = '~';
constexpr float flat_tilde_height = 2.0f;
constexpr float tall_tilde_height = 3.0f;

struct TallTilde {
    std::span<const unsigned char> data;
    int rect = -1; // the atlas's custom rectangle for the glyph
    float scale_x = 0.0f;
    float scale_y = 0.0f;
    float shift_y = 0.0f;
};

/// Reserves the tall tilde's place in `atlas` for `font` when its own would be flat.
std::optional<TallTilde> reserve_tall_tilde(ImFontAtlas& atlas, ImFont* font,
                                            std::span<const unsigned char> data,
                                            float pixel_height) {
    auto info = font_info(data);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!info || !stbtt_GetCodepointBox(&*info, tilde, &x0, &y0, &x1, &y1)) return std::nullopt;
    // The scale and baseline ImGui sets the font's own glyphs with.
    const float scale = stbtt_ScaleForPixelHeight(&*info, pixel_height);
    const float height = float(y1 - y0) * scale;
    if (height <= 0.0f || height >= flat_tilde_height) return std::nullopt;
    int ascent = 0, advance = 0;
    stbtt_GetFontVMetrics(&*info, &ascent, nullptr, nullptr);
    stbtt_GetCodepointHMetrics(&*info, tilde, &advance, nullptr);
    const float baseline = std::round(std::floor(float(ascent) * scale + 1.0f));

    TallTilde t{data, -1, scale, scale * tall_tilde_height / height, 0.0f};
    // Keeps the middle of the outline where the font puts it.
    t.shift_y = float(y0 + y1) * 0.5f * (t.scale_y - t.scale_x);
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&*info, tilde, t.scale_x, t.scale_y, 0.0f, t.shift_y, &bx0,
                                        &by0, &bx1, &by1);
    t.rect = atlas.AddCustomRectFontGlyph(font, tilde, bx1 - bx0, by1 - by0, float(advance) * scale,
                                          ImVec2(float(bx0), baseline + float(by0)));
    return t;
}

/// Draws a reserved tall tilde into the built atlas.
void draw_tall_tilde(ImFontAtlas& atlas, const TallTilde& t) {
    auto info = font_info(t.data);
    if (!info) return;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(t.rect);
    stbtt_MakeCodepointBitmapSubpixel(&*info, pixels + r->Y * width + r->X, r->Width, r->Height,
                                      width, t.scale_x, t.scale_y, 0.0f, t.shift_y, tilde);
}

} // namespace

std::vector<BakedFont> bake_fonts(ImFontAtlas& atlas, const FontConfig& config) {
    std::vector<BakedFont> baked;
    std::vector<TallTilde> tall_tildes;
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
        if (auto t = reserve_tall_tilde(atlas, font, data, pixel_height)) tall_tildes.push_back(*t);
        baked.push_back({FontId{size, family}, font});
    };
    for (float size : config.proportional_sizes)
        add(FontFamily::Proportional, size);
    for (float size : config.monospace_sizes)
        add(FontFamily::Monospace, size);
    atlas.Build();
    for (const TallTilde& t : tall_tildes)
        draw_tall_tilde(atlas, t);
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
