#pragma once

#include "framework/gui/style.h"

#include <imgui.h>

#include <span>
#include <vector>

namespace fw::gui {

/// Which sizes of each family a GUI context bakes into its font atlas. Text is
/// drawn from the nearest baked size, so list every size the editor uses.
struct FontConfig {
    std::vector<float> proportional_sizes{12.0f};
    std::vector<float> monospace_sizes{12.0f};
};

/// The TrueType data built into the library (DejaVu Sans and DejaVu Sans Mono).
std::span<const unsigned char> embedded_font_data(FontFamily family);

/// Characters every baked font carries: Latin-1, general punctuation, arrows,
/// a few operators, box drawing, block elements and geometric shapes (the
/// network view draws with the last three).
const ImWchar* font_glyph_ranges();

struct BakedFont {
    FontId id;
    ImFont* font = nullptr;
};

/// Adds one font per configured size to `atlas` and builds it. The atlas only
/// borrows the embedded data. Returns the fonts sorted by family, then size.
std::vector<BakedFont> bake_fonts(ImFontAtlas& atlas, const FontConfig& config);

/// The baked font of `id`'s family whose size is nearest to `id.size`.
ImFont* nearest_font(std::span<const BakedFont> fonts, FontId id);

} // namespace fw::gui
