#include "bench_editor.h"
#include "editor/memory_slots.h"
#include "editor/preset_browser.h"
#include "framework/gui/testing/harness.h"
#include "presets/presets.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr float selector_x = 744.0f; // the preset selector at the defaults' layout
constexpr float selector_y = 42.0f;

// A preset folder of `count` user presets in a temporary application-data folder.
std::filesystem::path make_folder(int count) {
    const auto dir = std::filesystem::temp_directory_path() / "quorvin-presets-bench";
    std::filesystem::remove_all(dir);
    for (int i = 0; i < count; ++i) {
        quorvin::presets::UserPreset preset;
        preset.name = "Preset " + std::to_string(i);
        quorvin::presets::save_user_preset(preset, dir);
    }
    return dir;
}

// A frame while the browser is open on the Drift category (17 rows) and the pointer moves over
// its rows.
void BM_EditorFrameBrowserOpen(benchmark::State& state) {
    BenchEditor shared;
    fw::gui::Harness harness(*shared.editor);
    harness.context().memory().insert(quorvin::editor::app_data_folder_key,
                                      std::optional<std::filesystem::path>());
    quorvin::editor::slots::browser_category.set(harness.context().memory(), "Drift");
    harness.run_frames(5);
    harness.click(selector_x, selector_y);
    float y = 90.0f;
    for (auto _ : state) {
        y = y > 320.0f ? 90.0f : y + 5.0f;
        harness.move_mouse(760.0f, y);
        benchmark::DoNotOptimize(&harness.run_frame());
    }
}
BENCHMARK(BM_EditorFrameBrowserOpen)->Unit(benchmark::kMicrosecond);

// The click that opens the browser: the frame lists a preset folder of range(0) presets.
void BM_BrowserOpeningListsTheFolder(benchmark::State& state) {
    BenchEditor shared;
    const auto dir = make_folder(int(state.range(0)));
    fw::gui::Harness harness(*shared.editor);
    harness.context().memory().insert(quorvin::editor::app_data_folder_key,
                                      std::optional<std::filesystem::path>(dir));
    harness.run_frames(5);
    harness.move_mouse(selector_x, selector_y);
    for (auto _ : state) {
        harness.press();
        harness.run_frame();
        harness.release();
        benchmark::DoNotOptimize(&harness.run_frame()); // opens and lists
        state.PauseTiming();
        harness.press();
        harness.run_frame();
        harness.release();
        harness.run_frame(); // closes again
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BrowserOpeningListsTheFolder)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
