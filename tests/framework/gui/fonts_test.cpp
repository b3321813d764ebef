#include "framework/gui/fonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fw::gui::FontId;

// The alpha raster of one glyph in the built atlas.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<int> alpha; // row by row

    int at(int x, int y) const { return alpha[std::size_t(y * width + x)]; }
    // The column of the strongest ink in row `y`.
    int strongest(int y) const {
        int best = 0;
        for (int x = 1; x < width; ++x)
            if (at(x, y) > at(best, y)) best = x;
        return best;
    }
};

Raster raster_of(ImFontAtlas& atlas, const ImFontGlyph& g) {
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    const int x0 = int(g.U0 * float(w) + 0.5f);
    const int x1 = int(g.U1 * float(w) + 0.5f);
    const int y0 = int(g.V0 * float(h) + 0.5f);
    const int y1 = int(g.V1 * float(h) + 0.5f);
    Raster r{x1 - x0, y1 - y0, {}};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            r.alpha.push_back(pixels[y * w + x]);
    return r;
}

// At 8 pt DejaVu's tilde is a little over a pixel tall: rasterised as it stands it is a flat
// dash, and "(~1/1)" reads as "(-1/1)". It must keep a wave's shape: ink on more than one row,
// its upper ink left of its lower.
TEST(Fonts, TheSmallTildeIsAWaveNotADash) {
    ImFontAtlas atlas;
    const auto fonts = fw::gui::bake_fonts(atlas, {{8.0f, 9.0f}, {9.0f}});
    for (const FontId id :
         {FontId::proportional(8.0f), FontId::proportional(9.0f), FontId::monospace(9.0f)}) {
        SCOPED_TRACE(testing::Message() << id.size << " pt, family " << int(id.family));
        ImFont* font = fw::gui::nearest_font(fonts, id);
        const ImFontGlyph* tilde = font->FindGlyph('~');
        ASSERT_NE(tilde, nullptr);
        const Raster r = raster_of(atlas, *tilde);
        std::vector<int> inked_rows; // with some pixel at least half covered
        for (int y = 0; y < r.height; ++y)
            if (r.at(r.strongest(y), y) >= 128) inked_rows.push_back(y);
        ASSERT_GE(inked_rows.size(), 2u) << "more than one row of ink";
        EXPECT_LT(r.strongest(inked_rows.front()), r.strongest(inked_rows.back()))
            << "the upper ink left of the lower: a wave, rising on the left";
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Codepoint == '~')
                EXPECT_FLOAT_EQ(g.AdvanceX, tilde->AdvanceX) << "text widths stay";
    }
}

} // namespace
