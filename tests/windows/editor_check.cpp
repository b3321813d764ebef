// The editor on Windows, run under wine on a virtual X display: the plug-in's window embedded in
// a host's window through CLAP and VST3, its frames driven by its own timer in the host's
// message loop, its picture against the Linux editor's, real Win32 input reaching the host as
// parameter changes (through a probe plug-in whose editor answers to input in known ways), and
// teardown in the orders hosts use, including the broken ones.
//
//   quorvin_windows_editor_check <Quorvin.clap> <Quorvin.vst3> <probe .clap> <probe .vst3>
//                                <output folder> [--reference LINUX.png]
//
// The pictures are written to the output folder (editor-windows-clap.png, -vst3.png, and
// editor-windows-nodes-2.png, -4, -8 of the Nodes page, and -exciter, -modulation and their
// -frozen pictures of the other pages).
#ifndef UNICODE
#define UNICODE
#endif
#include "allocation_watch.h"
#include "check_report.h"
#include "input_actions.h"
#include "plugin_instance.h"
#include "render.h"
#include "run_loop.h"
#include "screenshot.h"

#include "clap/abi.h"
#include "framework/gui/win32/win32_input.h"
#include "params/param_map.h"
#include "vst3/abi.h"

#include <windows.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quorvin::host;
using quorvin::windows_tests::AllocationWatch;
using quorvin::windows_tests::CheckReport;
using quorvin::windows_tests::Standard;
using quorvin::windows_tests::with_label;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t editor_width = 900;
constexpr uint32_t editor_height = 580;

// ---- The host's side: windows and the message loop ----------------------------------------

// Key messages that reached the host's window, in order: the editor hands on what it does not
// want.
std::vector<std::pair<UINT, WPARAM>>& host_keys() {
    static std::vector<std::pair<UINT, WPARAM>> keys;
    return keys;
}

LRESULT CALLBACK host_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) host_keys().push_back({msg, wp});
    return DefWindowProcW(hwnd, msg, wp, lp);
}

class HostWindow {
public:
    HostWindow() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = host_window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = L"editor_check_host";
        RegisterClassExW(&wc);
    }
    ~HostWindow() { destroy(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Hosts keep their windows and open editors in them again: a second call hands out the
    // same window. (Closing a top-level window under wine without a window manager takes a
    // second of waiting, too.)
    uintptr_t create(uint32_t width, uint32_t height) {
        if (window_) return reinterpret_cast<uintptr_t>(window_);
        window_ = CreateWindowExW(0, L"editor_check_host", L"host", WS_POPUP | WS_VISIBLE, 0, 0,
                                  int(width), int(height), nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        SetForegroundWindow(window_);
        return reinterpret_cast<uintptr_t>(window_);
    }
    MakeParentWindow maker() {
        return [this](uint32_t w, uint32_t h) { return create(w, h); };
    }
    void destroy() {
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
    }
    HWND get() const { return window_; }
    HWND editor() const { return window_ ? GetWindow(window_, GW_CHILD) : nullptr; }

private:
    HWND window_ = nullptr;
};

// Runs the host's message loop; counts the timer messages dispatched to children of `parent`.
int pump(std::chrono::milliseconds duration, HWND parent = nullptr) {
    int timer_messages = 0;
    const auto end = std::chrono::steady_clock::now() + duration;
    do {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (parent && msg.message == WM_TIMER && GetParent(msg.hwnd) == parent)
                ++timer_messages;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    } while (std::chrono::steady_clock::now() < end);
    return timer_messages;
}

int windows_of_this_thread() {
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND, LPARAM counter) -> BOOL {
            ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// ---- Real input, as the window system delivers it --------------------------------------------

void send_mouse(DWORD flags, HWND over, int x, int y, DWORD data = 0) {
    POINT at{x, y};
    ClientToScreen(over, &at);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = LONG(std::lround(at.x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1)));
    input.mi.dy = LONG(std::lround(at.y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1)));
    input.mi.mouseData = data;
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof(input));
}

// ---- Pictures ---------------------------------------------------------------------------------

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

std::optional<Picture> load_png(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (!data) return std::nullopt;
    Picture p{w, h, std::vector<unsigned char>(data, data + std::size_t(w) * h * 3)};
    stbi_image_free(data);
    return p;
}

// The share of pixels that differ from the most common colour, in per cent.
double drawn_share(const Picture& p) {
    std::map<uint32_t, std::size_t> counts;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        ++counts[uint32_t(p.rgb[i]) << 16 | uint32_t(p.rgb[i + 1]) << 8 | p.rgb[i + 2]];
    std::size_t most = 0;
    for (const auto& [colour, n] : counts)
        most = std::max(most, n);
    const std::size_t pixels = p.rgb.size() / 3;
    return pixels ? 100.0 * double(pixels - most) / double(pixels) : 0.0;
}

struct Comparison {
    std::size_t pixels = 0;
    std::size_t identical = 0;
    std::size_t close = 0; // every channel within 16
    int largest = 0;
};

Comparison compare(const Picture& a, const Picture& b) {
    Comparison c;
    c.pixels = a.rgb.size() / 3;
    for (std::size_t i = 0; i < c.pixels; ++i) {
        int worst = 0;
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(a.rgb[i * 3 + k]) - int(b.rgb[i * 3 + k])));
        c.identical += worst == 0;
        c.close += worst <= 16;
        c.largest = std::max(c.largest, worst);
    }
    return c;
}

std::string percent(std::size_t part, std::size_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f %%", whole ? 100.0 * double(part) / double(whole) : 0.0);
    return text;
}

// ---- Audio beside the editor ------------------------------------------------------------------

// A note through a fresh activation: the plug-in still makes sound.
float note_peak(PluginInstance& instance) {
    if (!instance.activate(48000.0, 512)) return 0.0f;
    RenderSettings settings;
    settings.frames = 24000;
    settings.input = InputSignal::Noise;
    HostEvent on;
    on.kind = HostEvent::Kind::NoteOn;
    on.frame = 100;
    on.key = 60;
    on.velocity = 1.0;
    settings.events.push_back(on);
    const RenderResult result = render(instance, settings);
    instance.deactivate();
    float peak = 0.0f;
    for (std::size_t i = 0; i < result.left.size(); ++i)
        peak = std::max({peak, std::fabs(result.left[i]), std::fabs(result.right[i])});
    return peak;
}

std::unique_ptr<PluginInstance> create_instance(const Standard& s, std::string& error,
                                                std::unique_ptr<PluginModule>& module) {
    module = open_module(s.path, error);
    if (!module) return nullptr;
    const auto listings = module->list();
    if (listings.empty()) {
        error = "no plug-in in the module";
        return nullptr;
    }
    return module->create(listings.front().id);
}

// ---- The plug-in's own editor ----------------------------------------------------------------

// The plug-in through `s`, or none, with the reason reported under `what`.
std::unique_ptr<PluginInstance> load_plugin(CheckReport& report, const Standard& s,
                                            std::unique_ptr<PluginModule>& module,
                                            const char* what = "the plug-in loads") {
    std::string error;
    auto instance = create_instance(s, error, module);
    report.expect(instance != nullptr, with_label(s, what), error);
    return instance;
}

void check_picture(CheckReport& report, const Standard& s, const std::string& out_folder,
                   const std::optional<Picture>& reference) {
    std::unique_ptr<PluginModule> module;
    auto instance = load_plugin(report, s, module);
    if (!instance) return;
    std::string error;

    const std::string png = out_folder + "/editor-windows-" +
                            (s.label == "CLAP" ? std::string("clap") : std::string("vst3")) +
                            ".png";
    ScreenshotReport shot;
    const bool written = write_editor_screenshot(*instance, png, shot, error, 400ms);
    for (const std::string& line : instance->take_host_log())
        error += "; the plug-in logged: " + line;
    if (!report.expect(written, with_label(s, "the editor opens and its picture is captured"),
                       error))
        return;
    report.expect(shot.embedded && shot.width == editor_width && shot.height == editor_height,
                  with_label(s, "the editor is a visible 900 x 580 child window of the host's"),
                  std::to_string(shot.width) + " x " + std::to_string(shot.height));
    report.expect(shot.timer_messages >= 8,
                  with_label(s, "its own timer draws frames from the host's message loop (" +
                                    std::to_string(shot.timer_messages) + " in 400 ms)"));
    std::printf("# %s: picture %s, %s\n", s.label.c_str(), png.c_str(),
                shot.from_gl_frame
                    ? ("read back from the editor's OpenGL frame; " + shot.screen_note).c_str()
                    : "taken from the screen");

    const auto picture = load_png(png);
    if (!report.expect(picture && picture->width == int(editor_width) &&
                           picture->height == int(editor_height),
                       with_label(s, "the picture is 900 x 580")))
        return;
    const double drawn = drawn_share(*picture);
    char drawn_text[64];
    std::snprintf(drawn_text, sizeof drawn_text, "%.1f %% of it drawn", drawn);
    report.expect(drawn > 2.0, with_label(s, std::string("the picture is not blank (") +
                                                 drawn_text + " over the background)"));
    if (!reference) {
        std::printf("# %s: no Linux picture to compare with\n", s.label.c_str());
        return;
    }
    if (!report.expect(reference->width == picture->width && reference->height == picture->height,
                       with_label(s, "the Linux picture has the same size")))
        return;
    const Comparison c = compare(*picture, *reference);
    const std::string summary =
        std::to_string(c.identical) + " of " + std::to_string(c.pixels) + " pixels identical (" +
        percent(c.identical, c.pixels) + "), " + percent(c.close, c.pixels) +
        " within 16 levels, largest difference " + std::to_string(c.largest);
    // Pixel for pixel the same layout: nearly every pixel equal, the rest close.
    report.expect(c.close * 1000 >= c.pixels * 995,
                  with_label(s, "the picture matches the Linux editor's: " + summary));
}

void check_teardown(CheckReport& report, const Standard& s) {
    std::unique_ptr<PluginModule> module;
    auto instance = load_plugin(report, s, module);
    if (!instance) return;
    std::string error;
    RunLoop loop;

    {
        // The host closes its window first and only then tells the plug-in.
        HostWindow host;
        auto editor = instance->open_editor(loop, host.maker(), error);
        if (!report.expect(editor != nullptr, with_label(s, "the editor opens"), error)) return;
        pump(100ms);
        const HWND child = host.editor();
        host.destroy();
        pump(50ms);
        const bool gone = child && !IsWindow(child);
        editor.reset();
        report.expect(gone, with_label(s, "the host's window destroyed before the detach takes "
                                          "the editor's with it, and the detach after is safe"));
    }
    {
        // The host's window has to be a window.
        const auto bogus = [](uint32_t, uint32_t) { return uintptr_t(0x4242); };
        auto editor = instance->open_editor(loop, bogus, error);
        report.expect(editor == nullptr,
                      with_label(s, "a host handle that is no window is refused, no editor shown"));
        const auto log = instance->take_host_log();
        if (s.label == "CLAP")
            report.expect(!log.empty() && log.back().find("not a window") != std::string::npos,
                          with_label(s, "the refusal is written to the host's log"),
                          log.empty() ? "nothing logged" : log.back());
        editor.reset();
    }

    // Opened and closed many times, nothing stays behind: no window and no heap block of the
    // plug-in's (counted at its calls into the C run-time).
    const std::string file = s.path.substr(s.path.find_last_of("/\\") + 1);
    AllocationWatch watch(GetModuleHandleA(file.c_str()));
    HostWindow host;
    const auto cycle = [&] {
        auto editor = instance->open_editor(loop, host.maker(), error);
        pump(45ms); // a few frames
        const bool ok = editor != nullptr && host.editor() != nullptr;
        editor.reset();
        pump(0ms);
        return ok && host.editor() == nullptr;
    };
    for (int i = 0; i < 3; ++i)
        cycle();        // driver and font caches settle
    long long held = 0; // what one open editor holds: font atlas, ImGui context, GL objects
    {
        const long long closed = AllocationWatch::live_blocks();
        auto editor = instance->open_editor(loop, host.maker(), error);
        pump(45ms);
        held = AllocationWatch::live_blocks() - closed;
    }
    pump(0ms);
    const int windows_before = windows_of_this_thread();
    const long long blocks_before = AllocationWatch::live_blocks();
    int opened = 0;
    for (int i = 0; i < 20; ++i)
        opened += cycle();
    const long long left = AllocationWatch::live_blocks() - blocks_before;
    report.expect(opened == 20, with_label(s, "the editor opens and closes 20 times"));
    report.expect(windows_of_this_thread() == windows_before,
                  with_label(s, "no window of the editor outlives its closing"));
    report.expect(watch.installed() && held > 0 && left == 0,
                  with_label(s, "no heap block of the plug-in outlives 20 openings (" +
                                    std::to_string(left) + " left; one open editor holds " +
                                    std::to_string(held) + ")"));

    const float peak = note_peak(*instance);
    report.expect(peak > 0.001f,
                  with_label(s, "the audio is untouched by all this (a note peaks at " +
                                    std::to_string(peak) + ")"));
}

// ---- Teardown orders through the raw standards ------------------------------------------------

struct NullClapHost {
    NullClapHost() {
        host.clap_version = fw::clap::CLAP_VERSION;
        host.name = "raw host";
        host.vendor = host.url = host.version = "";
        host.get_extension = [](const fw::clap::clap_host_t*, const char*) -> const void* {
            return nullptr;
        };
        host.request_restart = host.request_process =
            host.request_callback = [](const fw::clap::clap_host_t*) {};
    }
    fw::clap::clap_host_t host{};
};

void check_raw_clap_teardown(CheckReport& report, const std::string& path) {
    using namespace fw::clap;
    HMODULE library = LoadLibraryA(path.c_str());
    const auto* entry =
        library
            ? reinterpret_cast<const clap_plugin_entry_t*>(GetProcAddress(library, "clap_entry"))
            : nullptr;
    if (!report.expect(entry && entry->init(path.c_str()), "CLAP: the entry loads")) return;
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    NullClapHost host;
    const auto make = [&] {
        const clap_plugin_t* plugin = factory->create_plugin(factory, &host.host, descriptor->id);
        plugin->init(plugin);
        return plugin;
    };
    const auto gui_of = [](const clap_plugin_t* p) {
        return static_cast<const clap_plugin_gui_t*>(p->get_extension(p, CLAP_EXT_GUI));
    };
    const auto parent_of = [](const HostWindow& host_window) {
        clap_window_t w{};
        w.api = CLAP_WINDOW_API_WIN32;
        w.win32 = host_window.get();
        return w;
    };

    const clap_plugin_t* plugin = make();
    const clap_plugin_gui_t* gui = gui_of(plugin);
    report.expect(gui && gui->is_api_supported(plugin, "win32", false) &&
                      !gui->is_api_supported(plugin, "win32", true) &&
                      !gui->is_api_supported(plugin, "x11", false) && !gui->can_resize(plugin),
                  "CLAP: the gui is \"win32\", embedded only, not resizable");
    uint32_t w = 0, h = 0;
    report.expect(gui->create(plugin, "win32", false) && gui->get_size(plugin, &w, &h) &&
                      w == editor_width && h == editor_height,
                  "CLAP: the gui reports 900 x 580");
    gui->destroy(plugin);
    report.expect(true, "CLAP: created and destroyed without a parent");

    HostWindow host_window;
    host_window.create(w, h);
    {
        const clap_window_t parent = parent_of(host_window);
        gui->create(plugin, "win32", false);
        const bool attached = gui->set_parent(plugin, &parent) && gui->show(plugin);
        pump(60ms);
        const bool hidden = gui->hide(plugin) && !IsWindowVisible(host_window.editor());
        gui->show(plugin);
        gui->destroy(plugin);
        gui->destroy(plugin);
        report.expect(attached && hidden && host_window.editor() == nullptr,
                      "CLAP: shown, hidden, then destroyed twice: the window goes once");
    }
    {
        // A host that destroys the plug-in with its editor still open.
        const clap_window_t parent = parent_of(host_window);
        gui->create(plugin, "win32", false);
        gui->set_parent(plugin, &parent);
        pump(60ms);
        plugin->destroy(plugin);
        plugin = nullptr;
        report.expect(host_window.editor() == nullptr,
                      "CLAP: destroying the plug-in with its editor open closes the window");
    }
    entry->deinit();
    FreeLibrary(library);
}

void check_raw_vst3_teardown(CheckReport& report, const std::string& bundle) {
    using namespace fw::vst3;
    const std::string path = bundle + "/Contents/x86_64-win/Quorvin.vst3";
    HMODULE library = LoadLibraryA(path.c_str());
    using GetFactory = IPluginFactory* (*)();
    const auto get_factory = library ? reinterpret_cast<GetFactory>(reinterpret_cast<void*>(
                                           GetProcAddress(library, "GetPluginFactory")))
                                     : nullptr;
    IPluginFactory* factory = get_factory ? get_factory() : nullptr;
    if (!report.expect(factory != nullptr, "VST3: the factory loads")) return;
    PClassInfo info{};
    factory->vtbl->get_class_info(factory, 0, &info);
    void* object = nullptr;
    factory->vtbl->create_instance(
        factory, info.cid, reinterpret_cast<const char*>(iid::IEditController.bytes), &object);
    auto* controller = static_cast<IEditController*>(object);
    if (!report.expect(controller != nullptr, "VST3: an edit controller is made")) return;
    controller->vtbl->base.initialize(controller, nullptr);
    const auto make_view = [&] {
        return reinterpret_cast<IPlugView*>(
            controller->vtbl->create_view(controller, kViewTypeEditor));
    };

    IPlugView* view = make_view();
    ViewRect rect{};
    ViewRect other{0, 0, 640, 480};
    ViewRect own{0, 0, int32_t(editor_width), int32_t(editor_height)};
    report.expect(
        view && view->vtbl->is_platform_type_supported(view, kPlatformTypeHWND) == kResultTrue &&
            view->vtbl->is_platform_type_supported(view, kPlatformTypeX11EmbedWindowID) ==
                kResultFalse &&
            view->vtbl->can_resize(view) == kResultFalse &&
            view->vtbl->get_size(view, &rect) == kResultOk &&
            rect.right - rect.left == int32_t(editor_width) &&
            rect.bottom - rect.top == int32_t(editor_height) &&
            view->vtbl->on_size(view, &other) != kResultOk &&
            view->vtbl->on_size(view, &own) == kResultOk,
        "VST3: the view embeds into \"HWND\" only, 900 x 580, not resizable");
    report.expect(release(view) == 0, "VST3: a view released without being attached goes");

    HostWindow host_window;
    host_window.create(editor_width, editor_height);
    {
        view = make_view();
        const bool attached =
            view->vtbl->attached(view, host_window.get(), kPlatformTypeHWND) == kResultOk;
        pump(60ms);
        const bool first = view->vtbl->removed(view) == kResultOk;
        const bool second = view->vtbl->removed(view) == kResultFalse;
        report.expect(attached && first && second && host_window.editor() == nullptr,
                      "VST3: attached, removed, removed again: the second is refused, no crash");
        report.expect(view->vtbl->attached(view, host_window.get(), kPlatformTypeHWND) ==
                              kResultOk &&
                          host_window.editor() != nullptr,
                      "VST3: the same view attaches again");
        pump(30ms);
        release(view); // the host forgets removed(): the view closes its window as it goes
        report.expect(host_window.editor() == nullptr,
                      "VST3: a view released while attached closes its window");
    }
    {
        view = make_view();
        const bool attached = view->vtbl->attached(view, reinterpret_cast<void*>(uintptr_t(0x4242)),
                                                   kPlatformTypeHWND) == kResultOk;
        report.expect(!attached && host_window.editor() == nullptr,
                      "VST3: attaching to a handle that is no window fails cleanly");
        release(view);
    }
    controller->vtbl->base.terminate(controller);
    release(controller);
    release(factory);
    using ExitDll = bool (*)();
    if (auto exit_dll =
            reinterpret_cast<ExitDll>(reinterpret_cast<void*>(GetProcAddress(library, "ExitDll"))))
        exit_dll();
    FreeLibrary(library);
}

// ---- Input through the probe plug-in ---------------------------------------------------------

const ParamInfo* param_named(const std::vector<ParamInfo>& params, const char* identifier) {
    const uint32_t id = fw::param_hash(identifier);
    for (const auto& p : params)
        if (p.id == id) return &p;
    return nullptr;
}

// The last value the plug-in reported for `param`, as a fraction of its range.
std::optional<double> last_reported(const std::vector<ParamChange>& changes, const ParamInfo& p) {
    std::optional<double> value;
    for (const auto& c : changes)
        if (c.id == p.id) value = (c.value - p.min) / (p.max - p.min);
    return value;
}

void check_input(CheckReport& report, const Standard& s) {
    std::unique_ptr<PluginModule> module;
    auto instance = load_plugin(report, s, module, "the probe plug-in loads");
    if (!instance) return;
    std::string error;
    const auto params = instance->params();
    const ParamInfo* gain = param_named(params, "gain");
    const ParamInfo* steps = param_named(params, "steps");
    if (!report.expect(gain && steps, with_label(s, "the probe has its parameters"))) return;

    RunLoop loop;
    HostWindow host;
    auto editor = instance->open_editor(loop, host.maker(), error);
    if (!report.expect(editor != nullptr, with_label(s, "the probe's editor opens"), error)) return;
    const HWND child = host.editor();
    pump(100ms);
    instance->take_reported_changes();
    instance->take_reported_edits();

    // A drag with the real pointer, from a tenth of the width to the middle.
    send_mouse(0, child, 90, 290);
    pump(50ms);
    send_mouse(MOUSEEVENTF_LEFTDOWN, child, 90, 290);
    pump(50ms);
    for (int x : {180, 270, 360, 450}) {
        send_mouse(0, child, x, 300);
        pump(40ms);
    }
    send_mouse(MOUSEEVENTF_LEFTUP, child, 450, 300);
    pump(50ms);
    const auto dragged = last_reported(instance->take_reported_changes(), *gain);
    report.expect(dragged && std::fabs(*dragged - 0.5) < 0.01,
                  with_label(s, "a drag with the pointer sets the gain, and the host is told"),
                  dragged ? std::to_string(*dragged) : std::string("nothing reported"));
    // The editor's own timer ends the gesture once its sets have stopped.
    pump(200ms);
    quorvin::host::GestureLedger gestures;
    for (const auto& edit : instance->take_reported_edits())
        gestures.add(edit.kind, edit.id);
    const auto drag = gestures.counts(gain->id);
    report.expect(drag.begins == 1 && drag.ends == 1 && drag.values >= 1 &&
                      gestures.open().empty() && gestures.faults().empty(),
                  with_label(s, "the drag reaches the host as one gesture, ended once it stops"),
                  std::to_string(drag.begins) + " begins, " + std::to_string(drag.values) +
                      " values, " + std::to_string(drag.ends) + " ends");

    // The pointer over the right quarter asks for a pointing hand.
    send_mouse(0, child, 800, 300);
    pump(60ms);
    const bool hand = GetCursor() == LoadCursorW(nullptr, IDC_HAND);
    send_mouse(0, child, 100, 300);
    pump(60ms);
    const bool arrow = GetCursor() == LoadCursorW(nullptr, IDC_ARROW);
    report.expect(hand && arrow, with_label(s, "the pointer's shape follows the editor"));

    // Wheel messages go to the window with the focus; a host hands them on to the editor.
    const double gain_before =
        (instance->param_value(gain->id).value_or(0) - gain->min) / (gain->max - gain->min);
    POINT at{450, 300};
    ClientToScreen(child, &at);
    SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(at.x, at.y));
    pump(60ms);
    const auto wheeled = last_reported(instance->take_reported_changes(), *gain);
    report.expect(wheeled && std::fabs(*wheeled - (gain_before + 0.1)) < 0.01,
                  with_label(s, "a wheel step reaches the editor"),
                  wheeled ? std::to_string(*wheeled) : std::string("nothing reported"));

    // Keys the editor does not want go to the host's window.
    // (The host's loop translates the key into its character, as hosts' loops do.)
    host_keys().clear();
    PostMessageW(child, WM_KEYDOWN, 'Q', 0x00100001);
    pump(60ms);
    const auto keys = host_keys();
    report.expect(keys.size() == 2 && keys[0] == std::pair<UINT, WPARAM>{WM_KEYDOWN, 'Q'} &&
                      keys[1] == std::pair<UINT, WPARAM>{WM_CHAR, 'q'},
                  with_label(s, "keys the editor does not want go to the host"),
                  std::to_string(keys.size()) + " key messages reached the host");

    // A text field takes the keyboard while it is edited.
    send_mouse(MOUSEEVENTF_RIGHTDOWN, child, 100, 300);
    pump(40ms);
    send_mouse(MOUSEEVENTF_RIGHTUP, child, 100, 300);
    pump(100ms);
    const bool focused = GetFocus() == child;
    host_keys().clear();
    for (WORD key : {WORD('A'), WORD('B')}) {
        INPUT press[2]{};
        press[0].type = press[1].type = INPUT_KEYBOARD;
        press[0].ki.wVk = press[1].ki.wVk = key;
        press[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, press, sizeof(INPUT));
        pump(50ms);
    }
    const auto typed = last_reported(instance->take_reported_changes(), *steps);
    report.expect(focused && host_keys().empty() && typed && std::fabs(*typed - 4.0 / 12.0) < 1e-6,
                  with_label(s, "while a text field is edited the editor has the keyboard"),
                  std::string(focused ? "" : "no focus; ") + std::to_string(host_keys().size()) +
                      " keys to the host; " +
                      (typed ? std::to_string(*typed) : std::string("nothing reported")));
    editor.reset();
}

// The host hides or minimises its window: the probe's editor builds no frame (and so draws none)
// until the window is shown or restored, and then draws at once.
void check_hidden(CheckReport& report, const Standard& s) {
    std::unique_ptr<PluginModule> module;
    auto instance = load_plugin(report, s, module, "the probe plug-in loads");
    if (!instance) return;
    HMODULE probe_library = LoadLibraryA(s.path.c_str()); // the module loaded above, once more
    using FrameCount = int (*)();
    const auto frames = reinterpret_cast<FrameCount>(
        reinterpret_cast<void*>(GetProcAddress(probe_library, "editor_probe_frames")));
    RunLoop loop;
    HostWindow host;
    std::string error;
    auto editor = instance->open_editor(loop, host.maker(), error);
    if (report.expect(frames && editor, with_label(s, "the probe's editor opens"), error)) {
        pump(60ms);
        const struct {
            const char* name;
            int hide;
            int show;
        } hidings[] = {{"minimised", SW_MINIMIZE, SW_RESTORE}, {"hidden", SW_HIDE, SW_SHOW}};
        for (const auto& hiding : hidings) {
            const int before = frames();
            ShowWindow(host.get(), hiding.hide);
            pump(100ms);
            const int while_hidden = frames() - before;
            ShowWindow(host.get(), hiding.show);
            pump(45ms);
            const int after = frames() - before - while_hidden;
            report.expect(while_hidden == 0 && after > 0,
                          with_label(s, std::string("the host's window ") + hiding.name +
                                            ": no frame, then frames again once shown"),
                          std::to_string(while_hidden) + " frames while " + hiding.name + ", " +
                              std::to_string(after) + " after");
        }
    }
    editor.reset();
    FreeLibrary(probe_library);
}

// ---- The save dialog's text editing ---------------------------------------------------------

// One press and release of `key` through the real keyboard, with Ctrl held when `ctrl`.
void send_key(WORD key, bool ctrl = false) {
    std::vector<INPUT> inputs;
    const auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (ctrl) add(VK_CONTROL, false);
    add(key, false);
    add(key, true);
    if (ctrl) add(VK_CONTROL, true);
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    pump(60ms);
}

void send_click(HWND over, int x, int y) {
    send_mouse(0, over, x, y);
    pump(40ms);
    send_mouse(MOUSEEVENTF_LEFTDOWN, over, x, y);
    pump(40ms);
    send_mouse(MOUSEEVENTF_LEFTUP, over, x, y);
    pump(80ms);
}

// The save dialog opened a second time takes undo, select-all, the clipboard and redo as a fresh
// field, and saves what they leave: "hello" typed and cancelled, then in the new opening Ctrl+Z,
// "a", Ctrl+A, Ctrl+C, End, Ctrl+V, Ctrl+Z, Ctrl+Y and "b" leave "aab". Positions are the
// editor's layout at its defaults.
void check_save_dialog_editing(CheckReport& report, const Standard& s) {
    std::unique_ptr<PluginModule> module;
    auto instance = load_plugin(report, s, module);
    if (!instance) return;
    std::string error;
    RunLoop loop;
    HostWindow host;
    auto editor = instance->open_editor(loop, host.maker(), error);
    if (!report.expect(editor != nullptr, with_label(s, "the editor opens"), error)) return;
    const HWND child = host.editor();
    pump(300ms);
    const auto open_dialog = [&] {
        send_click(child, 744, 42); // the preset selector
        send_click(child, 610, 70); // "+ Save Preset"
    };
    open_dialog();
    for (WORD key : {'H', 'E', 'L', 'L', 'O'})
        send_key(key);
    send_click(child, 352, 338); // Cancel
    open_dialog();
    send_key('Z', true);
    send_key('A');
    send_key('A', true);
    send_key('C', true);
    send_key(VK_END);
    send_key('V', true);
    send_key('Z', true);
    send_key('Y', true);
    send_key('B');
    send_click(child, 551, 338); // Save
    pump(100ms);
    editor.reset();

    const wchar_t* roaming = _wgetenv(L"APPDATA");
    const std::wstring file = std::wstring(roaming ? roaming : L"") +
                              L"\\Corvalent & Quill\\Quorvin\\Presets\\aab.quorvin";
    const bool saved = GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    report.expect(saved,
                  with_label(s, "undo, the clipboard and redo in a reopened save dialog edit "
                                "its name as typed"),
                  "no aab.quorvin in the roaming presets folder");
    DeleteFileW(file.c_str()); // the browser pictures later show no user presets
}

// ---- Native messages into input events, as X11 events become them -----------------------------

// The messages that report `action` to the editor's window, the way Windows delivers them (the
// character of a key comes as the WM_CHAR the host's loop makes of it).
void send_action(HWND window, const input_actions::Action& action, fw::gui::Win32InputState& state,
                 fw::gui::InputQueue& queue) {
    using K = input_actions::Action::Kind;
    BYTE keys[256] = {};
    const auto hold = [&](int vk, bool held) { keys[vk] = held ? 0x80 : 0; };
    hold(VK_CONTROL, action.modifiers.ctrl);
    hold(VK_LCONTROL, action.modifiers.ctrl);
    hold(VK_SHIFT, action.modifiers.shift);
    hold(VK_LSHIFT, action.modifiers.shift);
    hold(VK_MENU, action.modifiers.alt);
    hold(VK_LMENU, action.modifiers.alt);
    hold(VK_LWIN, action.modifiers.super);
    SetKeyboardState(keys);
    const auto send = [&](UINT msg, WPARAM wp, LPARAM lp) {
        fw::gui::translate_win32_message(window, msg, wp, lp, state, queue);
    };
    const LPARAM at = MAKELPARAM(action.x, action.y);
    const bool left = action.button == fw::gui::MouseButton::Left;
    const bool right = action.button == fw::gui::MouseButton::Right;
    switch (action.kind) {
    case K::Move:
        send(WM_MOUSEMOVE, 0, at);
        break;
    case K::Press:
        send(left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN, 0, at);
        break;
    case K::Release:
        send(left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP, 0, at);
        break;
    case K::Wheel: {
        POINT screen{action.x, action.y}; // the wheel's position comes in screen coordinates
        ClientToScreen(window, &screen);
        const LPARAM where = MAKELPARAM(screen.x, screen.y);
        if (action.wheel_y != 0)
            send(WM_MOUSEWHEEL, MAKEWPARAM(0, action.wheel_y * WHEEL_DELTA), where);
        else // Windows counts a tilt to the right as positive
            send(WM_MOUSEHWHEEL, MAKEWPARAM(0, -action.wheel_x * WHEEL_DELTA), where);
        break;
    }
    case K::Leave:
        send(WM_MOUSELEAVE, 0, 0);
        break;
    case K::KeyDown:
        send(WM_KEYDOWN, action.virtual_key, 1 | (action.extended ? 1 << 24 : 0));
        if (action.character) send(WM_CHAR, action.character, 1);
        break;
    case K::KeyUp:
        send(WM_KEYUP, action.virtual_key, LPARAM(1 | (action.extended ? 1 << 24 : 0) | 3u << 30));
        break;
    case K::FocusGained:
        send(WM_SETFOCUS, 0, 0);
        break;
    case K::FocusLost:
        send(WM_KILLFOCUS, 0, 0);
        break;
    }
}

void check_input_translation(CheckReport& report) {
    HostWindow host;
    const HWND window = reinterpret_cast<HWND>(host.create(editor_width, editor_height));
    int matching = 0;
    std::string first_mismatch;
    const auto actions = input_actions::actions();
    for (const input_actions::Action& action : actions) {
        fw::gui::Win32InputState state;
        fw::gui::InputQueue queue;
        send_action(window, action, state, queue);
        if (input_actions::same(queue.pending(), action.expected))
            ++matching;
        else if (first_mismatch.empty())
            first_mismatch =
                std::string(action.what) + ": " + input_actions::describe(queue.pending());
    }
    BYTE released[256] = {};
    SetKeyboardState(released);
    report.expect(matching == int(actions.size()),
                  "Win32 messages become the input events X11 events become (" +
                      std::to_string(matching) + " of " + std::to_string(actions.size()) +
                      " actions)",
                  first_mismatch);
}

} // namespace

namespace {

// A parameter's plain value as a host sets it.
struct Setting {
    const char* id;
    double plain;
};

// The editor's picture in `png` once the plug-in has taken `settings` and a note (the nodes
// ring, the meters light, a freeze is published) and the editor has run `steps`; `what` names
// it in the report. False when the plug-in did not load, which ends the caller's scenes.
bool keep_scene_picture(CheckReport& report, const Standard& s,
                        const std::vector<Setting>& settings, const std::string& png,
                        const std::string& what, const std::vector<ScreenshotStep>& steps = {}) {
    std::unique_ptr<PluginModule> module;
    auto instance = load_plugin(report, s, module);
    if (!instance) return false;
    std::string error;
    bool set = true;
    for (const Setting& setting : settings)
        set = instance->set_param(fw::param_hash(setting.id), setting.plain) && set;
    note_peak(*instance);
    ScreenshotReport shot;
    const bool written = write_editor_screenshot(*instance, png, shot, error, 400ms, steps);
    if (!report.expect(set && written, with_label(s, what + " is captured"), error)) return true;
    const auto picture = load_png(png);
    report.expect(picture && drawn_share(*picture) > 2.0, with_label(s, what + " is not blank"));
    std::printf("# %s: picture %s\n", s.label.c_str(), png.c_str());
    return true;
}

// The Nodes page with 2, 4 and 8 nodes, links and a mute, as a host's values set them and a note
// left the nodes' levels: editor-windows-nodes-N.png in the output folder.
void keep_nodes_pictures(CheckReport& report, const Standard& s, const std::string& out_folder) {
    struct Scene {
        const char* nodes;
        std::vector<Setting> settings;
    };
    // Pair bits: (1,2) 0, (1,5) 3, (2,3) 7, (3,4) 13, (4,7) 20, (6,8) 26 in node numbers.
    const Scene scenes[] = {
        {"2", {{"node_count", 2}, {"node_links", 1}, {"mute_2", 1}}},
        {"4", {{"node_count", 4}, {"node_links", 1 | 1 << 13}, {"mute_3", 1}}},
        {"8",
         {{"node_count", 8},
          {"node_links", 1 << 3 | 1 << 7 | 1 << 20 | 1 << 26},
          {"mute_7", 1},
          {"delay_sync_1", 1}}},
    };
    for (const Scene& scene : scenes)
        if (!keep_scene_picture(report, s, scene.settings,
                                out_folder + "/editor-windows-nodes-" + scene.nodes + ".png",
                                std::string("the Nodes page with ") + scene.nodes + " nodes"))
            return;
}

// The Exciter and Modulation pages, frozen and not, after a note: the tab clicked as a user
// clicks it; editor-windows-<page>[-frozen].png in the output folder.
void keep_pages_pictures(CheckReport& report, const Standard& s, const std::string& out_folder) {
    struct Scene {
        const char* name;
        int tab_x; // the page's tab in the tab bar, at y 117
        std::vector<Setting> settings;
    };
    const Scene scenes[] = {
        {"exciter", 375, {{"exc_source", 3}, {"exc_level", 1}, {"exc_osc_decay", 2000}}},
        {"exciter-frozen", 375, {{"exc_source", 0}, {"freeze_mode", 1}, {"node_count", 8}}},
        {"modulation", 460, {{"exc_source", 3}, {"mod_depth", 0.7}, {"mod_shape", 1}}},
        {"modulation-frozen",
         460,
         {{"exc_source", 3},
          {"mod_depth", 1},
          {"mod_sync", 1},
          {"mod_division", 6},
          {"freeze_mode", 1},
          {"mute_3", 1}}},
    };
    for (const Scene& scene : scenes) {
        ScreenshotStep click;
        click.kind = ScreenshotStep::Kind::Click;
        click.x = scene.tab_x;
        click.y = 117;
        ScreenshotStep wait;
        wait.time = 300ms;
        if (!keep_scene_picture(report, s, scene.settings,
                                out_folder + "/editor-windows-" + scene.name + ".png",
                                std::string("the ") + scene.name + " page", {click, wait}))
            return;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: quorvin_windows_editor_check <Quorvin.clap> <Quorvin.vst3> "
                             "<probe.clap> <probe.vst3> <output folder> [--reference LINUX.png]\n");
        return 2;
    }
    const std::vector<Standard> plugin{{"CLAP", argv[1]}, {"VST3", argv[2]}};
    const std::vector<Standard> probe{{"CLAP", argv[3]}, {"VST3", argv[4]}};
    const std::string out_folder = argv[5];
    std::optional<Picture> reference;
    for (int i = 6; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--reference") reference = load_png(argv[i + 1]);

    CheckReport report;
    check_input_translation(report);
    // The time each part takes, for the test suite's budget.
    const auto start = std::chrono::steady_clock::now();
    const auto lap = [&](const char* part) {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf("# %s done at %.1f s\n", part, seconds.count());
    };
    for (const Standard& s : plugin) {
        check_picture(report, s, out_folder, reference);
        lap("picture");
        if (s.label == "CLAP") {
            keep_nodes_pictures(report, s, out_folder);
            lap("nodes pictures");
            keep_pages_pictures(report, s, out_folder);
            lap("pages pictures");
            check_save_dialog_editing(report, s);
            lap("save dialog");
        }
        check_teardown(report, s);
        lap("teardown");
    }
    check_raw_clap_teardown(report, argv[1]);
    check_raw_vst3_teardown(report, argv[2]);
    lap("raw teardown");
    for (const Standard& s : probe)
        check_input(report, s);
    lap("input");
    check_hidden(report, probe.front()); // the probe's CLAP file is its DLL
    lap("hidden");
    return report.exit_code();
}
