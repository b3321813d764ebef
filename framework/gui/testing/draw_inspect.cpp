/*
 * Test helpers that read back what a frame painted straight from ImGui's draw lists, with no GL.
 * read_texts maps each visible glyph's top-left atlas UV to its glyph and font. It then walks
 * every draw command's indices, picks out quads whose first UV matches a glyph, and joins
 * neighbouring glyphs into runs, turning horizontal gaps into spaces. color_bounds scans vertices
 * for an exact packed colour.
 */
#include "framework/gui/testing/draw_inspect.h"

#include "json/utf8.h"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

namespace fw::gui {

namespace {

// The matched glyph, the ImFont used to compare runs, and the FontId reported in them.
struct GlyphRef {
    const ImFontGlyph* glyph;
    const ImFont* font;
    FontId id;
};

// Bit-casts both floats, so keys match only when the UVs are bit-identical.
uint64_t uv_key(ImVec2 uv) {
    return uint64_t(std::bit_cast<uint32_t>(uv.x)) << 32 | std::bit_cast<uint32_t>(uv.y);
}

} // namespace

std::vector<TextRun> read_texts(const ImDrawData& draw_data, std::span<const BakedFont> fonts) {
    std::unordered_map<uint64_t, GlyphRef> glyphs;
    for (const BakedFont& f : fonts)
        for (const ImFontGlyph& g : f.font->Glyphs)
            if (g.Visible) glyphs.emplace(uv_key(ImVec2(g.U0, g.V0)), GlyphRef{&g, f.font, f.id});

    std::vector<TextRun> runs;
    // Run state lives outside the loops, so a run can go on across draw commands and lists.
    float run_end_x = 0.0f;
    float run_baseline = 0.0f;
    const ImFont* run_font = nullptr;

    for (int l = 0; l < draw_data.CmdListsCount; ++l) {
        const ImDrawList& list = *draw_data.CmdLists[l];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // Callback commands carry no geometry to read.
            if (cmd.UserCallback) continue;
            const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
            // Advances by three indices past any triangle that is not a known glyph quad, by six
            // past a glyph.
            for (unsigned i = 0; i + 3 <= cmd.ElemCount;) {
                // Matches two triangles (0,1,2) and (0,2,3) over four consecutive vertices.
                const bool quad = i + 6 <= cmd.ElemCount && idx[i + 1] == idx[i] + 1 &&
                                  idx[i + 2] == idx[i] + 2 && idx[i + 3] == idx[i] &&
                                  idx[i + 4] == idx[i] + 2 && idx[i + 5] == idx[i] + 3;
                const auto it = quad ? glyphs.find(uv_key(vtx[idx[i]].uv)) : glyphs.end();
                if (it == glyphs.end()) {
                    i += 3;
                    continue;
                }
                const ImDrawVert& tl = vtx[idx[i]];
                // Vertex +2 is the corner opposite the top-left one.
                const ImDrawVert& br = vtx[idx[i] + 2];
                const GlyphRef& ref = it->second;
                // Subtracting the glyph's X0 and Y0 offsets recovers the pen position and line
                // origin shared by glyphs on one line.
                const float pen_x = tl.pos.x - ref.glyph->X0;
                const float baseline = tl.pos.y - ref.glyph->Y0;
                const Color32 color = Color32::from_packed(tl.col);
                const float space = ref.font->FindGlyph(' ')->AdvanceX;
                const float gap = pen_x - run_end_x;
                const bool continues =
                    !runs.empty() && run_font == ref.font && runs.back().color == color &&
                    std::fabs(baseline - run_baseline) < 0.5f && gap > -0.5f && gap < space * 6.5f;
                if (!continues) {
                    runs.push_back(
                        {{}, ref.id, color, {{tl.pos.x, tl.pos.y}, {br.pos.x, br.pos.y}}});
                    run_font = ref.font;
                    run_baseline = baseline;
                } else {
                    // Gaps under half a space, negative ones included, add no space.
                    for (int s = int(std::lround(gap / space)); s > 0; --s)
                        runs.back().text += ' ';
                }
                TextRun& run = runs.back();
                json::append_utf8(run.text, ref.glyph->Codepoint);
                // The first glyph seeds the bounds through push_back; each later glyph only widens
                // them.
                run.bounds.min.x = std::min(run.bounds.min.x, tl.pos.x);
                run.bounds.min.y = std::min(run.bounds.min.y, tl.pos.y);
                run.bounds.max.x = std::max(run.bounds.max.x, br.pos.x);
                run.bounds.max.y = std::max(run.bounds.max.y, br.pos.y);
                // Where the next glyph's pen would sit with no gap, used to measure the next gap.
                run_end_x = pen_x + ref.glyph->AdvanceX;
                i += 6;
            }
        }
    }
    return runs;
}

std::optional<Rect> color_bounds(const ImDrawData& draw_data, Color32 color) {
    // A rectangle large enough to admit any vertex.
    constexpr float far = 1e30f;
    return color_bounds(draw_data, color, Rect{{-far, -far}, {far, far}});
}

std::optional<Rect> color_bounds(const ImDrawData& draw_data, Color32 color, Rect within) {
    std::optional<Rect> box;
    const uint32_t packed = color.packed();
    for (int l = 0; l < draw_data.CmdListsCount; ++l) {
        for (const ImDrawVert& v : draw_data.CmdLists[l]->VtxBuffer) {
            // Rect::contains is half-open, so vertices on the max edges of `within` are left out.
            if (v.col != packed || !within.contains({v.pos.x, v.pos.y})) continue;
            // The first match seeds a zero-size box; with no match the result stays empty.
            if (!box) {
                box = Rect{{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}};
                continue;
            }
            box->min = {std::min(box->min.x, v.pos.x), std::min(box->min.y, v.pos.y)};
            box->max = {std::max(box->max.x, v.pos.x), std::max(box->max.y, v.pos.y)};
        }
    }
    return box;
}

} // namespace fw::gui
