// quorvin_host: loads a plug-in file and drives it the way a host would.
//
//   quorvin_host <plugin.clap> list
//   quorvin_host <plugin.clap> render [options]
//     --id PLUGIN_ID          which plug-in of the file (default: the first)
//     --rate HZ               sample rate (48000)
//     --block N               block length (512)
//     --random-blocks SEED    random block lengths in 1..N
//     --seconds S             length of the render (2)
//     --input silence|impulse|noise
//     --tempo BPM             transport tempo
//     --set PARAM=VALUE       before rendering; PARAM is a parameter's identifier, name or
//                             number or "Group/Name", VALUE a number in host units or a
//                             text such as "50 %"
//     --note START:KEY:VELOCITY:LENGTH   seconds, MIDI key, 0..1, seconds
//     --load-state FILE       apply a saved state first
//     --save-state FILE       save the state after the settings
//     --out FILE.wav          write the output (32-bit float)
//   quorvin_host <plugin file> screenshot OUT.png [--id PLUGIN_ID] [--step STEP]...
//     opens the plug-in's editor in an X11 window (DISPLAY; xvfb-run works) or a Win32 window
//     through its gui extension or IPlugView, runs its frames on the host's timer and fd
//     services (Windows: its own timer in the host's message loop), writes a PNG; the steps
//     run first, in order: click:X,Y (left button), type:TEXT (keys), wait:MS, shot:PATH (a
//     PNG of the window as it is then)
//     --set PARAM=VALUE       as for render, before the editor opens
//     --play SECONDS          first plays a note (key 60) for that long at 120 BPM, so the
//                             editor opens on the levels and the freeze state it left

#include "plugin_instance.h"
#include "render.h"
#if QUORVIN_HOST_HAS_SCREENSHOT
#include "screenshot.h"
#endif
#include "wav_file.h"

#include "params/param_map.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvin::host;

namespace {

// Exit code 2 marks bad usage, apart from the 1 returned for failures at run time.
int usage() {
    std::cerr
        << "usage: quorvin_host <plugin file> list\n"
           "       quorvin_host <plugin file> render [--id ID] [--rate HZ] [--block N]\n"
           "            [--random-blocks SEED] [--seconds S] [--input silence|impulse|noise]\n"
           "            [--tempo BPM] [--set PARAM=VALUE]... [--note START:KEY:VEL:LEN]...\n"
           "            [--load-state FILE] [--save-state FILE] [--out FILE.wav]\n"
           "       quorvin_host <plugin file> screenshot OUT.png [--id ID] [--step STEP]...\n"
           "            [--set PARAM=VALUE]... [--play SECONDS]\n"
           "            STEP: click:X,Y | type:TEXT | wait:MS | shot:PATH\n";
    return 2;
}

std::string lower(std::string text) {
    // The character is passed as unsigned char because tolower is undefined for negative char
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Matching order: first, any parameter whose id equals the hash of key, or whose name or
// "module/name" matches key ignoring case. For example, "filter/cutoff" matches a parameter named
// Cutoff in module Filter. Only if none matches is key read as a decimal id.
const ParamInfo* find_param(const std::vector<ParamInfo>& params, const std::string& key) {
    const uint32_t hashed = fw::param_hash(key);
    for (const auto& p : params)
        if (p.id == hashed || lower(p.name) == lower(key) ||
            (!p.module.empty() && lower(p.module + "/" + p.name) == lower(key)))
            return &p;
    char* end = nullptr;
    const unsigned long number = std::strtoul(key.c_str(), &end, 10);
    // The whole key must be digits: "12" looks up id 12, but "12a" or "" find nothing.
    if (end != key.c_str() && *end == '\0')
        for (const auto& p : params)
            if (p.id == number) return &p;
    return nullptr;
}

void list(PluginModule& module) {
    for (const PluginListing& listing : module.list()) {
        std::cout << "plugin " << listing.id << "\n  name: " << listing.name
                  << "\n  vendor: " << listing.vendor << "\n  version: " << listing.version
                  << "\n  features:";
        for (const auto& f : listing.features)
            std::cout << ' ' << f;
        std::cout << '\n';
        // An instance is built for each listing just to show its ports and parameters, and it is
        // destroyed at the end of each loop pass.
        auto instance = module.create(listing.id);
        if (!instance) {
            std::cout << "  (cannot be instantiated)\n";
            continue;
        }
        const PortLayout ports = instance->ports();
        std::cout << "  audio in: " << ports.audio_input_channels
                  << "  audio out: " << ports.audio_output_channels
                  << "  note inputs: " << ports.note_inputs << '\n';
        const auto params = instance->params();
        std::cout << "  parameters: " << params.size() << '\n';
        for (const auto& p : params) {
            // A parameter without a readable value prints as NaN, and that NaN is still offered to
            // value_to_text.
            const double value = instance->param_value(p.id).value_or(NAN);
            std::cout << "    " << p.id << "  " << (p.module.empty() ? "" : p.module + "/")
                      << p.name << "  [" << p.min << ", " << p.max << "] = " << value << "  \""
                      << instance->value_to_text(p.id, value).value_or("?") << '"'
                      << (p.stepped ? " stepped" : "") << (p.hidden ? " hidden" : "")
                      << (p.automatable ? " automatable" : "") << '\n';
        }
    }
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // Reads the whole file as bytes. The istreambuf_iterator pair copies up to end of file.
    bytes.assign(std::istreambuf_iterator<char>(file), {});
    return true;
}

std::string first_plugin_id(const PluginModule& module) {
    const auto listings = module.list();
    // An empty id means the file lists no plug-in, and callers check for that.
    return listings.empty() ? std::string() : listings.front().id;
}

// Sets each PARAM=VALUE; VALUE is a number in host units or a text the parameter reads.
bool apply_sets(PluginInstance& instance,
                const std::vector<std::pair<std::string, std::string>>& sets) {
    // Stops at the first key or value that cannot be resolved. Settings applied before it stay
    // applied.
    const auto params = instance.params();
    for (const auto& [key, text] : sets) {
        const ParamInfo* p = find_param(params, key);
        if (p == nullptr) {
            std::cerr << "no parameter " << key << '\n';
            return false;
        }
        char* end = nullptr;
        // A number is used only if the whole text parses. "0.25" is taken as is, but "50 %" stops
        // at the space and goes to the parameter's own text_to_value instead.
        double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0') {
            const auto parsed = instance.text_to_value(p->id, text);
            if (!parsed) {
                std::cerr << "cannot read \"" << text << "\" for " << p->name << '\n';
                return false;
            }
            value = *parsed;
        }
        // The result of set_param is not checked.
        instance.set_param(p->id, value);
    }
    return true;
}

#if QUORVIN_HOST_HAS_SCREENSHOT
int screenshot(PluginModule& module, int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string out_path = argv[3];
    std::string plugin_id;
    std::vector<ScreenshotStep> steps;
    std::vector<std::pair<std::string, std::string>> sets;
    double play_seconds = 0.0;
    // Every option after the output path takes exactly one value, so options are read in pairs. A
    // trailing option with no value, or an unknown one, is a usage error.
    for (int i = 4; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        if (option == "--id") {
            plugin_id = argv[i + 1];
        } else if (option == "--step") {
            const auto step = parse_screenshot_step(argv[i + 1]);
            if (!step) return usage();
            steps.push_back(*step);
        } else if (option == "--set") {
            const std::string value = argv[i + 1];
            const auto eq = value.find('=');
            if (eq == std::string::npos) return usage();
            sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (option == "--play") {
            play_seconds = std::atof(argv[i + 1]);
        } else {
            return usage();
        }
    }
    if (plugin_id.empty()) plugin_id = first_plugin_id(module);
    auto instance = module.create(plugin_id);
    if (!instance) {
        std::cerr << "cannot create " << plugin_id << '\n';
        return 1;
    }
    if (!apply_sets(*instance, sets)) return 1;
    // Plays before the editor opens. The instance is activated at 48000 Hz with the default block
    // size, and a key-60 note-on is rendered at a fixed 120 BPM.
    if (play_seconds > 0.0) {
        constexpr double rate = 48000.0;
        RenderSettings settings;
        settings.frames = static_cast<uint64_t>(std::llround(play_seconds * rate));
        settings.tempo = 120.0;
        HostEvent on;
        on.kind = HostEvent::Kind::NoteOn;
        on.key = 60;
        on.velocity = 0.9;
        settings.events.push_back(on);
        if (!instance->activate(rate, settings.block_size) || !render(*instance, settings).ok) {
            std::cerr << "cannot play before the screenshot\n";
            return 1;
        }
    }
    ScreenshotReport report;
    std::string error;
    if (!write_editor_screenshot(*instance, out_path, report, error, std::chrono::milliseconds(200),
                                 steps)) {
        std::cerr << "screenshot failed: " << error << '\n';
        return 1;
    }
    std::cout << "editor " << report.width << " x " << report.height << " written to " << out_path
              << "; opened in " << report.open_time.count() / 1000.0 << " ms, closed in "
              << report.close_time.count() / 1000.0 << " ms\n";
#ifdef _WIN32
    std::cout << "editor window " << (report.embedded ? "embedded" : "NOT embedded")
              << " in the host's; " << report.timer_messages << " frame timer messages\n";
#endif
    if (report.from_gl_frame)
        std::cout << "(" << report.screen_note
                  << ": the picture is the editor's OpenGL frame, read back)\n";
    return 0;
}
#endif

} // namespace

// Argument order: plug-in file, command, then options. The module is opened before the command is
// checked, so even an unknown command fails first on a file that cannot be opened.
int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string path = argv[1];
    const std::string command = argv[2];
    std::string error;
    auto module = open_module(path, error);
    if (!module) {
        std::cerr << "cannot open " << path << ": " << error << '\n';
        return 1;
    }
    if (command == "list") {
        list(*module);
        return 0;
    }
#if QUORVIN_HOST_HAS_SCREENSHOT
    if (command == "screenshot") return screenshot(*module, argc, argv);
#endif
    if (command != "render") return usage();

    std::string plugin_id, out_path, load_path, save_path;
    double rate = 48000.0, seconds = 2.0;
    RenderSettings settings;
    std::vector<std::pair<std::string, std::string>> sets;
    struct Note {
        double start, length, velocity;
        int key;
    };
    std::vector<Note> notes;
    // Every render option takes the next argument as its value and skips past it. An option at the
    // very end with no value is a usage error.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--id")
            plugin_id = value;
        else if (arg == "--rate")
            rate = std::atof(value.c_str());
        else if (arg == "--block")
            settings.block_size = static_cast<uint32_t>(std::atoi(value.c_str()));
        else if (arg == "--random-blocks")
            settings.random_block_seed = static_cast<uint32_t>(std::atoi(value.c_str()));
        else if (arg == "--seconds")
            seconds = std::atof(value.c_str());
        else if (arg == "--tempo")
            settings.tempo = std::atof(value.c_str());
        else if (arg == "--input") {
            if (value == "silence")
                settings.input = InputSignal::Silence;
            else if (value == "impulse")
                settings.input = InputSignal::Impulse;
            else if (value == "noise")
                settings.input = InputSignal::Noise;
            else
                return usage();
        } else if (arg == "--set") {
            const auto eq = value.find('=');
            if (eq == std::string::npos) return usage();
            sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (arg == "--note") {
            Note n{};
            char sep;
            std::istringstream in(value);
            // Reads START:KEY:VELOCITY:LENGTH. Each separator is read as a single character of any
            // kind, so "0.5:60:0.8:1" and "0.5/60/0.8/1" both parse.
            if (!(in >> n.start >> sep >> n.key >> sep >> n.velocity >> sep >> n.length))
                return usage();
            notes.push_back(n);
        } else if (arg == "--load-state")
            load_path = value;
        else if (arg == "--save-state")
            save_path = value;
        else if (arg == "--out")
            out_path = value;
        else
            return usage();
    }
    // The negated comparisons also reject NaN. A --rate or --block that atof or atoi cannot read
    // becomes 0 and is rejected here.
    if (!(rate > 0.0) || settings.block_size == 0 || !(seconds >= 0.0)) return usage();

    if (plugin_id.empty()) plugin_id = first_plugin_id(*module);
    if (plugin_id.empty()) {
        std::cerr << "the file holds no plug-in\n";
        return 1;
    }
    auto instance = module->create(plugin_id);
    if (!instance) {
        std::cerr << "cannot create " << plugin_id << '\n';
        return 1;
    }
    // Order matters: a loaded state comes first, then --set changes on top of it, and only then is
    // the state saved, so the saved file includes those changes.
    if (!load_path.empty()) {
        std::vector<uint8_t> bytes;
        if (!read_file(load_path, bytes) || !instance->load_state(bytes)) {
            std::cerr << "cannot load state from " << load_path << '\n';
            return 1;
        }
    }
    if (!apply_sets(*instance, sets)) return 1;
    if (!save_path.empty()) {
        const auto state = instance->save_state();
        std::ofstream file(save_path, std::ios::binary);
        if (!state || !file.write(reinterpret_cast<const char*>(state->data()),
                                  static_cast<std::streamsize>(state->size()))) {
            std::cerr << "cannot save state to " << save_path << '\n';
            return 1;
        }
    }

    // Length in frames is rounded. For example, 2 seconds at 48000 Hz is 96000 frames.
    settings.frames = static_cast<uint64_t>(std::llround(seconds * rate));
    for (const Note& n : notes) {
        HostEvent on;
        on.kind = HostEvent::Kind::NoteOn;
        // Each note becomes a note-on and a note-off at rounded frame positions. For example,
        // "0.5:60:0.8:1" at 48000 Hz gives an on at frame 24000 and an off at frame 72000 with
        // velocity 0.
        on.frame = static_cast<uint32_t>(std::llround(n.start * rate));
        on.key = static_cast<int16_t>(n.key);
        on.velocity = n.velocity;
        HostEvent off = on;
        off.kind = HostEvent::Kind::NoteOff;
        off.frame = static_cast<uint32_t>(std::llround((n.start + n.length) * rate));
        off.velocity = 0.0;
        settings.events.push_back(on);
        settings.events.push_back(off);
    }
    // The block size is given as the maximum frame count, and it bounds every block the render
    // produces.
    if (!instance->activate(rate, settings.block_size)) {
        std::cerr << "activation failed\n";
        return 1;
    }
    const RenderResult result = render(*instance, settings);
    // Deactivated right after rendering. A processing error is reported but does not stop the
    // output file from being written.
    instance->deactivate();
    if (!result.ok) std::cerr << "the plug-in reported a processing error\n";
    if (!out_path.empty() &&
        !write_wav(out_path, result.left, result.right, static_cast<uint32_t>(std::lround(rate)))) {
        std::cerr << "cannot write " << out_path << '\n';
        return 1;
    }
    // Peak is the largest absolute sample across both channels. It stays 0 for an empty render.
    float peak = 0.0f;
    for (size_t i = 0; i < result.left.size(); ++i)
        peak = std::max({peak, std::fabs(result.left[i]), std::fabs(result.right[i])});
    std::cout << "rendered " << result.left.size() << " frames at " << rate << " Hz, peak " << peak
              << '\n';
    // A processing error gives exit code 1 even when the output was written.
    return result.ok ? 0 : 1;
}
