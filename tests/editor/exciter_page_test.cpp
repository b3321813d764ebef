/*
 * These tests run the exciter page headless through the fixture's harness. ExciterFixture opens
 * the editor, selects tab 1 through a memory slot, sets the source by its normalized parameter
 * value, and finds texts and click points by their bounds in the middle column. For each source,
 * the tests check the colours of captions, menus and switches, that disabled controls record no
 * setter call, and the normalized values that menu picks write. They also check the trigger lamp's
 * size as it decays, the tempo-based division read-out, the hint's slant, and that text stays
 * inside the column.
 */
#include "editor/exciter_page.h"
#include "editor/memory_slots.h"
#include "editor_fixture.h"

#include "framework/gui/widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <string>

namespace {

using fw::gui::Color32;
namespace ed = quorvin::editor;

constexpr Color32 white = Color32::hex(0xFFFFFF);
// An alpha of 153 out of 255 is 60% opacity.
constexpr Color32 dimmed_white = Color32::hex(0xFFFFFF, 153); // the disabled look
constexpr Color32 caption = Color32::hex(0xA1A1AA);
constexpr Color32 muted = Color32::hex(0x71717A);

struct ExciterFixture : EditorFixture {
    std::unique_ptr<fw::gui::Harness> h = open();
    ExciterFixture() {
        h->run_frame();
        // One frame runs before the slot is set, and two more after it, so the exciter page is
        // drawn before any test reads texts.
        ed::slots::selected_tab.set(h->context().memory(), 1);
        h->run_frames(2);
    }
    void source(int s) {
        // Sources 0 to 3 map to the normalized values 0, 1/3, 2/3 and 1.
        params->exciter.exc_source.set_normalized(s / 3.0);
        h->run_frame();
    }
    // A text of the tabs column (between the dividers).
    std::optional<fw::gui::TextRun> text(std::string_view t) const {
        for (const auto& run : h->texts())
            if (run.text == t && run.bounds.min.x > 200.0f && run.bounds.max.x < 570.0f) return run;
        return std::nullopt;
    }
    void click(std::string_view t) {
        const auto run = text(t).value();
        h->click(run.bounds.center().x, run.bounds.center().y);
        h->run_frames(2); // the list shows a frame after it opens
    }
    fw::gui::RecordingSetter& setter() { return h->setter(); }
};

TEST(ExciterPage, EachSourceShowsItsMenuSwitchAndControls) {
    struct Case {
        int source;
        const char* caption;
        std::vector<const char*> menu; // by the parameter's index
        const fw::EnumParam* param;
        bool mode_enabled;
        bool pitch_enabled;
        std::vector<const char*> bottom;
    };
    const Case cases[] = {
        {0, "Type", {"---"}, nullptr, false, false, {}},
        {1, "Filter", {"LP", "BP", "HP"}, nullptr, true, true, {"Pitch", "Reso", "Decay"}},
        {2, "Color", {"Wht", "Pnk", "Brn"}, nullptr, true, false, {"Decay", "Retrig"}},
        {3, "Wave", {"Sin", "Tri", "Saw", "Sqr"}, nullptr, true, true, {"Pitch", "Decay"}},
    };
    const char* sources[] = {"Off", "Impulse", "Noise", "Osc"};
    for (const Case& c : cases) {
        ExciterFixture f;
        f.source(c.source);
        SCOPED_TRACE(sources[c.source]);
        EXPECT_EQ(f.text(sources[c.source]).value().color, white) << "the Source menu";
        EXPECT_EQ(f.text(c.caption).value().color, caption);
        EXPECT_EQ(f.text("Mode").value().color, caption) << "only the menu is disabled";
        const auto& e = f.params->exciter;
        const fw::EnumParam* params[] = {nullptr, &e.exc_impulse_filter, &e.exc_noise_color,
                                         &e.exc_osc_wave};
        // Source Off has no menu parameter, so index 0 selects "---".
        const int index = params[c.source] ? params[c.source]->index() : 0;
        EXPECT_EQ(f.text(c.menu[std::size_t(index)]).value().color,
                  c.source == 0 ? dimmed_white : white);
        EXPECT_EQ(f.text("Trig").value().color, c.mode_enabled ? white : dimmed_white);
        const Color32 pitch_text = f.text("Off").value().color; // the switch, which is off
        if (c.source != 0) {
            EXPECT_EQ(pitch_text,
                      c.pitch_enabled ? Color32::hex(0x8CA08C) : Color32::hex(0x8CA08C, 153));
        }
        for (const char* label : c.bottom)
            EXPECT_TRUE(f.text(label)) << label;
        const auto hint = f.text("Select a source to configure");
        EXPECT_EQ(hint.has_value(), c.source == 0);
        if (hint) {
            EXPECT_EQ(hint->color, muted);
            EXPECT_EQ(hint->font, fw::gui::FontId::proportional(10.0f));
        }
        EXPECT_EQ(f.text("Reso").has_value(), c.source == 1);
    }
}

TEST(ExciterPage, DisabledControlsTakeNoClicks) {
    ExciterFixture f;
    f.source(0);
    f.click("Trig");
    f.click("---");
    // The Pitch switch: the last "Off" (the Source menu shows one too).
    fw::gui::TextRun pitch;
    // The loop keeps the last matching run, which is the Pitch switch rather than the Source menu.
    for (const auto& run : f.h->texts())
        if (run.text == "Off") pitch = run;
    f.h->click(pitch.bounds.center().x, pitch.bounds.center().y);
    f.h->run_frames(2);
    EXPECT_FALSE(f.text("Gate")) << "no list opened";
    EXPECT_TRUE(f.setter().calls.empty());
}

TEST(ExciterPage, MenusSetTheClickedIndex) {
    ExciterFixture f;
    f.source(1);
    f.click("Impulse");
    ASSERT_TRUE(f.text("Osc")) << "the list is open";
    f.click("Osc");
    ASSERT_EQ(f.setter().calls.size(), 1u);
    EXPECT_EQ(f.setter().calls[0].param, &f.params->exciter.exc_source);
    // Osc is the fourth of four sources, so its normalized value is 3/3 = 1.0.
    EXPECT_EQ(f.setter().calls[0].normalized, 1.0);
    EXPECT_TRUE(f.text("Wave")) << "the new source's menu shows at once";

    f.click("Trig");
    f.click("Gate");
    ASSERT_EQ(f.setter().calls.size(), 2u);
    // Gate is index 1 and writes 0.5, which fits a menu of three entries, 1/2.
    EXPECT_EQ(f.setter().calls[1].normalized, 0.5);
    EXPECT_EQ(f.params->exciter.exc_trigger_mode.index(), 1);

    // The wave menu is opened by clicking whichever label it currently shows.
    f.click(std::array{"Sin", "Tri", "Saw",
                       "Sqr"}[std::size_t(f.params->exciter.exc_osc_wave.index())]);
    f.click("Sqr");
    EXPECT_EQ(f.params->exciter.exc_osc_wave.index(), 3);
}

TEST(ExciterPage, PitchSwitchFollowsTheSourceAndToggles) {
    ExciterFixture f;
    f.params->exciter.exc_pitch_track.set_normalized(1.0);
    f.source(2); // Noise: disabled and grey, still reading "On"
    EXPECT_EQ(f.text("On").value().color, Color32::hex(0x8CA08C, 153));
    // While the switch is disabled, no cyan fill is drawn, even though the switch still reads
    // "On".
    EXPECT_FALSE(f.h->bounds_of(Color32::hex(0x22D3EE, 150)));

    f.source(1);
    EXPECT_EQ(f.text("On").value().color, white);
    EXPECT_TRUE(f.h->bounds_of(Color32::hex(0x22D3EE, 150))) << "the cyan fill";
    f.click("On");
    ASSERT_EQ(f.setter().calls.size(), 1u);
    EXPECT_EQ(f.setter().calls[0].normalized, 0.0);
    EXPECT_EQ(f.text("Off").value().color, Color32::hex(0x8CA08C));
    EXPECT_TRUE(f.h->bounds_of(Color32::hex(0x3C463C, 100)));
}

TEST(ExciterPage, TheLampFlashesOnlyWhileASourceIsOn) {
    ExciterFixture f;
    f.viz->set_trigger();
    f.source(0);
    EXPECT_FALSE(f.h->bounds_of(Color32::hex(0x96FFB4, 100))) << "dark while Off";

    f.source(3);
    // At full level the fill is white, radius 6, and the glow lies on the outline at radius 8.
    const auto fill = f.h->bounds_of(Color32::rgba(255, 255, 255, 255));
    const auto glow = f.h->bounds_of(Color32::hex(0x96FFB4, 100));
    ASSERT_TRUE(glow);
    // The expected glow width is 2 × (8 + 1) + 2 = 20 px, within 1 px.
    EXPECT_NEAR(glow->width(), 2.0f * (8.0f + 1.0f) + 2.0f, 1.0f);
    ASSERT_TRUE(fill);

    // Half way: a pale green fill of radius 3 and the glow widened to radius 10.
    f.viz->decay_trigger(0.5f);
    f.h->run_frame();
    // For source 3, a decay of 0.5 gives a lamp level of 0.5. Alpha 127 is about half of 255, and
    // a width of 6 is the diameter of a radius-3 fill.
    EXPECT_EQ(ed::input_lamp_level(3, 0.5f), 0.5f);
    const auto half = f.h->bounds_of(Color32::rgba(202, 255, 217, 127));
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->width(), 6.0f, 1.5f);
    const auto wide = f.h->bounds_of(Color32::hex(0x96FFB4, 50));
    ASSERT_TRUE(wide);
    // The widened glow is expected at 2 × (10 + 1) + 2 = 24 px.
    EXPECT_NEAR(wide->width(), 2.0f * (10.0f + 1.0f) + 2.0f, 1.0f);
}

TEST(ExciterPage, DecayReadOutNamesADivisionOnlyWithATempo) {
    ExciterFixture f;
    f.params->exciter.exc_noise_dur.set_plain(500.0);
    f.source(2);
    EXPECT_TRUE(f.text("500 ms")) << "the read-out without a tempo";
    f.viz->set_tempo(120.0f);
    f.h->run_frame();
    // At 120 BPM a quarter note lasts 60000 / 120 = 500 ms, so the 500 ms decay reads as about
    // 1/4.
    EXPECT_TRUE(f.text("(~1/4)")) << "under the time, wrapped in the cell";
}

TEST(ExciterPage, TheHintIsSlanted) {
    ExciterFixture f;
    f.source(0);
    const auto hint = f.text("Select a source to configure").value();
    // The column's right edge is 16 + 170 + 16 + 360 = 562.
    EXPECT_LE(hint.bounds.max.x, 16.0f + 170.0f + 16.0f + 360.0f) << "inside the column";
    // Every glyph quad of the hint leans right: its top corners stand right of its bottom ones
    // by a fifth of its height.
    int quads = 0;
    const fw::gui::Color32 hint_colour = muted;
    const ImDrawData& data = f.h->draw_data();
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        // The loop steps one vertex at a time until a quad matches, and then the added 3 skips
        // past that quad's four vertices.
        for (int i = 0; i + 3 < list.VtxBuffer.Size; i += 1) {
            const ImDrawVert* v = &list.VtxBuffer[i];
            // The colour must match, and u must differ between v0 and v1, which marks a textured
            // glyph quad rather than a flat fill.
            if (v[0].col != hint_colour.packed() || v[0].uv.x == v[1].uv.x) continue;
            // v0 and v1 form the top edge and v2 and v3 the bottom edge, so each pair must share
            // its y.
            if (v[0].pos.y != v[1].pos.y || v[2].pos.y != v[3].pos.y) continue;
            if (v[0].pos.y < hint.bounds.min.y - 4.0f || v[3].pos.y > hint.bounds.max.y + 4.0f)
                continue; // another text of that colour
            const float lean = v[0].pos.x - v[3].pos.x;
            // The lean is the x of v0 minus the x of v3, and it must be a fifth of the height. For
            // example, a 10 px tall glyph leans 2 px.
            EXPECT_NEAR(lean, 0.2f * (v[3].pos.y - v[0].pos.y), 0.01f);
            ++quads;
            i += 3;
        }
    }
    EXPECT_GE(quads, 20);
}

TEST(ExciterPage, EveryTextStaysInsideTheColumn) {
    for (int s = 0; s < 4; ++s) {
        ExciterFixture f;
        // Tempo 20 and maximum decay times give the longest read-outs the page can show.
        f.viz->set_tempo(20.0f);
        f.params->exciter.exc_impulse_decay.set_normalized(1.0);
        f.params->exciter.exc_noise_dur.set_normalized(1.0);
        f.params->exciter.exc_osc_decay.set_normalized(1.0);
        f.source(s);
        for (const auto& run : f.h->texts()) {
            // Only runs starting from x = 194 (16 + 170 + 8) up to 570, with their top at 552 or
            // above, are checked, and each must end by x = 562.
            if (run.bounds.min.x < 16.0f + 170.0f + 8.0f || run.bounds.min.x > 570.0f ||
                run.bounds.min.y > 552.0f)
                continue;
            EXPECT_LE(run.bounds.max.x, 16.0f + 170.0f + 16.0f + 360.0f) << s << ": " << run.text;
        }
    }
}

} // namespace

namespace {

TEST(ExciterPage, AClickOnAnOpenMenuClosesItAndAClickOutsideToo) {
    ExciterFixture f;
    f.source(1);
    f.click("Trig");
    ASSERT_TRUE(f.text("Retrig")) << "open";
    f.click("Trig");
    EXPECT_FALSE(f.text("Retrig")) << "the button closes its own list";
    f.click("Trig");
    ASSERT_TRUE(f.text("Retrig"));
    // The point (300, 500) is an empty place on the page. Clicking there must close the list, and
    // none of these clicks may record a setter call.
    f.h->click(300.0f, 500.0f); // an empty place of the page
    f.h->run_frames(2);
    EXPECT_FALSE(f.text("Retrig"));
    EXPECT_TRUE(f.setter().calls.empty());
}

} // namespace
