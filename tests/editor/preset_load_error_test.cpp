// A user preset that fails to load says why in the browser without moving the rows under the
// pointer, so a second click at the same place does not load another preset.
#include "preset_browser_fixture.h"

#include "presets/presets.h"

#include <gtest/gtest.h>

namespace {

using fw::gui::Color32;

constexpr Color32 error_color = Color32::hex(0xFF6464);

TEST(PresetLoadError, TheLineShowsWithoutMovingTheRows) {
    PresetsFixture f;
    f.write_file(f.preset_folder() / "A broken.quorvin", "{ not a preset");
    quorvin::presets::UserPreset fine;
    fine.name = "B fine";
    ASSERT_TRUE(quorvin::presets::save_user_preset(fine, f.app_data));
    f.open_browser("Library");
    f.click_text("User");
    const auto broken = f.text("A broken");
    const auto other = f.text("B fine");
    ASSERT_TRUE(broken && other);

    f.h->click(broken->bounds.center().x, broken->bounds.center().y);
    f.h->run_frames(2);
    std::optional<fw::gui::TextRun> error;
    for (const auto& run : f.h->texts())
        if (run.color == error_color) error = run;
    ASSERT_TRUE(error) << "the failure is shown";
    EXPECT_EQ(f.text("A broken")->bounds.min.y, broken->bounds.min.y);
    EXPECT_EQ(f.text("B fine")->bounds.min.y, other->bounds.min.y);
    EXPECT_LT(error->bounds.max.y, broken->bounds.min.y) << "above the rows, over none";

    // The same place again: still the broken file, nothing loaded.
    f.h->click(broken->bounds.center().x, broken->bounds.center().y);
    f.h->run_frames(2);
    EXPECT_TRUE(f.setter().calls.empty());
    EXPECT_TRUE(f.browser_open());
}

} // namespace
