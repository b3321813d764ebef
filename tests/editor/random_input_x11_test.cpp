// Seeded random input on the editor's real X11 window under Xvfb while an audio thread runs the
// plug-in with notes and host automation, as a user trying everything on every page would:
// moves, clicks, double-clicks, drags with and without Shift and wheel steps, aimed mostly at
// what the last frame painted (tabs, knobs above their labels, nodes, menus, the preset browser
// and the save dialog), some past the window's edges or with the button kept down; editing keys
// and text beyond Latin-1 typed through a remapped keycode; the host's window hidden and shown or
// destroyed before the editor is closed, the editor closed and opened again, a second instance's
// editor taking the input in turn, saved and damaged states loaded and parameters set from
// outside, and presets saved into a folder of the test's own. After every step it checks what
// must hold whatever the input: every parameter finite and in range, node links within their 28
// bits, every value the editor sets in range, finite sound; and at the end every saved preset
// readable. The sanitizer build stops at the first bad access, Xlib's default handler at the
// first X error nothing trapped.
//
// QUORVIN_RANDOM_INPUT_SEEDS="first count" and QUORVIN_RANDOM_INPUT_STEPS widen a run by hand;
// QUORVIN_RANDOM_INPUT_TRACE=1 prints each step, to find the one a crash follows.
#include "editor/memory_slots.h"
#include "editor/node_links.h"
#include "editor/save_dialog.h"
#include "framework/gui/testing/draw_inspect.h"
#include "framework/params/state.h"
#include "plugin/quorvin.h"
#include "presets/preset_files.h"

#include <imgui.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
// Named before Xlib's macros take the word.
constexpr fw::ParamKind switch_kind = fw::ParamKind::Bool;
} // namespace

// Last: it brings Xlib's macros.
#include "presets_x11_window.h"

namespace {

namespace slots = quorvin::editor::slots;
namespace x11_host = fw::gui::x11_host;

constexpr int window_width = 900;
constexpr int window_height = 580;
// A knob stands this far above the middle of its label.
constexpr int knob_above_label = 28;

std::vector<uint32_t> seeds() {
    uint32_t first = 1, count = 8;
    if (const char* text = std::getenv("QUORVIN_RANDOM_INPUT_SEEDS"))
        std::sscanf(text, "%u %u", &first, &count);
    std::vector<uint32_t> out;
    for (uint32_t s = first; s < first + count; ++s)
        out.push_back(s);
    return out;
}

int steps_per_seed() {
    const char* text = std::getenv("QUORVIN_RANDOM_INPUT_STEPS");
    return text ? std::atoi(text) : 70;
}

// Characters typed through the remapped keycode, as the keysyms a layout gives them.
constexpr std::array<unsigned long, 11> foreign_keysyms = {
    0x00e9, // é
    0x00df, // ß
    0x00a0, // no-break space
    XK_EuroSign,
    0x010065e5, // 日
    0x0100d55c, // 한
    0x0101f600, // an emoji, beyond the 16-bit plane
    0x01000301, // a combining accent
    XK_dead_acute, XK_Multi_key, XK_F5,
};

struct Keystroke {
    unsigned long keysym;
    unsigned modifiers;
};

constexpr std::array<Keystroke, 24> editing_keys = {{
    {XK_z, ControlMask},
    {XK_y, ControlMask},
    {XK_Z, ControlMask | ShiftMask},
    {XK_a, ControlMask},
    {XK_c, ControlMask},
    {XK_x, ControlMask},
    {XK_v, ControlMask},
    {XK_Home, 0},
    {XK_End, 0},
    {XK_Delete, 0},
    {XK_BackSpace, 0},
    {XK_Escape, 0},
    {XK_Tab, 0},
    {XK_Return, 0},
    {XK_Left, 0},
    {XK_Right, 0},
    {XK_Up, 0},
    {XK_Down, 0},
    {XK_Left, ShiftMask},
    {XK_End, ShiftMask},
    {XK_Home, ShiftMask},
    {XK_BackSpace, ControlMask},
    {XK_Tab, ShiftMask},
    {XK_KP_Enter, 0},
}};

class RandomInputX11Test : public PresetsX11Window, public ::testing::WithParamInterface<uint32_t> {
protected:
    RandomInputX11Test() : PresetsX11Window("random_input") {}

    void SetUp() override {
        PresetsX11Window::SetUp();
        if (IsSkipped()) return;
        plugin = std::make_unique<quorvin::Quorvin>();
        // The editor shares the plug-in's objects, as a host's opening of it does.
        f.params = plugin->shared_params;
        f.viz = plugin->viz_data;
        f.state = plugin->editor_state;
        f.editor = plugin->editor();
        map = plugin->param_map();
        plugin->initialize({sample_rate, 1, block});
        spare = x11_host::spare_keycode(display);
        ASSERT_NE(spare, 0) << "the server's keyboard has a free keycode";
        rng.seed(GetParam());
        trace = std::getenv("QUORVIN_RANDOM_INPUT_TRACE") != nullptr;
        audio = std::thread([this, seed = GetParam()] { run_audio(seed); });
    }
    void TearDown() override {
        stop_audio = true;
        if (audio.joinable()) audio.join();
        if (spare) x11_host::map_keycode(display, spare, NoSymbol);
        other.view.reset();
        if (other.parent) XDestroyWindow(display, other.parent);
        PresetsX11Window::TearDown();
    }

    // The audio thread: blocks with notes and, now and then, a parameter automated by the host.
    void run_audio(uint32_t seed) {
        std::minstd_rand audio_rng(seed);
        std::array<float, block> left{}, right{};
        fw::NoteQueue notes;
        while (!stop_audio) {
            if (reset_pending.exchange(false)) plugin->reset();
            notes.clear();
            for (uint32_t n = audio_rng() % 3; n > 0; --n) {
                const bool on = audio_rng() % 2 == 0;
                notes.push({on ? fw::NoteEventKind::NoteOn : fw::NoteEventKind::NoteOff,
                            uint32_t(audio_rng() % block), uint8_t(36 + audio_rng() % 48),
                            on ? float(audio_rng() % 100 + 1) / 100.0f : 0.0f, 0});
            }
            if (audio_rng() % 8 == 0) {
                fw::Param& p = *map[audio_rng() % map.size()].param;
                p.set_normalized(double(audio_rng() % 1001) / 1000.0);
            }
            for (uint32_t i = 0; i < block; ++i)
                left[i] = right[i] = audio_rng() % 4 == 0 ? 0.1f : 0.0f;
            fw::StereoBuffer buffer{{left.data(), right.data()}, 2, block};
            fw::ProcessContext context{notes, {}};
            if (audio_rng() % 2 == 0) context.transport.tempo = 60.0 + audio_rng() % 120;
            plugin->process(buffer, context);
            for (uint32_t i = 0; i < block; ++i)
                if (!std::isfinite(left[i]) || !std::isfinite(right[i])) ++unfinite_samples;
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int pick(int count) { return int(rng() % uint32_t(count)); }
    bool chance(int one_in) { return pick(one_in) == 0; }
    void note(const std::string& what) {
        if (!trace) return;
        const bool keys = view && view->session().context().wants_keyboard();
        std::fprintf(stderr, "[seed %u step %d%s] %s\n", GetParam(), step, keys ? " keys" : "",
                     what.c_str());
    }

    // A point worth aiming at: inside a text the last frame painted, on the knob above it, on a
    // node, or anywhere in the window.
    WindowPoint target() {
        const int kind = pick(10);
        if (kind < 6) {
            const auto runs = painted_texts();
            if (!runs.empty()) {
                const auto& run = runs[std::size_t(pick(int(runs.size())))];
                const int x = int(run.bounds.min.x) + pick(std::max(1, int(run.bounds.width())));
                const int y = int(run.bounds.center().y) - (kind < 2 ? knob_above_label : 0);
                return clamp_to_window({x, y});
            }
        } else if (kind < 8) {
            if (const auto* links = slots::node_link_state.find(memory())) {
                const auto& rect = links->node_rects[std::size_t(pick(8))];
                if (rect)
                    return clamp_to_window({int((rect->min.x + rect->max.x) * 0.5f),
                                            int((rect->min.y + rect->max.y) * 0.5f)});
            }
        }
        // Now and then past the edges, where a drag that left the window goes on.
        if (chance(8)) return {pick(window_width + 200) - 100, pick(window_height + 200) - 100};
        return {pick(window_width), pick(window_height)};
    }
    static WindowPoint clamp_to_window(WindowPoint p) {
        return {std::clamp(p.x, 0, window_width - 1), std::clamp(p.y, 0, window_height - 1)};
    }
    std::vector<fw::gui::TextRun> painted_texts() {
        fw::gui::Context& ctx = view->session().context();
        fw::gui::Context::Current current(ctx);
        const ImDrawData* draw = ImGui::GetDrawData();
        if (draw == nullptr) return {};
        return fw::gui::read_texts(*draw, ctx.fonts());
    }

    unsigned random_shift() { return chance(3) ? ShiftMask : 0; }

    void random_click() {
        const WindowPoint at = target();
        const unsigned button = chance(4) ? Button3 : Button1;
        const unsigned mask = button == Button1 ? Button1Mask : Button3Mask;
        const unsigned shift = random_shift();
        const int clicks = chance(4) ? 2 : 1;
        note("click " + std::to_string(clicks) + "x button " + std::to_string(button) + " at " +
             std::to_string(at.x) + "," + std::to_string(at.y) + (shift ? " shift" : ""));
        pointer(MotionNotify, at, Button1, shift);
        for (int i = 0; i < clicks; ++i) {
            pointer(ButtonPress, at, button, shift);
            pointer(ButtonRelease, at, button, mask | shift);
        }
        frames(1);
    }
    void random_drag() {
        const WindowPoint from = target();
        const WindowPoint to =
            chance(2) ? target()
                      : clamp_to_window({from.x + pick(121) - 60, from.y + pick(121) - 60});
        const unsigned shift = random_shift();
        const int moves = 1 + pick(8);
        note("drag " + std::to_string(from.x) + "," + std::to_string(from.y) + " to " +
             std::to_string(to.x) + "," + std::to_string(to.y) + (shift ? " shift" : ""));
        pointer(MotionNotify, from, Button1, shift);
        pointer(ButtonPress, from, Button1, shift);
        for (int s = 1; s <= moves; ++s)
            pointer(MotionNotify,
                    {from.x + (to.x - from.x) * s / moves, from.y + (to.y - from.y) * s / moves},
                    Button1, Button1Mask | shift);
        // Sometimes the button stays down into the next steps, as a hand that keeps holding.
        if (chance(6)) {
            note("button held");
            return;
        }
        pointer(ButtonRelease, to, Button1, Button1Mask | shift);
        frames(1);
    }
    void random_wheel() {
        const WindowPoint at = target();
        const unsigned button = chance(2) ? Button4 : Button5;
        const unsigned mask = button == Button4 ? Button4Mask : Button5Mask;
        const unsigned shift = random_shift();
        note("wheel " + std::to_string(button) + " at " + std::to_string(at.x) + "," +
             std::to_string(at.y));
        pointer(MotionNotify, at, Button1, shift);
        for (int n = 1 + pick(3); n > 0; --n) {
            pointer(ButtonPress, at, button, shift);
            pointer(ButtonRelease, at, button, mask | shift);
        }
    }
    void random_key() {
        const Keystroke k = editing_keys[std::size_t(pick(int(editing_keys.size())))];
        note(std::string("key ") + XKeysymToString(KeySym(k.keysym)) + " mods " +
             std::to_string(k.modifiers));
        key(k.keysym, k.modifiers);
    }
    void random_text() {
        std::string ascii;
        for (int n = 1 + pick(6); n > 0; --n)
            ascii += char(" abcXYZ019-_.,!~/\\"[pick(18)]);
        note("type \"" + ascii + "\"");
        type(ascii);
        if (chance(2))
            type_foreign(foreign_keysyms[std::size_t(pick(int(foreign_keysyms.size())))]);
    }
    // One key of a layout that types `keysym`, pressed on the spare keycode after switching to it.
    void type_foreign(unsigned long keysym) {
        note("type keysym " + std::to_string(keysym));
        x11_host::map_keycode(display, spare, KeySym(keysym));
        frames(1);
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent e = x11_host::keycode_event(display, child, type, spare, random_shift());
            x11_host::send_event(display, e);
            XSync(display, False);
            frames(1);
        }
    }
    void hide_and_show() {
        note("hide and show");
        XUnmapWindow(display, parent);
        XSync(display, False);
        frames(1 + pick(3));
        if (chance(2)) random_click(); // input queued while nobody sees the window
        XMapWindow(display, parent);
        XSync(display, False);
        frames(2);
    }
    void reopen() {
        note("close and reopen");
        view.reset();
        frames_closed();
        open();
    }
    // The input goes to the other plug-in instance's editor from now on: a second window of the
    // process, with a clipboard, fonts and input method it shares with the first.
    void switch_window() {
        note("switch window");
        swap_windows();
        if (!view) {
            if (!parent) parent = x11_host::map_parent_window(display, window_width, window_height);
            open();
        }
    }
    void swap_windows() {
        std::swap(view, other.view);
        std::swap(child, other.child);
        std::swap(parent, other.parent);
        std::swap(f, other.f);
    }
    // A host ticks every open editor, the one without input too.
    void tick_other_window() {
        if (!other.view) return;
        other.view->on_fd_ready();
        other.view->on_timer();
    }
    // Some hosts destroy their window before they close the editor in it.
    void destroy_host_window() {
        note("host destroys its window, then closes the editor");
        XDestroyWindow(display, parent);
        XSync(display, False);
        frames(1 + pick(2));
        view.reset();
        parent = x11_host::map_parent_window(display, window_width, window_height);
        open();
    }
    void frames_closed() {
        // A host keeps processing while no editor is open.
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(20)));
    }
    // A saved state from an older or damaged project: whole-number values far outside their
    // ranges (which the loader keeps as they are, for their readers to clamp) and floats at
    // their limits.
    std::string wild_state() {
        std::string json = "{\"version\":\"1\",\"params\":{";
        bool first = true;
        for (const auto& entry : map) {
            if (!chance(3)) continue;
            json += std::string(first ? "" : ",") + "\"" + entry.id + "\":";
            first = false;
            constexpr std::array<long long, 6> wild_ints = {-1, 8, 9, 99, 2147483647, -2147483648};
            constexpr std::array<const char*, 5> wild_floats = {"1e30", "-1e30", "0.0", "1e-40",
                                                                "null"};
            switch (entry.param->kind()) {
            case fw::ParamKind::Float:
                json += std::string("{\"f32\":") + wild_floats[std::size_t(pick(5))] + "}";
                break;
            case switch_kind:
                json += chance(2) ? "{\"bool\":true}" : "{\"bool\":false}";
                break;
            default:
                json += "{\"i32\":" + std::to_string(wild_ints[std::size_t(pick(6))]) + "}";
            }
        }
        return json + "},\"fields\":{}}";
    }
    void load_state() {
        if (chance(3)) {
            const std::string json = wild_state();
            note("load wild state " + json);
            ASSERT_TRUE(fw::load_state(map, json, sample_rate)) << json;
            wild_loaded = true;
            plugin->state_loaded();
            reset_pending = true;
            frames(1);
            return;
        }
        if (states.empty() || chance(3)) {
            note("keep state");
            states.push_back(fw::save_state(map, "1"));
            return;
        }
        note("load state");
        ASSERT_TRUE(
            fw::load_state(map, states[std::size_t(pick(int(states.size())))], sample_rate));
        plugin->state_loaded();
        reset_pending = true;
        frames(1);
    }
    void set_from_outside() {
        const auto& entry = map[std::size_t(pick(int(map.size())))];
        note("host sets " + entry.id);
        entry.param->set_normalized(double(pick(1001)) / 1000.0);
        frames(1);
    }
    void open_save_dialog() {
        note("open the save dialog");
        if (!slots::browser_open.get_or(memory(), false)) {
            const std::string current = f.viz->get_current_preset_name();
            if (const auto at = find(current.empty() ? "Library" : current)) click(*at);
        }
        if (const auto at = find("+ Save Preset")) click(*at);
    }
    void save() {
        const auto* dialog =
            memory().find<quorvin::editor::SavePresetDialogState>(slots::save_dialog_state.id);
        if (dialog == nullptr || !dialog->open) return open_save_dialog();
        note("save");
        if (chance(2)) random_text();
        if (const auto at = find(chance(2) ? "Save" : "Replace")) click(*at);
    }

    void random_move() { pointer(MotionNotify, target()); }
    void idle() { frames(1 + pick(3)); }

    // Each kind of step with its weight: mostly the pointer, often keys and text, now and then
    // what a host or the window system does.
    struct Action {
        int weight;
        void (RandomInputX11Test::*run)();
    };
    void random_step() {
        // While a text field has the keys, most steps edit it.
        if (view->session().context().wants_keyboard() && chance(2))
            return chance(2) ? random_key() : random_text();
        static constexpr std::array<Action, 15> actions = {{
            {4, &RandomInputX11Test::random_move},
            {8, &RandomInputX11Test::random_click},
            {5, &RandomInputX11Test::random_drag},
            {2, &RandomInputX11Test::random_wheel},
            {6, &RandomInputX11Test::random_key},
            {4, &RandomInputX11Test::random_text},
            {1, &RandomInputX11Test::hide_and_show},
            {1, &RandomInputX11Test::reopen},
            {2, &RandomInputX11Test::load_state},
            {2, &RandomInputX11Test::set_from_outside},
            {2, &RandomInputX11Test::open_save_dialog},
            {2, &RandomInputX11Test::save},
            {1, &RandomInputX11Test::idle},
            {1, &RandomInputX11Test::switch_window},
            {1, &RandomInputX11Test::destroy_host_window},
        }};
        int total = 0;
        for (const Action& a : actions)
            total += a.weight;
        int chosen = pick(total);
        for (const Action& a : actions) {
            if (chosen < a.weight) return (this->*a.run)();
            chosen -= a.weight;
        }
    }

    // What must hold whatever the input.
    void expect_sound_state() {
        for (const auto& entry : map) {
            const fw::Param& p = *entry.param;
            const double normalized = p.normalized();
            const double plain = p.plain();
            ASSERT_TRUE(std::isfinite(normalized) && std::isfinite(plain)) << entry.id;
            EXPECT_GE(normalized, 0.0) << entry.id;
            EXPECT_LE(normalized, 1.0) << entry.id;
            // A loaded whole number may lie outside its range until something sets it; its
            // readers clamp.
            if (wild_loaded && p.kind() != fw::ParamKind::Float) continue;
            const double low = std::min(p.normalized_to_plain(0.0), p.normalized_to_plain(1.0));
            const double high = std::max(p.normalized_to_plain(0.0), p.normalized_to_plain(1.0));
            EXPECT_GE(plain, low) << entry.id;
            EXPECT_LE(plain, high) << entry.id;
        }
        const auto& links = plugin->shared_params->node_links;
        EXPECT_EQ(uint32_t(wild_loaded ? links.clamped_value() : links.value()) >> 28, 0u);
        for (const auto& call : setter.calls)
            EXPECT_TRUE(call.normalized >= 0.0 && call.normalized <= 1.0)
                << "the editor set " << call.param->name() << " to " << call.normalized;
        setter.calls.clear();
        EXPECT_EQ(unfinite_samples.load(), 0);
    }
    void expect_saved_presets_readable() {
        std::error_code error;
        for (const auto& file : std::filesystem::directory_iterator(app_data / "Presets", error)) {
            const auto preset = quorvin::presets::load_user_preset(file.path());
            EXPECT_TRUE(preset) << file.path();
        }
    }

    static constexpr uint32_t block = 256;
    static constexpr float sample_rate = 48000.0f;

    std::unique_ptr<quorvin::Quorvin> plugin;
    fw::ParamMap map;
    KeyCode spare = 0;
    std::mt19937 rng;
    bool trace = false;
    bool wild_loaded = false;
    // The editor that takes no input for now, swapped with the one that does.
    struct {
        EditorFixture f;
        std::unique_ptr<fw::gui::EditorView> view;
        ::Window parent = 0;
        ::Window child = 0;
    } other;
    int step = 0;
    std::vector<std::string> states;
    std::thread audio;
    std::atomic<bool> stop_audio{false};
    std::atomic<bool> reset_pending{false};
    std::atomic<int> unfinite_samples{0};
    std::atomic<long> blocks{0};
};

INSTANTIATE_TEST_SUITE_P(Seeds, RandomInputX11Test, ::testing::ValuesIn(seeds()));

TEST_P(RandomInputX11Test, RandomInputWhileAudioRunsKeepsTheEditorAndPluginSound) {
    open();
    for (step = 0; step < steps_per_seed() && !HasFatalFailure(); ++step) {
        random_step();
        if (!view) break;
        tick_other_window();
        expect_sound_state();
        if (HasFailure()) break;
    }
    XMapWindow(display, parent);
    XSync(display, False);
    frames(3);
    expect_saved_presets_readable();
    EXPECT_GT(blocks.load(), 0) << "the audio thread ran alongside";
}

} // namespace
