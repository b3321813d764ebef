/*
 * Checks the GUI Context, which owns a private ImGui context: its settings for running inside a
 * host, that each editor has its own ImGui context and leaves the current one as found, and that
 * reopening an editor rebuilds its style and clears its memory. It also tests the typed Memory
 * store keyed by Id, how Id keys combine, which fonts are baked and which one a requested size
 * resolves to, and that steady frames allocate nothing. Editors come from make_test_editor and are
 * driven frame by frame through a Harness, whose context() is read back after the frames run.
 */
#include "allocation_counter.h"
#include "framework/gui/context.h"
#include "framework/gui/testing/harness.h"
#include "test_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace fw::gui {
namespace {

TEST(GuiContext, IsSetUpForEmbeddingInAHost) {
    Context ctx(FontConfig{});
    // Makes ctx's ImGui context current, so the ImGui::GetIO call below reads this context's
    // settings and not whatever context was current before.
    Context::Current current(ctx);
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.IniFilename, nullptr); // nothing written into the host's folder
    EXPECT_EQ(io.LogFilename, nullptr);
    // Only the keyboard navigation bit is masked out; other config flags may be set.
    EXPECT_EQ(io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard, 0);
    // The atlas is already built on construction, before any frame has run.
    EXPECT_TRUE(io.Fonts->IsBuilt());
}

TEST(GuiContext, EachInstanceHasItsOwnImGuiContextAndRestoresTheCurrentOne) {
    int frames_a = 0;
    ImGuiContext* seen_a = nullptr;
    ImGuiContext* seen_b = nullptr;
    // Editor a counts its own frames and stores the count under "n" each frame; the same insert
    // overwrites the slot in place.
    auto a = make_test_editor([&](Context& ctx, ParamSetter&) {
        ++frames_a;
        seen_a = ImGui::GetCurrentContext();
        ctx.memory().insert<int>(Id::of("n"), frames_a);
    });
    auto b = make_test_editor([&](Context&, ParamSetter&) { seen_b = ImGui::GetCurrentContext(); });
    Harness ha(*a);
    Harness hb(*b);
    // With no current context going in, the check below proves that run_frame puts back exactly
    // what it found, here nullptr.
    ImGui::SetCurrentContext(nullptr);
    // Running a, b, a interleaved checks that b's frame does not disturb a's context or memory.
    ha.run_frame();
    hb.run_frame();
    ha.run_frame();
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr); // the host's state is left as found
    EXPECT_EQ(seen_a, ha.context().imgui());
    EXPECT_EQ(seen_b, hb.context().imgui());
    EXPECT_NE(seen_a, seen_b);
    // Two frames of a, so the last insert left 2 in the slot.
    EXPECT_EQ(ha.context().memory().get<int>(Id::of("n")), 2);
    // b's update never writes "n", and memory is per context, so a's slot is not visible here.
    EXPECT_FALSE(hb.context().memory().contains<int>(Id::of("n")));
}

TEST(GuiContext, ReopeningStartsWithEmptyMemoryAndRunsTheBuildCallbackAgain) {
    int builds = 0;
    EditorConfig config;
    config.state = std::make_shared<EditorState>(Size{100, 100});
    config.build = [&](Context& ctx) {
        ++builds;
        Style s = ctx.style();
        s.spacing.item_spacing = {3.0f, 5.0f};
        ctx.set_style(s);
    };
    config.update = [](Context& ctx, ParamSetter&) {
        ctx.memory().insert<bool>(Id::of("seen"), true);
    };
    Editor editor(std::move(config));
    {
        Harness first(editor);
        first.run_frame();
        EXPECT_TRUE(first.context().memory().contains<bool>(Id::of("seen")));
    }
    Harness second(editor);
    // Opening the second Harness already runs build again, before any frame: 1 from the first
    // opening plus 1 now.
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(second.context().memory().contains<bool>(Id::of("seen")));
    // The style set in build is read back through ImGui's own style, which needs this context to
    // be current.
    Context::Current current(second.context());
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 3.0f);
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, 5.0f);
}

TEST(GuiMemory, SlotsAreTypedAndOverwrittenInPlace) {
    Memory m;
    const Id key = Id::of("slot");
    // A missing key reads as an empty result, and get_or then gives its fallback.
    EXPECT_FALSE(m.get<int>(key));
    EXPECT_EQ(m.get_or<int>(key, 7), 7);

    m.insert<int>(key, 3);
    EXPECT_EQ(m.get<int>(key), 3);
    EXPECT_FALSE(m.get<float>(key)) << "a slot read as another type holds nothing";

    // The trail slot is created before the counter starts, so its own allocation is not counted.
    m.insert<std::vector<int>>(Id::of("trail"), std::vector<int>(16, 1));
    test_support::AllocationCounter counter;
    // Ten rewrites of slots that already exist; assigning an empty vector through find_mut needs
    // no new heap block.
    for (int i = 0; i < 10; ++i) {
        m.insert<int>(key, i);
        *m.find_mut<std::vector<int>>(Id::of("trail")) = std::vector<int>{};
    }
    EXPECT_EQ(counter.allocations(), 0u) << "rewriting an existing slot must not allocate";

    // A key holds one typed value at a time: inserting a float drops the int.
    m.insert<float>(key, 1.5f); // a new type replaces the slot
    EXPECT_FALSE(m.get<int>(key));
    EXPECT_EQ(m.get<float>(key), 1.5f);
    m.remove(key);
    EXPECT_FALSE(m.contains<float>(key));
}

// Id::of and with are constexpr, so every comparison here is checked at compile time.
TEST(GuiId, DerivedKeysDifferFromTheirPartsAndFromEachOther) {
    constexpr Id knob = Id::of("mix");
    static_assert(knob.with("trail") != knob);
    static_assert(knob.with("trail") != Id::of("mix").with("anim"));
    // The same characters split at a different place give a different key.
    static_assert(Id::of("ab").with("c") != Id::of("a").with("bc"));
    static_assert(Id::of("mix").with("trail") == Id::of("mix").with("trail"));
}

TEST(GuiFonts, EveryConfiguredSizeIsBakedWithTheGlyphsTheEditorDrawsWith) {
    FontConfig config{{9.0f, 12.0f}, {11.0f, 26.0f}};
    Context ctx(config);
    // Two proportional sizes plus two monospace sizes give 4 baked fonts.
    ASSERT_EQ(ctx.fonts().size(), 4u);
    const std::vector<ImWchar> needed = {
        u'A',           0x00D7 /* × */, 0x00B7 /* · */, 0x00B1 /* ± */, 0x2026 /* … */,
        0x2192 /* → */, 0x2500 /* ─ */, 0x2588 /* █ */, 0x2593 /* ▓ */, 0x2591 /* ░ */};
    // Every baked font must have each needed glyph itself; FindGlyphNoFallback returns null when
    // it would have to substitute.
    for (const BakedFont& f : ctx.fonts()) {
        for (ImWchar c : needed)
            EXPECT_NE(f.font->FindGlyphNoFallback(c), nullptr)
                << "U+" << std::hex << c << " missing at " << f.id.size;
    }
    // The monospace face really is monospaced, box drawing included.
    ImFont* mono = ctx.font(FontId::monospace(11.0f));
    // Box drawing and block glyphs must advance as far as letters, or text grids made from them go
    // out of line.
    EXPECT_EQ(mono->FindGlyph(u'W')->AdvanceX, mono->FindGlyph(0x2500)->AdvanceX);
    EXPECT_EQ(mono->FindGlyph(u'i')->AdvanceX, mono->FindGlyph(0x2588)->AdvanceX);
}

TEST(GuiFonts, ASizeIsTheEmOfTheFont) {
    // DejaVu Sans Mono advances 1233/2048 em per character; the line is
    // ascender to descender, 2384/2048 em.
    Context ctx(FontConfig{{12.0f}, {11.0f, 26.0f}});
    for (float size : {11.0f, 26.0f}) {
        ImFont* mono = ctx.font(FontId::monospace(size));
        // At 11 the M advances 11 × 1233 / 2048 ≈ 6.62 px and the line is 11 × 2384 / 2048 ≈ 12.80
        // px; at 26 they are ≈ 15.65 and ≈ 30.27.
        EXPECT_NEAR(mono->FindGlyph(u'M')->AdvanceX, size * 1233.0f / 2048.0f, 0.02f) << size;
        EXPECT_NEAR(mono->FontSize, size * 2384.0f / 2048.0f, 0.02f) << size;
    }
}

TEST(GuiFonts, ASizeThatWasNotBakedDrawsWithTheNearestOfItsFamily) {
    Context ctx(FontConfig{{9.0f, 12.0f, 16.0f}, {11.0f}});
    const auto baked = [&](FontId id) -> ImFont* {
        for (const BakedFont& f : ctx.fonts())
            if (f.id == id) return f.font;
        return nullptr;
    };
    // 12.4 is 0.4 from 12 and 3.6 from 16, so 12 is chosen.
    EXPECT_EQ(ctx.font(FontId::proportional(12.4f)), baked(FontId::proportional(12.0f)));
    // 15 is 1 from 16 and 3 from 12, so 16 wins.
    EXPECT_EQ(ctx.font(FontId::proportional(15.0f)), baked(FontId::proportional(16.0f)));
    // Only 11 is baked for monospace, so 26 falls back to it and never to a closer proportional
    // size: the family is kept.
    EXPECT_EQ(ctx.font(FontId::monospace(26.0f)), baked(FontId::monospace(11.0f)));
    // All faces and sizes share one atlas.
    EXPECT_EQ(ctx.font(FontId::monospace(26.0f))->ContainerAtlas,
              ctx.font(FontId::proportional(9))->ContainerAtlas);
}

TEST(GuiFrame, FramesAfterTheFirstAllocateNothingOfTheirOwn) {
    auto editor = make_test_editor([](Context& ctx, ParamSetter&) {
        in_window([&] {
            ImGui::TextUnformatted("steady");
            ImGui::Button("press");
            ctx.memory().insert<float>(Id::of("eased"), float(ctx.time()));
        });
    });
    Harness h(*editor);
    // The first frames may allocate while windows, fonts and memory slots are set up; they run
    // before the counter starts.
    h.run_frames(5);
    test_support::AllocationCounter counter;
    h.move_mouse(10, 10);
    h.run_frames(20);
    // Pointer motion, widget drawing and rewriting the "eased" slot every frame must not allocate
    // once the frames are steady.
    EXPECT_EQ(counter.allocations(), 0u);
}

} // namespace
} // namespace fw::gui
