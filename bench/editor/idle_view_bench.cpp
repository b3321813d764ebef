// The real editor in a real X11 child window (an X server is needed: run it
// under xvfb-run), driven like a host's 15 ms timer. The CPU time is the GUI
// thread's: ImGui, the GL submission and the swap; a software GL rasterises
// on threads of its own, which the process_cpu_us counter adds (per tick).
#include "bench_editor.h"
#include "editor/memory_slots.h"
#include "framework/gui/testing/harness.h"
#include "framework/gui/view.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include <sys/resource.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "framework/gui/testing/x11_host.h"

namespace {

double process_cpu_us() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto us = [](timeval t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

struct Window {
    Display* display = fw::gui::x11_host::open_display();
    ::Window parent = 0;
    Window() {
        if (display) parent = fw::gui::x11_host::map_parent_window(display, 900, 580);
    }
    ~Window() {
        if (!display) return;
        XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }
};

// The real editor in the host's window, opened on page `page` (0 Nodes, 1 Exciter,
// 2 Modulation) and run a few ticks; no view when that failed (the run is skipped).
struct OpenEditor {
    Window window;
    BenchEditor shared;
    fw::gui::RecordingSetter setter;
    std::unique_ptr<fw::gui::EditorView> view;

    OpenEditor(benchmark::State& state, uint8_t page) {
        if (!window.display) {
            state.SkipWithError("no X display");
            return;
        }
        view = fw::gui::EditorView::open(*shared.editor, {fw::gui::WindowApi::X11, window.parent},
                                         setter);
        if (!view) {
            state.SkipWithError("no editor window");
            return;
        }
        quorvin::editor::slots::selected_tab.set(view->session().context().memory(), page);
        for (int i = 0; i < 10; ++i)
            view->on_timer();
    }
};

// The host's 15 ms timer, driving `view` when there is one, and the counters per tick: the CPU
// time of the whole process and the frames put on screen.
void run_host_timer(benchmark::State& state, fw::gui::EditorView* view) {
    const uint64_t presented_before = view ? view->presented_frames() : 0;
    const double process_before = process_cpu_us();
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (view) {
            view->on_fd_ready();
            view->on_timer();
        }
        next += std::chrono::milliseconds(fw::gui::EditorView::frame_interval_ms);
        state.PauseTiming();
        std::this_thread::sleep_until(next);
        state.ResumeTiming();
    }
    const auto per_tick = [&](double total) {
        return total / static_cast<double>(state.iterations());
    };
    state.counters["process_cpu_us"] = per_tick(process_cpu_us() - process_before);
    state.counters["presented"] =
        per_tick(view ? static_cast<double>(view->presented_frames() - presented_before) : 0.0);
}

constexpr int ticks_per_run = 667; // ten seconds of the host's timer

// One timer tick of an open editor on which nothing moves, on the page of the argument.
void BM_IdleEditorTick(benchmark::State& state) {
    OpenEditor open(state, static_cast<uint8_t>(state.range(0)));
    if (open.view) run_host_timer(state, open.view.get());
}
BENCHMARK(BM_IdleEditorTick)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(ticks_per_run)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

// The Nodes page, which animates every frame, after the host hid its window (unmapped it, as a
// host closing the plug-in's window does): it should cost what a closed editor costs.
void BM_HiddenEditorTick(benchmark::State& state) {
    OpenEditor open(state, 0);
    if (!open.view) return;
    XUnmapWindow(open.window.display, open.window.parent);
    XSync(open.window.display, False);
    run_host_timer(state, open.view.get());
}
BENCHMARK(BM_HiddenEditorTick)->Unit(benchmark::kMicrosecond)->Iterations(ticks_per_run);

// The same time with the editor closed: what the process spends with no editor at all.
void BM_ClosedEditorTick(benchmark::State& state) {
    OpenEditor open(state, 0);
    if (!open.view) return;
    open.view.reset();
    run_host_timer(state, nullptr);
}
BENCHMARK(BM_ClosedEditorTick)->Unit(benchmark::kMicrosecond)->Iterations(ticks_per_run);

} // namespace
