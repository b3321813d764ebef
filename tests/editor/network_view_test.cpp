/*
 * Tests the editor's network view, drawn right of x 570. Text helpers turn a NetworkReading into
 * fixed-width rows: node cells, return path, labels and five meter rows. These rows are checked
 * character by character, including exact threshold edges. A fixture then runs the whole editor
 * and reads text runs by colour. It checks mute marks, the freeze banner, halos, and the info
 * panel's four views cycled by clicking its title. It also checks layout limits, plus a count of
 * heap allocations over thirty frames at rest.
 */
#include "allocation_counter.h"
#include "editor/memory_slots.h"
#include "editor/network_view.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace {

using fw::gui::Color32;
using quorvin::editor::NetworkReading;
using quorvin::editor::TextLine;
namespace ed = quorvin::editor;

// Formats into a TextLine and copies it out as a std::string so gtest can compare and print it.
std::string node_row(const NetworkReading& r) {
    TextLine t;
    ed::node_row_text(t, r);
    return std::string(t.view());
}
std::string meter_row(const NetworkReading& r, int row) {
    TextLine t;
    ed::meter_row_text(t, r, row);
    return std::string(t.view());
}
// Only the node count is set; the other fields keep defaults, which give the all-dot rows checked
// at rest.
NetworkReading reading(int n) {
    NetworkReading r;
    r.n = n;
    return r;
}

TEST(NetworkViewText, TwoAndEightNodesAtRest) {
    const NetworkReading two = reading(2);
    // Two spaces and an arrow, then three columns per node, then the closing arrow: 3·n + 8
    // characters, 32 for eight nodes.
    EXPECT_EQ(node_row(two), "  >   1  2  >\\");
    TextLine t;
    ed::return_path_text(t, 2);
    // The return path holds 3·n + 4 '=' signs: 10 for two nodes, 28 for eight.
    EXPECT_EQ(t.view(), "  \\==========/");
    t.clear();
    ed::meter_labels_text(t, 2);
    EXPECT_EQ(t.view(), "  EXC 1  2  OUT");
    for (int row = 0; row < ed::meter_rows; ++row)
        EXPECT_EQ(meter_row(two, row), "   .  .  .   . ") << row;

    const NetworkReading eight = reading(8);
    EXPECT_EQ(node_row(eight), "  >   1  2  3  4  5  6  7  8  >\\");
    EXPECT_EQ(node_row(eight).size(), 3u * 8 + 8);
    t.clear();
    ed::return_path_text(t, 8);
    EXPECT_EQ(t.view(), "  \\" + std::string(28, '=') + "/");
    t.clear();
    ed::meter_labels_text(t, 8);
    EXPECT_EQ(t.view(), "  EXC 1  2  3  4  5  6  7  8  OUT");
    EXPECT_EQ(meter_row(eight, 4), "   .  .  .  .  .  .  .  .  .   . ");
}

TEST(NetworkViewText, ComparisonsAreStrict) {
    // A level whose triple is exactly 0.7 is not above it.
    float level = 0.7f / 3.0f;
    while (level * 3.0f < 0.7f)
        level = std::nextafter(level, 1.0f);
    while (level * 3.0f > 0.7f)
        level = std::nextafter(level, 0.0f);
    ASSERT_EQ(level * 3.0f, 0.7f);
    NetworkReading r = reading(3);
    r.levels = {level, std::nextafter(level, 1.0f), 0.06f};
    // Tripled levels are compared strictly against 0.7. Exactly 0.7 gives parentheses and one
    // float more gives brackets. 0.06 triples to 0.18 and gets neither.
    EXPECT_EQ(node_row(r), "  >  (1)[2] 3  >\\");

    // An exciter level of 0.4 scales to exactly 1.0: the top row stays dark.
    r = reading(2);
    r.exciter_level = 0.4f;
    // Column 3 is the exciter. At a scaled 1.0, row 0 (threshold 1.0) stays '.' and the lower rows
    // show their glyphs.
    const char expected[] = {'.', '#', '|', ':', ':'};
    for (int row = 0; row < ed::meter_rows; ++row)
        EXPECT_EQ(meter_row(r, row)[3], expected[row]) << row;

    // A node meter equal to each row's threshold leaves that row's cell unlit.
    for (int row = 0; row < ed::meter_rows; ++row) {
        // Node levels are scaled by 3.5; this search finds a float whose product equals the row's
        // threshold exactly.
        const float t = ed::meter_threshold(row);
        float v = t / 3.5f;
        while (v * 3.5f < t)
            v = std::nextafter(v, 1.0f);
        while (v * 3.5f > t)
            v = std::nextafter(v, 0.0f);
        if (v * 3.5f != t) continue; // no float scales onto it exactly
        r = reading(2);
        r.levels[0] = v;
        // Column 6 is node 1's cell: the exact threshold stays dark, and one float more lights it.
        EXPECT_EQ(meter_row(r, row)[6], '.') << row;
        r.levels[0] = std::nextafter(v, 1.0f);
        EXPECT_EQ(meter_row(r, row)[6], ed::meter_glyph(row)) << row;
    }

    // The output column averages both sides.
    r = reading(2);
    r.output_left = 0.8f;
    r.output_right = 0.0f; // (0.8 + 0) * 0.5 * 2.5 = 1.0: not above the top row
    // The output column starts at index 13.
    EXPECT_EQ(meter_row(r, 0).substr(13), ". ");
    EXPECT_EQ(meter_row(r, 1).substr(13), "# ");
}

TEST(NetworkViewText, ThresholdsColoursAndGlyphsOfTheFiveRows) {
    // Row 0 is the top: thresholds fall by 0.2 per row, and the two lowest rows share ':'.
    const float thresholds[] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    const Color32 colours[] = {Color32::hex(0xF5FFEB), Color32::hex(0xB4FF8C),
                               Color32::hex(0x78DC64), Color32::hex(0x50A050),
                               Color32::hex(0x325A32)};
    const char glyphs[] = {'@', '#', '|', ':', ':'};
    for (int row = 0; row < 5; ++row) {
        EXPECT_FLOAT_EQ(ed::meter_threshold(row), thresholds[row]) << row;
        EXPECT_EQ(ed::meter_row_color(row), colours[row]) << row;
        EXPECT_EQ(ed::meter_glyph(row), glyphs[row]) << row;
    }
}

TEST(NetworkViewText, MutedNodesShowXOnlyAmongTheActiveOnes) {
    NetworkReading r = reading(4);
    r.muted[2] = true;
    r.levels[2] = 1.0f;
    EXPECT_EQ(node_row(r), "  >   1  2  X  4  >\\");
    // The mute mark overrides level 1.0, which at 3.5 times would otherwise light row 0.
    EXPECT_EQ(meter_row(r, 0), "   .  .  .  x  .   . ");
}

TEST(NetworkViewText, FeedbackRoundsHalvesAwayFromZero) {
    // 0.125 gives 12.5 and 0.005 gives 0.5, both rounded up; values above 1 print past 100%.
    const std::pair<float, const char*> cases[] = {{0.8f, "Feedback 80%"},
                                                   {1.2f, "Feedback 120%"},
                                                   {0.125f, "Feedback 13%"},
                                                   {0.0f, "Feedback 0%"},
                                                   {0.005f, "Feedback 1%"}};
    for (const auto& [fb, text] : cases) {
        TextLine t;
        ed::feedback_text(t, fb);
        EXPECT_EQ(t.view(), text) << fb;
    }
}

struct ViewFixture : EditorFixture {
    std::unique_ptr<fw::gui::Harness> h = open();
    // Two frames before any test reads runs.
    ViewFixture() { h->run_frames(2); }

    // The text of the view (right of the second divider) in a colour, halo copies aside.
    std::vector<fw::gui::TextRun> runs(Color32 color) const {
        std::vector<fw::gui::TextRun> found;
        for (const auto& run : h->texts())
            if (run.color == color && run.bounds.min.x > 570.0f) found.push_back(run);
        return found;
    }
    bool shows(std::string_view text, Color32 color) const {
        for (const auto& run : runs(color))
            if (run.text == text) return true;
        return false;
    }
    std::vector<std::string> lines(Color32 color) const {
        std::vector<std::string> out;
        for (const auto& run : runs(color))
            out.push_back(run.text);
        return out;
    }
    void frame() { h->run_frame(); }
};

TEST(NetworkView, MutedCellsAreRedAndNodesBeyondTheCountChangeNothing) {
    ViewFixture f;
    const Color32 red = Color32::hex(0xC85050);
    // Node 6 lies beyond the default four nodes, so muting it draws no red and leaves the node row
    // whole.
    f.params->nodes[5].mute.set_normalized(1.0); // node 6 with 4 nodes
    f.frame();
    EXPECT_TRUE(f.runs(red).empty());
    EXPECT_TRUE(f.shows(">   1  2  3  4  >\\", ed::phosphor_text));

    f.params->nodes[2].mute.set_normalized(1.0);
    f.frame();
    // The cell and one "x" per meter row.
    EXPECT_EQ(f.lines(red), (std::vector<std::string>{"X", "x", "x", "x", "x", "x"}));
    // The red X splits the node row into runs before and after it.
    EXPECT_TRUE(f.shows(">   1  2", ed::phosphor_text));
    EXPECT_TRUE(f.shows("4  >\\", ed::phosphor_text));

    f.params->nodes[2].mute.set_normalized(0.0);
    f.frame();
    EXPECT_TRUE(f.runs(red).empty());
}

TEST(NetworkView, TheTitleTurnsIntoTheFreezeBannerAboveOneHalf) {
    ViewFixture f;
    f.viz->set_frozen(false);
    f.frame();
    EXPECT_TRUE(f.shows("TOPOLOGY VU", ed::phosphor_title));
    f.viz->set_frozen(true);
    f.frame();
    EXPECT_TRUE(f.shows("<<< FROZEN >>>", Color32::hex(0x22D3EE)));
    EXPECT_FALSE(f.shows("TOPOLOGY VU", ed::phosphor_title));
    // Its halo: four soft copies at alpha 12 and two at 18, in the banner's colour.
    EXPECT_EQ(f.runs(Color32::hex(0x22D3EE, 12)).size(), 4u);
    EXPECT_EQ(f.runs(Color32::hex(0x22D3EE, 18)).size(), 2u);
}

TEST(NetworkView, MeterRowsCarryTheirHalo) {
    ViewFixture f;
    f.frame();
    // #50A050 text gets #6EB450 at alpha 15; #325A32 gets #506E32.
    EXPECT_EQ(f.runs(Color32::hex(0x6EB450, 15)).size(), 4u * 2) << "labels and row 3";
    // Each halo colour covers two lines with four copies each.
    EXPECT_EQ(f.runs(Color32::hex(0x506E32, 15)).size(), 4u * 2) << "row 4 and the feedback line";
    EXPECT_TRUE(f.shows("Feedback 80%", ed::phosphor_dim));
}

TEST(NetworkView, DelayTimesPackFourDefaultPiecesToALine) {
    ViewFixture f;
    f.params->node_count.set_normalized(1.0);
    f.frame();
    // Default delays start at 100 ms and rise 50 ms per node. Four pieces separated by four spaces
    // fill a line, so eight nodes take the last two lines.
    EXPECT_EQ(f.lines(ed::phosphor_text).back(), "5:300ms    6:350ms    7:400ms    8:450ms");
    const auto all = f.lines(ed::phosphor_text);
    EXPECT_EQ(all[all.size() - 2], "1:100ms    2:150ms    3:200ms    4:250ms");
}

TEST(NetworkView, InfoPanelPiecesAtTheirEdges) {
    ViewFixture f;
    auto& nodes = f.params->nodes;
    f.params->node_count.set_normalized(0.0); // 2 nodes
    // Node 1 keeps the default division 1/4 and node 2 takes 1/8T; with no tempo both times read
    // (?).
    nodes[0].delay_sync.set_normalized(1.0);
    nodes[1].delay_sync.set_normalized(1.0);
    nodes[1].delay_division.set_normalized(9.0 / 13.0); // 1/8T
    f.frame();
    EXPECT_EQ(f.lines(ed::phosphor_text).back(), "1:1/4 (?)    2:1/8T (?)");
    f.viz->set_tempo(120.0f);
    f.frame();
    // At 120 BPM a 1/4 lasts 500 ms, and a 1/8T a third of that, shown as 167.
    EXPECT_EQ(f.lines(ed::phosphor_text).back(), "1:1/4 (500ms)    2:1/8T (167ms)");

    // Unsynced times and every fixed-decimal number round halves to even.
    nodes[0].delay_sync.set_normalized(0.0);
    nodes[1].delay_sync.set_normalized(0.0);
    nodes[0].delay_ms.set_plain(100.5);
    nodes[1].delay_ms.set_plain(101.5);
    f.frame();
    EXPECT_EQ(f.lines(ed::phosphor_text).back(), "1:100ms    2:102ms");

    // Clicks the first title-coloured run that starts with «, which cycles the info panel, then
    // runs a frame.
    const auto click_title = [&] {
        for (const auto& run : f.h->texts())
            if (run.text.find("\u00AB") == 0 && run.color == ed::phosphor_title) {
                f.h->click(run.bounds.center().x, run.bounds.center().y);
                break;
            }
        f.frame();
    };
    click_title();
    nodes[0].filter_freq.set_plain(1000.0);
    nodes[1].filter_freq.set_plain(999.6);
    f.frame();
    EXPECT_TRUE(f.shows("\u00AB FILTERS \u00BB", ed::phosphor_title));
    // 1000 Hz prints as 1.0k, while 999.6 stays in plain form and rounds to 1000.
    EXPECT_EQ(f.lines(ed::phosphor_text).back(), "1:1.0k    2:1000");
    nodes[0].filter_freq.set_plain(1250.0);
    nodes[1].filter_freq.set_plain(440.0);
    f.frame();
    // 1250 gives 1.25k, which rounds half to even as 1.2k.
    EXPECT_EQ(f.lines(ed::phosphor_text).back(), "1:1.2k    2:440");

    click_title();
    nodes[0].drive.set_plain(0.0099);
    nodes[1].drive.set_plain(0.01);
    f.frame();
    // Drive below 0.01 reads Off; from 0.01 the type name shows, with the percentage padded to
    // three places.
    EXPECT_EQ(f.lines(ed::phosphor_text).back(), "1:Off    2:Sft  1%");
    nodes[0].drive.set_plain(1.0);
    // Normalized 2/3 on drive_type gives Fld and 1/3 gives Hrd.
    nodes[0].drive_type.set_normalized(2.0 / 3.0);
    nodes[1].drive.set_plain(0.5);
    nodes[1].drive_type.set_normalized(1.0 / 3.0);
    f.frame();
    EXPECT_EQ(f.lines(ed::phosphor_text).back(), "1:Fld 100%    2:Hrd 50%");
}

TEST(NetworkViewText, PanMapPlacesDigitsBySpread) {
    // The map is 37 characters with L at 0 and R at 36; spread 1 spreads digits nearly edge to
    // edge, and 0.5 pulls them inward.
    const std::pair<float, std::vector<int>> cases[] = {{1.0f, {1, 12, 23, 35}},
                                                        {0.5f, {9, 15, 20, 26}}};
    for (const auto& [spread, positions] : cases) {
        TextLine t;
        ed::pan_map_text(t, 4, spread);
        ASSERT_EQ(t.size(), 37u);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(t.view()[positions[k]], '1' + k) << spread;
        EXPECT_EQ(t.view()[0], 'L');
        EXPECT_EQ(t.view()[36], 'R');
    }
    TextLine centred;
    ed::pan_map_text(centred, 4, 0.0f);
    // Spread 0 stacks every digit at index 18, so the last one written, 4, is what shows.
    EXPECT_EQ(centred.view(), "L-----------------4-----------------R");
    TextLine spread;
    // 99.9% shows as 99, so the spread percentage is truncated rather than rounded.
    ed::spread_text(spread, 0.999f);
    EXPECT_EQ(spread.view(), "SPREAD: 99%");
}

TEST(NetworkView, TheTitleCyclesItsViewOneFrameAfterEachClick) {
    ViewFixture f;
    const char* names[] = {"DELAY TIMES", "FILTERS", "DRIVE", "PAN", "DELAY TIMES"};
    for (int i = 0; i < 4; ++i) {
        const std::string title = std::string("\u00AB ") + names[i] + " \u00BB";
        fw::gui::TextRun run;
        for (const auto& r : f.runs(ed::phosphor_title))
            if (r.text == title) run = r;
        ASSERT_FALSE(run.text.empty()) << title;
        // Hover first: the hand cursor and the tooltip must both show before the press and
        // release, which run on separate frames.
        f.h->move_mouse(run.bounds.center().x, run.bounds.center().y);
        f.h->run_frames(2); // a tooltip shows from its second frame
        EXPECT_EQ(f.h->context().mouse_cursor(), ImGuiMouseCursor_Hand);
        EXPECT_TRUE(f.h->find_text("Click to cycle view"));
        f.h->press();
        f.h->run_frame();
        f.h->release();
        f.h->run_frame(); // the click: this frame still shows the old view
        EXPECT_TRUE(f.shows(title, ed::phosphor_title)) << i;
        f.h->run_frame();
        EXPECT_TRUE(f.shows(std::string("\u00AB ") + names[i + 1] + " \u00BB", ed::phosphor_title))
            << i;
    }
    // After the loop the panel is back on DELAY TIMES; three clicks reach PAN, which shows this
    // spread.
    f.params->stereo_spread.set_plain(0.5);
    for (int i = 0; i < 3; ++i) {
        const auto run = f.runs(ed::phosphor_title).back();
        f.h->click(run.bounds.center().x, run.bounds.center().y);
        f.h->run_frame();
    }
    EXPECT_TRUE(f.shows("SPREAD: 50%", ed::phosphor_dim));
    // The harness's setter records every parameter write, so an empty log means cycling changed no
    // parameter.
    EXPECT_TRUE(f.h->setter().calls.empty()) << "the view writes no parameter";
}

// The widest rows of each view and the tallest info panel (8 synced nodes with a tempo)
// stay inside the column and above the status strip.
TEST(NetworkView, TheWidestAndTallestCasesStayInsideTheColumn) {
    ViewFixture f;
    f.params->node_count.set_normalized(1.0);
    // 1/16. at 20 BPM gives the longest synced name and time.
    f.viz->set_tempo(20.0f); // the longest synced times
    for (auto& node : f.params->nodes) {
        node.delay_sync.set_normalized(1.0);
        node.delay_division.set_normalized(10.0 / 13.0); // 1/16., the longest name
        node.mute.set_normalized(0.0);
    }
    // A muted last node and the freeze banner add the mute mark and the banner to the widest
    // layout.
    f.params->nodes[7].mute.set_normalized(1.0);
    f.viz->set_frozen(true);
    f.frame();
    const auto check = [&](const char* what) {
        for (const auto& run : f.h->texts()) {
            if (run.bounds.min.x < 570.0f || run.bounds.min.y > 552.0f) continue; // not the strip
            EXPECT_LE(run.bounds.max.x, 900.0f - 16.0f) << what << ": " << run.text;
            EXPECT_LE(run.bounds.max.y, 580.0f - 28.0f - 16.0f) << what << ": " << run.text;
        }
    };
    check("delay times");
    const auto lines = f.lines(ed::phosphor_text);
    // The last delay-times line holds nodes 5 to 8 and must be exactly 36 characters long.
    EXPECT_EQ(lines.back().size(), 36u) << lines.back();
    // Each click steps to views 1 to 3; info_panel_modes names the view in failure messages.
    for (int view = 1; view < 4; ++view) {
        const auto run = f.runs(ed::phosphor_title).back();
        f.h->click(run.bounds.center().x, run.bounds.center().y);
        f.frame();
        check(ed::info_panel_modes[view].data());
    }
}

} // namespace

namespace {

// Each frame formats every row anew; at rest none of it reaches the heap.
TEST(NetworkView, FramesAtRestOnTheExciterAndModulationPagesAllocateNothing) {
    // Runs the same scene on tabs 1 and 2, each with a fresh fixture.
    for (uint8_t tab : {1, 2}) {
        ViewFixture f;
        f.params->node_count.set_normalized(1.0);
        f.params->nodes[2].mute.set_normalized(1.0);
        f.params->nodes[4].delay_sync.set_normalized(1.0);
        f.params->exciter.exc_source.set_normalized(1.0 / 3.0);
        f.params->modulation.mod_depth.set_plain(0.7);
        f.params->modulation.mod_sync.set_normalized(1.0);
        f.viz->set_tempo(120.0f);
        f.viz->set_lfo_phase(0.3f);
        const float levels[8] = {0.3f, 0.1f, 0.5f, 0.25f, 0.01f, 0.2f, 0.22f, 0.4f};
        f.viz->update_node_levels(levels, 0.95f);
        f.viz->set_exciter_level(0.3f);
        f.viz->set_output_levels(0.5f, 0.4f);
        ed::slots::selected_tab.set(f.h->context().memory(), tab);
        // Five warm-up frames before counting, so allocations on first use fall outside the
        // measured window.
        f.h->run_frames(5);
        // Counts allocations made after its construction, covering the thirty frames that follow.
        test_support::AllocationCounter counter;
        f.h->run_frames(30);
        EXPECT_EQ(counter.allocations(), 0u) << "tab " << int(tab);
    }
}

} // namespace
