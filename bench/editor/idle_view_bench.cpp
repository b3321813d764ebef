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

// One timer tick of an open editor on which nothing moves, on the page of the
// argument (0 Nodes, 1 Exciter, 2 Modulation).
void BM_IdleEditorTick(benchmark::State& state) {
    Window window;
    if (!window.display) {
        state.SkipWithError("no X display");
        return;
    }
    BenchEditor shared;
    fw::gui::RecordingSetter setter;
    auto view =
        fw::gui::EditorView::open(*shared.editor, {fw::gui::WindowApi::X11, window.parent}, setter);
    if (!view) {
        state.SkipWithError("no editor window");
        return;
    }
    quorvin::editor::slots::selected_tab.set(view->session().context().memory(),
                                             static_cast<uint8_t>(state.range(0)));
    for (int i = 0; i < 10; ++i)
        view->on_timer();
    const uint64_t presented_before = view->presented_frames();
    const double process_before = process_cpu_us();
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        view->on_fd_ready();
        view->on_timer();
        next += std::chrono::milliseconds(fw::gui::EditorView::frame_interval_ms);
        state.PauseTiming();
        std::this_thread::sleep_until(next);
        state.ResumeTiming();
    }
    state.counters["process_cpu_us"] =
        (process_cpu_us() - process_before) / static_cast<double>(state.iterations());
    state.counters["presented"] = static_cast<double>(view->presented_frames() - presented_before) /
                                  static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleEditorTick)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(667)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

} // namespace
