/*
 * Tests the editor's modulation page in two layers. Free helpers that compute LFO amounts, preview
 * shapes, glyph rows and the status line are checked against fixed strings and colours. A fixture
 * then runs the whole editor through a harness with tab 2 selected. Tests write parameters and set
 * LFO phase and tempo on the visualiser, then read back the drawn text runs and coloured bounds.
 * Text queries keep only runs lying between x 200 and 570, so matches come from the page column.
 * Clicks land on a run's centre before the result is read.
 */
#include "editor/memory_slots.h"
#include "editor/modulation_page.h"
#include "editor/network_view.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fw::gui::Color32;
namespace ed = quorvin::editor;

constexpr Color32 lfo = Color32::hex(0xFACC15);

// Runs one frame, sets tab 2 through its memory slot, then runs two more frames so the first texts
// a test reads are the modulation page's.
struct ModulationFixture : EditorFixture {
    std::unique_ptr<fw::gui::Harness> h = open();
    ModulationFixture() {
        h->run_frame();
        ed::slots::selected_tab.set(h->context().memory(), 2);
        h->run_frames(2);
    }
    // Keeps runs whose text equals t exactly and whose box lies strictly between x 200 and 570;
    // equal text drawn elsewhere is ignored.
    std::vector<fw::gui::TextRun> column(std::string_view t) const {
        std::vector<fw::gui::TextRun> found;
        for (const auto& run : h->texts())
            if (run.text == t && run.bounds.min.x > 200.0f && run.bounds.max.x < 570.0f)
                found.push_back(run);
        return found;
    }
    // First match in drawing order, or nullopt; tests use the optional's truth as a presence
    // check.
    std::optional<fw::gui::TextRun> text(std::string_view t) const {
        const auto found = column(t);
        if (found.empty()) return std::nullopt;
        return found.front();
    }
    void click(std::string_view t) {
        // .value() throws when the text is not drawn, so a missing target fails the test here.
        const auto run = text(t).value();
        h->click(run.bounds.center().x, run.bounds.center().y);
        // Two frames so a list opened by the click, or a value it changed, is drawn before the
        // next query.
        h->run_frames(2);
    }
    // Writes a normalized value and runs one frame so the page redraws with it before any query.
    void set(fw::Param& p, double normalized) {
        p.set_normalized(normalized);
        h->run_frame();
    }
};

TEST(ModulationPageText, AmountShapesAndTargets) {
    // Arguments are shape, depth and phase: shape 3 gives full depth at phase 0.7 and zero at 0.3.
    // Shape 1 at depth 0.5 and phase 0.25 gives 0.25, shape 2 returns the phase itself, and shape
    // 0 peaks at phase 0.25.
    EXPECT_FLOAT_EQ(ed::lfo_amount(3, 1.0f, 0.7f), 1.0f);
    EXPECT_FLOAT_EQ(ed::lfo_amount(3, 1.0f, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ(ed::lfo_amount(1, 0.5f, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(ed::lfo_amount(2, 1.0f, 0.4f), 0.4f);
    EXPECT_FLOAT_EQ(ed::lfo_amount(0, 1.0f, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(ed::lfo_amount(9, 1.0f, 0.25f), 1.0f) << "an unknown shape counts as sine";
    // Sample-and-hold at full depth never reaches the top row.
    for (float phase = 0.0f; phase < 1.0f; phase += 0.001f)
        EXPECT_LE(ed::lfo_amount(4, 1.0f, phase), 0.75f);
    // Target indices map to their labels: index 2 is FEEDBACK and index 7 is DELAY.
    EXPECT_EQ(ed::lfo_target_label(2), "FEEDBACK");
    EXPECT_EQ(ed::lfo_target_label(7), "DELAY");
    // preview_shape returns a signed level: shape 1 is +1 at a quarter and -1 at three quarters,
    // and shape 3 is -1 at the midpoint.
    EXPECT_FLOAT_EQ(ed::preview_shape(1, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(ed::preview_shape(1, 0.75f), -1.0f);
    EXPECT_FLOAT_EQ(ed::preview_shape(3, 0.5f), -1.0f);
}

TEST(ModulationPageText, GlyphRowsAndStatus) {
    const bool none[8] = {};
    ed::TextLine t;
    // Arguments are row, node count, mute flags and amount; each node's glyph sits between spaces,
    // joined to the next by a line glyph on row 2.
    ed::glyph_row_text(t, 2, 2, none, 0.75f);
    EXPECT_EQ(t.view(), " \u2593 \u2500 \u2593 ");
    t.clear();
    ed::glyph_row_text(t, 3, 2, none, 0.75f);
    EXPECT_EQ(t.view(), " \u00B7   \u00B7 ") << "row 3 needs a full amount";

    const bool third_muted[8] = {false, false, true};
    t.clear();
    // With eight nodes and the third muted, only that node's cell on row 2 turns into a cross.
    ed::glyph_row_text(t, 2, 8, third_muted, 1.0f);
    EXPECT_EQ(t.view(), " \u2593 \u2500 \u2593 \u2500 \u00D7 \u2500 \u2593 \u2500 \u2593 \u2500 "
                        "\u2593 \u2500 \u2593 \u2500 \u2593 ");
    t.clear();
    ed::glyph_row_text(t, 1, 3, third_muted, 1.0f);
    EXPECT_EQ(t.view(), " \u2592   \u2592     ") << "muted: a space off row 2";

    struct Status {
        float amount, depth;
        const char* text;
        Color32 color;
    };
    // Zero amount reads OFF. Percentages are rounded and right-aligned to three places. Each
    // case's returned colour matches one of the network meter's row colours, rising with the
    // amount.
    const Status cases[] = {
        {0.0f, 0.0f, "MOD: OFF", Color32::hex(0x1E321E)},
        {1.0f, 1.0f, "MOD: 100% / 100%", Color32::hex(0xB4FF8C)},
        {0.05f, 0.5f, "MOD:   5% / 50%", Color32::hex(0x325A32)},
        {0.125f, 0.125f, "MOD:  13% / 13%", Color32::hex(0x50A050)}, // halves away from zero
        {0.5f, 0.5f, "MOD:  50% / 50%", Color32::hex(0x78DC64)},
    };
    for (const Status& c : cases) {
        t.clear();
        // mod_status_text fills t and returns the colour, so each case checks both.
        EXPECT_EQ(ed::mod_status_text(t, c.amount, c.depth), c.color) << c.text;
        EXPECT_EQ(t.view(), c.text);
    }
}

TEST(ModulationPage, DepthZeroIsAFlatLineAndMeterOff) {
    ModulationFixture f;
    // 0.25 is the sine's peak, so a nonzero readout would appear here if depth were ignored.
    f.viz->set_lfo_phase(0.25f);
    f.h->run_frame();
    EXPECT_TRUE(f.text("MOD: OFF"));
    EXPECT_EQ(f.text("MOD: OFF")->color, Color32::hex(0x1E321E));
    EXPECT_TRUE(f.text("+0.00"));
    // Curves are found by colour alone: alpha 50 is the reference curve, alpha 80 the depth-scaled
    // one, and alpha 12 its halo.
    EXPECT_TRUE(f.h->bounds_of(Color32::hex(0xFACC15, 50))) << "the reference curve";
    const auto flat = f.h->bounds_of(Color32::hex(0xFACC15, 80));
    ASSERT_TRUE(flat);
    EXPECT_LT(flat->height(), 4.5f) << "the depth curve lies on the centre line";
    EXPECT_FALSE(f.h->bounds_of(Color32::hex(0xFACC15, 12))) << "no halo";
    EXPECT_TRUE(f.text("\u00AB LFO \u2192 DELAY \u00BB"));
}

TEST(ModulationPage, FullSquareAtPhase07LightsEveryRow) {
    ModulationFixture f;
    f.set(f.params->modulation.mod_depth, 1.0);
    f.set(f.params->modulation.mod_shape, 0.75); // Square
    // Normalized 2/3 on the target selects the FEEDBACK entry checked below.
    f.set(f.params->modulation.mod_target, 2.0 / 3.0);
    // lfo_amount(3, 1, 0.7) is 1, so every glyph row lights; preview_shape is -1 in the square's
    // second half, hence -1.00.
    f.viz->set_lfo_phase(0.7f);
    f.h->run_frame();
    EXPECT_EQ(f.text("MOD: 100% / 100%").value().color, Color32::hex(0xB4FF8C));
    EXPECT_TRUE(f.text("\u2588   \u2588   \u2588   \u2588"));
    EXPECT_TRUE(f.text("\u00AB LFO \u2192 FEEDBACK \u00BB"));
    EXPECT_TRUE(f.text("-1.00"));
}

TEST(ModulationPage, MutedNodesAreMarkedInRed) {
    ModulationFixture f;
    // Normalized 1.0 on the count gives eight nodes, so node 3 (index 2) is among the active ones.
    f.params->node_count.set_normalized(1.0);
    f.params->nodes[2].mute.set_normalized(1.0);
    f.set(f.params->modulation.mod_depth, 1.0);
    f.set(f.params->modulation.mod_shape, 0.75);
    f.viz->set_lfo_phase(0.7f);
    f.h->run_frame();
    // Counts red crosses across all runs, not only the column.
    int red = 0;
    for (const auto& run : f.h->texts())
        if (run.text == "\u00D7" && run.color == Color32::hex(0xC85050)) ++red;
    EXPECT_EQ(red, 2) << "row 2 and the number row";
    // The muted node's number is drawn on its own, splitting the number row into "1   2" and "4 …
    // 8".
    EXPECT_TRUE(f.text("1   2"));
    EXPECT_TRUE(f.text("4   5   6   7   8"));
}

// The playhead's value: an explicit sign, two decimals, and a product that rounds to zero
// (sin 2π × 0.5 lies just below it in floats) reads +0.00.
TEST(ModulationPage, ThePlayheadValueNeverReadsMinusZero) {
    ModulationFixture f;
    f.set(f.params->modulation.mod_depth, 1.0);
    f.set(f.params->modulation.mod_shape, 0.0); // Sine
    // At phase 0.999 the sine is about -0.0063, which rounds to -0.01.
    const std::pair<float, const char*> cases[] = {
        {0.25f, "+1.00"}, {0.5f, "+0.00"}, {0.75f, "-1.00"}, {0.999f, "-0.01"}, {1.0f, "+0.00"}};
    for (const auto& [phase, text] : cases) {
        f.viz->set_lfo_phase(phase);
        f.h->run_frame();
        EXPECT_TRUE(f.text(text)) << phase;
        EXPECT_FALSE(f.text("-0.00")) << phase;
    }
}

// A synced division that the menu does not offer shows its own name, never another division.
TEST(ModulationPage, AnUnofferedSyncedDivisionShowsItsOwnName) {
    ModulationFixture f;
    f.set(f.params->modulation.mod_sync, 1.0);
    // 6/13 normalized selects the 1/4T division, which the menu does not list.
    f.set(f.params->modulation.mod_division, 6.0 / 13.0); // 1/4T
    EXPECT_TRUE(f.text("1/4T"));
    EXPECT_FALSE(f.text("1/4"));
    EXPECT_FALSE(f.text("3.0Hz")) << "no tempo, no rate";
    // At 120 BPM a 1/4T lasts a third of a second, hence 3.0Hz, drawn in grey.
    f.viz->set_tempo(120.0f);
    f.h->run_frame();
    EXPECT_EQ(f.text("3.0Hz").value().color, Color32::hex(0x71717A));

    f.click("1/4T");
    // The closed menu shows 1/4T, so a single 1/4 in the column proves the list opened.
    ASSERT_EQ(f.column("1/4").size(), 1u) << "the list is open";
    // #3C503C at alpha 180 marks the current entry; none matches 1/4T.
    EXPECT_FALSE(f.h->bounds_of(Color32::hex(0x3C503C, 180))) << "no entry is marked";
    f.click("1/8.");
    // After choosing 1/8. (0.375 s at 120 BPM) the rate reads 2.7Hz.
    EXPECT_EQ(f.params->modulation.mod_division.index(), 7);
    EXPECT_TRUE(f.text("1/8."));
    EXPECT_TRUE(f.text("2.7Hz"));
}

TEST(ModulationPage, ControlsWriteTheirParameters) {
    ModulationFixture f;
    EXPECT_TRUE(f.text("1.0 Hz")) << "the rate knob while not synced";
    // The Sync box sits under its label.
    const auto sync = f.text("Sync").value();
    // Clicks 14 px below the label's bottom edge, where the box is drawn.
    f.h->click(sync.bounds.center().x, sync.bounds.max.y + 14.0f);
    f.h->run_frames(2);
    EXPECT_TRUE(f.params->modulation.mod_sync.value());
    EXPECT_TRUE(f.text("1/4")) << "the division menu replaces the knob";

    // Each pair opens a list and picks from it: S&H sets shape index 4 and FB sets target index 2.
    f.click("Sin");
    f.click("S&H");
    EXPECT_EQ(f.params->modulation.mod_shape.index(), 4);
    f.click("Delay");
    f.click("FB");
    EXPECT_EQ(f.params->modulation.mod_target.index(), 2);
}

TEST(ModulationPage, EveryTextStaysInsideTheColumn) {
    ModulationFixture f;
    // Widest case: eight nodes, full depth, synced at 1/16T with a 300 BPM tempo.
    f.params->node_count.set_normalized(1.0);
    f.set(f.params->modulation.mod_depth, 1.0);
    f.set(f.params->modulation.mod_sync, 1.0);
    f.set(f.params->modulation.mod_division, 12.0 / 13.0); // 1/16T
    f.viz->set_tempo(300.0f);
    f.h->run_frame();
    // Runs left of the column, right of x 570 or starting below y 552 belong elsewhere; all others
    // must end inside the column's right and bottom limits.
    for (const auto& run : f.h->texts()) {
        if (run.bounds.min.x < 16.0f + 170.0f + 8.0f || run.bounds.min.x > 570.0f ||
            run.bounds.min.y > 552.0f)
            continue;
        EXPECT_LE(run.bounds.max.x, 16.0f + 170.0f + 16.0f + 360.0f) << run.text;
        EXPECT_LE(run.bounds.max.y, 580.0f - 28.0f) << run.text;
    }
    EXPECT_TRUE(f.text("1/16T"));
}

} // namespace
