#include "preset_browser_fixture.h"

#include "allocation_counter.h"
#include "presets/presets.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace {

using fw::gui::Color32;
using quorvin::presets::FACTORY_PRESETS;
using quorvin::presets::UserPreset;

constexpr Color32 accent = Color32::hex(0x4ADE80);

// The count painted on the same row as a category's name, right of it.
std::optional<std::string> count_beside(const fw::gui::Harness& h, std::string_view name) {
    const auto texts = h.texts();
    for (const auto& label : texts) {
        if (label.text != name) continue;
        for (const auto& run : texts)
            if (run.color == Color32::hex(0x646464) &&
                std::abs(run.bounds.min.y - label.bounds.min.y) < 3.0f &&
                run.bounds.min.x > label.bounds.max.x &&
                run.bounds.max.x < label.bounds.min.x + 140.0f) // in the category column
                return run.text;
    }
    return std::nullopt;
}

const quorvin::presets::Preset& first_of(quorvin::presets::PresetCategory category) {
    for (const auto& row : FACTORY_PRESETS)
        if (row.category == category) return row;
    return FACTORY_PRESETS[0];
}

void save_preset(const std::filesystem::path& app_data, std::string name,
                 std::string description = {}) {
    UserPreset preset;
    preset.name = std::move(name);
    preset.description = std::move(description);
    preset.mix = 0.25f;
    preset.nodes[0].delay_ms = 321.0f;
    ASSERT_TRUE(quorvin::presets::save_user_preset(preset, app_data));
}

TEST(PresetBrowser, OpensOnStartingPointsWithTheFactoryCountsAndStaysInsideTheWindow) {
    PresetsFixture f;
    const auto selector = f.text("Library");
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->color, Color32::hex(0x8CB48C));
    f.open_browser("Library");

    const std::pair<const char*, const char*> counts[] = {
        {"Transform", "11"}, {"Play", "12"}, {"Pulse", "11"}, {"Drift", "17"}};
    EXPECT_EQ(count_beside(*f.h, "Starting Points").value_or("?"), "3") << "the row";
    for (const auto& [name, count] : counts)
        EXPECT_EQ(count_beside(*f.h, name).value_or("?"), count) << name;
    EXPECT_EQ(f.text("+ Save Preset")->color, accent);
    EXPECT_FALSE(f.text("User")) << "no user presets, no User row";
    for (const auto& row : FACTORY_PRESETS)
        EXPECT_EQ(bool(f.text(row.name)),
                  row.category == quorvin::presets::PresetCategory::StartingPoints)
            << row.name;

    // As laid out at the selector's left edge the popup would run past the window's right
    // edge; it is moved in.
    const auto frame = f.h->bounds_of(Color32::hex(0x1C1C1C));
    ASSERT_TRUE(frame);
    EXPECT_LE(frame->max.x, 900.0f);
    EXPECT_GT(frame->min.y, selector->bounds.max.y);
    EXPECT_GE(frame->width(), 320.0f);
    EXPECT_TRUE(f.setter().calls.empty());
}

// Both columns begin 8 px below the popup's upper edge: "+ Save Preset" on the left, the
// category header on the right.
TEST(PresetBrowser, TheColumnsBeginEightPixelsBelowThePopupsEdge) {
    PresetsFixture f;
    f.open_browser("Library");
    const auto frame = f.h->bounds_of(Color32::hex(0x1C1C1C));
    ASSERT_TRUE(frame);
    for (const char* first : {"+ Save Preset", "Starting Points"}) {
        // The header shares its text with the selected category's row: take the topmost.
        std::optional<fw::gui::TextRun> top;
        for (const auto& run : f.h->texts())
            if (run.text == first && (!top || run.bounds.min.y < top->bounds.min.y)) top = run;
        ASSERT_TRUE(top) << first;
        // The glyphs stand a few pixels below the top of their line.
        const float gap = top->bounds.min.y - frame->min.y;
        EXPECT_GE(gap, 8.0f) << first;
        EXPECT_LT(gap, 8.0f + 5.0f) << first;
    }
}

// "+ Save Preset" is a label that senses clicks, not a link: the pointer keeps its arrow.
TEST(PresetBrowser, TheSaveLinkKeepsTheArrowPointer) {
    PresetsFixture f;
    f.open_browser("Library");
    const auto link = f.text("+ Save Preset");
    ASSERT_TRUE(link);
    f.h->move_mouse(link->bounds.center().x, link->bounds.center().y);
    f.h->run_frames(2);
    EXPECT_EQ(f.h->context().mouse_cursor(), ImGuiMouseCursor_Arrow);
}

TEST(PresetBrowser, ACategoryRowSelectsWithoutClosingAndAClickOutsideCloses) {
    PresetsFixture f;
    f.open_browser("Library");
    f.click_text("Drift");
    EXPECT_TRUE(f.browser_open());
    const auto header = f.text("Drift");
    EXPECT_EQ(header->color, Color32::hex(0xFFFFFF)) << "the selected category's name";
    EXPECT_TRUE(f.text(first_of(quorvin::presets::PresetCategory::Drift).name));
    f.h->click(300.0f, 400.0f);
    f.h->run_frame();
    EXPECT_FALSE(f.browser_open());
    f.open_browser("Library");
    EXPECT_TRUE(f.text(first_of(quorvin::presets::PresetCategory::Drift).name))
        << "the category survives closing";
    f.click_text("Library");
    EXPECT_FALSE(f.browser_open()) << "the selector toggles";
    EXPECT_TRUE(f.setter().calls.empty());
}

// A factory load writes 121 sets, names the preset and closes the browser; CLEAR right after
// goes back to exactly that preset.
TEST(PresetBrowser, AFactoryLoadBecomesTheCurrentPresetAndWhatClearRestores) {
    PresetsFixture f;
    const auto& row = first_of(quorvin::presets::PresetCategory::Pulse);
    f.open_browser("Library");
    f.click_text("Pulse");
    f.click_text(row.name);
    ASSERT_EQ(f.setter().calls.size(), 121u);
    const auto loaded = f.setter().calls;
    EXPECT_FALSE(f.browser_open());
    EXPECT_EQ(f.shown_name(), row.name);
    EXPECT_TRUE(f.text(row.name)) << "on the selector";

    f.open_browser(row.name);
    int drawn_in_accent = 0;
    for (const auto& run : f.h->texts())
        drawn_in_accent += run.text == row.name && run.color == accent;
    EXPECT_EQ(drawn_in_accent, 1) << "the current row";
    EXPECT_TRUE(f.h->bounds_of(Color32::hex(0x324632)));
    f.h->click(300.0f, 400.0f);
    f.h->run_frame();

    // Turn something, then CLEAR.
    f.params->mix.set_normalized(0.99);
    f.setter().calls.clear();
    const auto clear = f.text("CLEAR")->bounds.center();
    f.h->click(clear.x, clear.y);
    f.h->click(clear.x, clear.y);
    ASSERT_EQ(f.setter().calls.size(), 121u);
    for (std::size_t i = 0; i < 121; ++i) {
        EXPECT_EQ(f.setter().calls[i].param, loaded[i].param) << i;
        EXPECT_EQ(f.setter().calls[i].normalized, loaded[i].normalized) << i;
    }
    EXPECT_EQ(f.shown_name(), row.name) << "CLEAR keeps the name";
}

TEST(PresetBrowser, UserPresetsComeFirstAndLoadUnderTheirFileNames) {
    PresetsFixture f;
    save_preset(f.app_data, "b pad");
    save_preset(f.app_data, "A/B"); // listed under its file's name
    f.write_file(f.preset_folder() / "Broken.quorvin", "{ not a preset");
    f.open_browser("Library");
    const auto user = f.text("User");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->color, accent);
    EXPECT_EQ(count_beside(*f.h, "User").value_or("?"), "3");
    EXPECT_LT(user->bounds.max.y, f.text("Starting Points")->bounds.min.y);

    f.click_text("User");
    EXPECT_LT(f.text("A_B")->bounds.max.y, f.text("b pad")->bounds.min.y) << "sorted";
    f.click_text("A_B");
    EXPECT_EQ(f.setter().calls.size(), 121u);
    EXPECT_EQ(f.shown_name(), "A_B");
    EXPECT_FLOAT_EQ(f.params->mix.plain(), 0.25f);
    EXPECT_FALSE(f.browser_open());
}

// A factory row shows its description after the hover delay, in 11 pt #DCDCDC; a user row has
// no description and so no tooltip.
TEST(PresetBrowser, FactoryRowsShowTheirDescriptionAfterTheHoverDelayAndUserRowsNone) {
    PresetsFixture f;
    save_preset(f.app_data, "Mine", "never shown");
    const auto& row = first_of(quorvin::presets::PresetCategory::StartingPoints);
    f.open_browser("Library");
    const auto name = f.text(row.name);
    ASSERT_TRUE(name);
    f.h->move_mouse(name->bounds.center().x, name->bounds.center().y);
    f.h->run_frame();
    EXPECT_FALSE(f.text(row.description)) << "not at once";
    f.h->advance_clock(0.6);
    f.h->run_frames(2);
    const auto tooltip = f.text(row.description);
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(tooltip->font, fw::gui::FontId::proportional(11.0f));
    EXPECT_EQ(tooltip->color, Color32::hex(0xDCDCDC));

    f.click_text("User");
    const auto mine = f.text("Mine");
    ASSERT_TRUE(mine);
    f.h->move_mouse(mine->bounds.center().x, mine->bounds.center().y);
    f.h->run_frame();
    f.h->advance_clock(0.6);
    f.h->run_frames(2);
    EXPECT_FALSE(f.text("never shown"));
    const std::size_t hovering = f.h->texts().size();
    f.h->move_mouse(f.text("User")->bounds.center().x, f.text("User")->bounds.center().y);
    f.h->run_frames(2);
    EXPECT_EQ(hovering, f.h->texts().size()) << "no tooltip of any text";
}

// A load that fails changes nothing, keeps the browser open and says why in one line.
TEST(PresetBrowser, AFailedLoadShowsOneLineAndChangesNothing) {
    PresetsFixture f;
    save_preset(f.app_data, "Gone");
    f.write_file(f.preset_folder() / "Broken.quorvin", "{ not a preset");
    f.open_browser("Library");
    f.click_text("User");
    std::filesystem::remove(f.preset_folder() / "Gone.quorvin"); // after the list was made

    for (const char* name : {"Gone", "Broken"}) {
        f.click_text(name);
        EXPECT_TRUE(f.setter().calls.empty()) << name;
        EXPECT_TRUE(f.browser_open()) << name;
        EXPECT_EQ(f.shown_name(), "") << name;
        std::optional<fw::gui::TextRun> error;
        for (const auto& run : f.h->texts())
            if (run.color == Color32::hex(0xFF6464)) error = run;
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->text.rfind("Failed to load: ", 0), 0u) << error->text;
        EXPECT_LE(error->bounds.max.x, 900.0f);
    }
}

// The folder may be slow to list (a roaming profile): it is listed when the browser opens,
// not every frame while it is open.
TEST(PresetBrowser, TheFolderIsListedWhenTheBrowserOpens) {
    PresetsFixture f;
    f.open_browser("Library");
    EXPECT_FALSE(f.text("User"));
    save_preset(f.app_data, "Late");
    f.h->run_frames(5);
    EXPECT_FALSE(f.text("User")) << "not listed again while open";
    f.click_text("Library");
    f.open_browser("Library");
    EXPECT_TRUE(f.text("User"));
}

// A long name is cut with an ellipsis so that the selector neither covers the title nor leaves
// the window.
TEST(PresetSelector, ALongNameIsElidedBetweenTheTitleAndTheRightMargin) {
    PresetsFixture f;
    f.viz->set_current_preset_name(std::string(40, 'W') + " the longest preset name ever saved");
    f.h->run_frames(2);
    const auto subtitle = f.text("Feedback Network Synthesizer");
    std::optional<fw::gui::TextRun> shown;
    for (const auto& run : f.h->texts())
        if (run.color == Color32::hex(0x8CB48C) && run.bounds.max.y < 100.0f) shown = run;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text.substr(shown->text.size() - 3), "\u2026");
    EXPECT_GT(shown->bounds.min.x, subtitle->bounds.max.x);
    const auto fill = f.h->bounds_of(Color32::hex(0x324632, 100));
    ASSERT_TRUE(fill);
    EXPECT_GT(fill->min.x, subtitle->bounds.max.x);
    EXPECT_LE(fill->max.x, 900.0f - 16.0f - 70.0f + 0.5f);
}

// The selector is a button like the others: hovered, its frame grows by 1 px and takes the
// hovered outline; its fill and text colour stay its own.
TEST(PresetSelector, HoveredItGrowsAndIsOutlinedLikeAnyButton) {
    PresetsFixture f;
    const fw::gui::Rect header{{0.0f, 0.0f}, {900.0f, 100.0f}};
    const Color32 fill = Color32::hex(0x324632, 100);
    const auto rest = f.h->bounds_of(fill, header);
    ASSERT_TRUE(rest);
    EXPECT_FALSE(f.h->bounds_of(Color32::hex(0x969696), header));
    const auto name = f.text("Library");
    f.h->move_mouse(name->bounds.center().x, name->bounds.center().y);
    f.h->run_frames(2);
    const auto hovered = f.h->bounds_of(fill, header);
    ASSERT_TRUE(hovered);
    EXPECT_NEAR(rest->min.x - hovered->min.x, 1.0f, 0.01f);
    EXPECT_NEAR(hovered->max.y - rest->max.y, 1.0f, 0.01f);
    EXPECT_TRUE(f.h->bounds_of(Color32::hex(0x969696), header)) << "the hovered outline";
    EXPECT_EQ(f.text("Library")->color, Color32::hex(0x8CB48C));
}

TEST(PresetSelector, FramesAtRestWithALongNameAllocateNothing) {
    PresetsFixture f;
    f.viz->set_current_preset_name(std::string(80, 'x'));
    f.h->run_frames(3);
    test_support::AllocationCounter counter;
    f.h->run_frames(10);
    EXPECT_EQ(counter.allocations(), 0u);
}

TEST(PresetSelector, AMatchingFactoryPresetNamesItselfAndKeepsTheName) {
    PresetsFixture f;
    const auto& row = FACTORY_PRESETS[14];
    row.apply(f.setter(), *f.params);
    f.params->stereo_spread.set_plain(0.0f);
    f.h->run_frame();
    EXPECT_EQ(f.shown_name(), row.name);
    f.params->mix.set_normalized(0.0); // no longer matching: the name stays
    f.h->run_frames(2);
    EXPECT_TRUE(f.text(row.name));
}

} // namespace
