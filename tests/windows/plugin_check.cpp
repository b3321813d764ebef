// The plug-in DLL as Windows hosts meet it, through the project's host harness: CLAP and VST3
// each load the module, create instances, play notes with automation and a tempo, round-trip
// the state and stay finite under stress. With --bench it also times the process calls.
//
//   quorvin_windows_plugin_check <Quorvin.clap> <Quorvin.vst3 bundle> [--bench SECONDS]

#include "check_report.h"
#include "entry_points_check.h"
#include "plugin_instance.h"
#include "render.h"

#include "params/param_map.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace quorvin::host;
using quorvin::windows_tests::CheckReport;
using quorvin::windows_tests::Standard;
using quorvin::windows_tests::with_label;

namespace {

// Every activation below uses this rate. MAX_BLOCK is the block size for the automation run and
// for the random-value flush, and the fixed block size of the benchmark.
constexpr double SAMPLE_RATE = 48000.0;
constexpr uint32_t MAX_BLOCK = 512;

// Parameters are matched by the hash of their string identifier, so the lookup relies on
// fw::param_hash giving the ids the plug-in reports. It returns null when the id is absent. The
// pointer points into params and stays valid only while that vector lives.
const ParamInfo* find_param(const std::vector<ParamInfo>& params, const char* identifier) {
    const uint32_t id = fw::param_hash(identifier);
    for (const auto& p : params)
        if (p.id == id) return &p;
    return nullptr;
}

// A point of a parameter's range in the standard's own host units.
double at_fraction(const ParamInfo& p, double fraction) {
    // The mapping is linear, so 0 gives min and 1 gives max. For a range of -60 to 12, a fraction
    // of 0.4 gives -60 + 0.4 × 72 = -31.2.
    return p.min + fraction * (p.max - p.min);
}

bool all_finite(const RenderResult& r) {
    auto finite = [](float x) { return std::isfinite(x); };
    return std::all_of(r.left.begin(), r.left.end(), finite) &&
           std::all_of(r.right.begin(), r.right.end(), finite);
}

// Returns the largest absolute sample of both channels over [from, to), with to clamped to the
// length of left, and 0 for an empty range. right must be at least as long as left.
float peak(const RenderResult& r, size_t from, size_t to) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, r.left.size()); ++i)
        p = std::max({p, std::fabs(r.left[i]), std::fabs(r.right[i])});
    return p;
}

// Any field not set here keeps HostEvent's default.
HostEvent note(HostEvent::Kind kind, uint32_t frame, int16_t key, double velocity) {
    HostEvent e;
    e.kind = kind;
    e.frame = frame;
    e.key = key;
    e.velocity = velocity;
    return e;
}

HostEvent automation(uint32_t frame, const ParamInfo& p, double value) {
    HostEvent e;
    e.kind = HostEvent::Kind::Param;
    e.frame = frame;
    e.param_id = p.id;
    e.value = value;
    return e;
}

// The impulse exciter makes notes audible; the default source is silent.
bool select_impulse_exciter(PluginInstance& instance) {
    const auto params = instance.params();
    const ParamInfo* source = find_param(params, "exc_source");
    if (source == nullptr) return false;
    // The value comes from the plug-in parsing the choice's display text, not from a fixed index.
    // The function returns false if the parameter lookup, the parse or the set fails.
    const auto value = instance.text_to_value(source->id, "Impulse");
    return value && instance.set_param(source->id, *value);
}

void check_identity(CheckReport& report, const Standard& standard, PluginModule& module,
                    std::string& plugin_id) {
    const auto listings = module.list();
    const bool one = listings.size() == 1;
    report.expect(
        one && listings[0].name == "Quorvin" && listings[0].vendor == "Corvalent & Quill" &&
            listings[0].version == "0.2.1",
        with_label(standard, "the factory lists one class, Quorvin 0.2.1 by Corvalent & Quill"),
        one ? listings[0].name + " / " + listings[0].vendor + " / " + listings[0].version
            : std::to_string(listings.size()) + " classes");
    // If the factory does not list exactly one class, plugin_id keeps whatever the caller passed
    // in.
    if (one) plugin_id = listings[0].id;
    // Only CLAP's id is compared as a string. The VST3 listing id is taken as given.
    if (standard.label == "CLAP")
        report.expect(
            plugin_id == "com.corvalent.quorvin",
            with_label(standard, "the class carries the identifier com.corvalent.quorvin"),
            plugin_id);
}

void check_instance_shape(CheckReport& report, const Standard& standard, PluginInstance& instance) {
    const PortLayout ports = instance.ports();
    report.expect(ports.audio_input_channels == 2 && ports.audio_output_channels == 2 &&
                      ports.note_inputs == 1,
                  with_label(standard, "stereo in, stereo out and one note input"));
    const auto params = instance.params();
    // Hidden parameters are left out of the count of 120, but find_param searches the full list,
    // hidden entries included.
    const auto visible =
        std::count_if(params.begin(), params.end(), [](const ParamInfo& p) { return !p.hidden; });
    report.expect(visible == 120 && find_param(params, "mix") && find_param(params, "output"),
                  with_label(standard, "120 parameters shown to the host, under their stable ids"),
                  std::to_string(visible) + " shown");
}

// Notes and automation at sample positions inside blocks of random length, over silence: the
// output must stay silent until the first note, sound after it, stay finite, and end with the
// automated values in place.
void check_notes_and_automation(CheckReport& report, const Standard& standard,
                                PluginInstance& instance) {
    const auto params = instance.params();
    const ParamInfo* mix = find_param(params, "mix");
    const ParamInfo* output = find_param(params, "output");
    // select_impulse_exciter runs inside the expect, and only after both mix and output were
    // found, because of && short-circuiting.
    if (!report.expect(mix && output && select_impulse_exciter(instance),
                       with_label(standard, "the impulse exciter is selected through its text")))
        return;

    RenderSettings settings;
    // One second of audio, which is 48000 frames.
    settings.frames = static_cast<uint64_t>(SAMPLE_RATE);
    settings.block_size = MAX_BLOCK;
    // With a fixed seed the random block lengths repeat from run to run, so each event lands at
    // the same position inside its block every time.
    settings.random_block_seed = 7;
    settings.tempo = 120.0;
    constexpr uint32_t first_note = 1000;
    const double mix_value = at_fraction(*mix, 0.75);
    const double output_value = at_fraction(*output, 0.4);
    settings.events = {
        note(HostEvent::Kind::NoteOn, first_note, 60, 0.9),
        automation(12'001, *mix, mix_value),
        note(HostEvent::Kind::NoteOff, 20'000, 60, 0.0),
        note(HostEvent::Kind::NoteOn, 24'000, 67, 0.7),
        automation(30'017, *output, output_value),
        note(HostEvent::Kind::NoteOff, 40'000, 67, 0.0),
    };

    if (!report.expect(instance.activate(SAMPLE_RATE, MAX_BLOCK),
                       with_label(standard, "the instance activates at 48 kHz")))
        return;
    const RenderResult result = render(instance, settings);
    instance.deactivate();

    report.expect(result.ok, with_label(standard, "every process call succeeds"));
    report.expect(all_finite(result), with_label(standard, "the output holds no NaN or infinity"));
    // Before frame 1000 the output must be exactly zero. After it, any peak above 1e-3 counts as
    // sound.
    const float before = peak(result, 0, first_note);
    const float after = peak(result, first_note, settings.frames);
    report.expect(before == 0.0f && after > 1e-3f,
                  with_label(standard, "silence until the first note, sound after it"),
                  "peak before " + std::to_string(before) + ", after " + std::to_string(after));
    // The values are read after deactivate and compared within 1e-6 against the host-unit values
    // the events carried.
    const auto mix_now = instance.param_value(mix->id);
    const auto output_now = instance.param_value(output->id);
    report.expect(mix_now && output_now && std::fabs(*mix_now - mix_value) < 1e-6 &&
                      std::fabs(*output_now - output_value) < 1e-6,
                  with_label(standard, "automation inside blocks reaches the parameters"));
}

// A saved state restores every parameter in a new instance, saves back to the same bytes, and
// two instances sharing it play the same notes to the same samples.
void check_state_round_trip(CheckReport& report, const Standard& standard, PluginModule& module,
                            const std::string& plugin_id) {
    auto original = module.create(plugin_id);
    auto restored = module.create(plugin_id);
    if (!report.expect(original && restored, with_label(standard, "two more instances"))) return;
    const auto params = original->params();
    // The result is ignored here. If the exciter cannot be selected, the round trip still runs,
    // and the final peak check then decides.
    select_impulse_exciter(*original);
    // Any id not found is skipped. Each one found is set to 0.37 of its range, in host units.
    for (const char* id : {"mix", "global_fb", "damping", "delay_ms_3", "drive_2", "mod_depth"})
        if (const ParamInfo* p = find_param(params, id))
            original->set_param(p->id, at_fraction(*p, 0.37));

    const auto state = original->save_state();
    // The state must be present and non-empty before it is loaded. && keeps load_state from being
    // called otherwise.
    if (!report.expect(state && !state->empty() && restored->load_state(*state),
                       with_label(standard, "the state saves and loads")))
        return;
    // Compares the optional values exactly with ==, so a value missing on one side only counts as
    // a difference.
    const bool values_equal = std::all_of(params.begin(), params.end(), [&](const ParamInfo& p) {
        return original->param_value(p.id) == restored->param_value(p.id);
    });
    report.expect(values_equal, with_label(standard, "every parameter comes back exactly"));
    report.expect(restored->save_state() == state,
                  with_label(standard, "the restored instance saves the same state"));

    RenderSettings settings;
    settings.frames = 24'000;
    settings.block_size = 256;
    settings.input = InputSignal::Impulse;
    settings.events = {note(HostEvent::Kind::NoteOn, 333, 48, 1.0),
                       note(HostEvent::Kind::NoteOff, 12'000, 48, 0.0)};
    // Both instances are activated and rendered with identical settings, so any difference in the
    // output comes from their state alone.
    original->activate(SAMPLE_RATE, settings.block_size);
    restored->activate(SAMPLE_RATE, settings.block_size);
    const RenderResult a = render(*original, settings);
    const RenderResult b = render(*restored, settings);
    original->deactivate();
    restored->deactivate();
    // The check needs sample-exact equality plus a peak above zero, so two silent renders cannot
    // pass.
    report.expect(a.left == b.left && a.right == b.right && peak(a, 0, settings.frames) > 0.0f,
                  with_label(standard, "both instances play the same samples"));
}

// A host's random values for every parameter, set through the process call's events or while
// inactive (CLAP's flush, VST3's controller), read back bit for bit in a fresh instance that
// loads their state, which saves back to the same bytes: clap-validator's procedure.
void check_random_values_reproduce(CheckReport& report, const Standard& standard,
                                   PluginModule& module, const std::string& plugin_id) {
    const bool in_steps = standard.label == "CLAP"; // VST3 carries everything normalised
    int failures = 0;
    std::string first_failure;
    // Two paths times ten seeds gives the 20 runs that the failure message counts.
    for (const bool through_process : {true, false}) {
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            auto first = module.create(plugin_id);
            auto second = module.create(plugin_id);
            // A failed create returns without any expect, so nothing is recorded for this
            // standard.
            if (!first || !second) return;
            const auto params = first->params();
            std::mt19937_64 random(seed);
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            // Only the event path activates the instance, so the other path's set_param calls
            // reach an inactive instance.
            if (through_process) first->activate(SAMPLE_RATE, MAX_BLOCK);
            for (const ParamInfo& p : params) {
                // One draw decides the branch. About one time in ten it picks 0.000124 of the
                // range, just above the minimum; otherwise a second draw gives the fraction. Each
                // seed therefore always produces the same sequence.
                const double value = at_fraction(p, unit(random) < 0.1 ? 0.000124 : unit(random));
                // For CLAP, stepped values are rounded to whole host units, so 2.6 becomes 3. VST3
                // receives the unrounded value.
                first->set_param(p.id, p.stepped && in_steps ? std::round(value) : value);
            }
            if (through_process) {
                std::vector<float> l(MAX_BLOCK), r(MAX_BLOCK);
                float* output[2] = {l.data(), r.data()};
                // One block with null input, both output buffers, MAX_BLOCK frames and the last
                // two fields value-initialised, so the block carries no host events.
                first->process({nullptr, output, MAX_BLOCK, {}, {}});
                first->deactivate();
            }
            const auto state = first->save_state();
            const bool same = state && second->load_state(*state) &&
                              second->save_state() == state &&
                              std::all_of(params.begin(), params.end(), [&](const ParamInfo& p) {
                                  return first->param_value(p.id) == second->param_value(p.id);
                              });
            // failures++ == 0 is true only for the first failing run, so first_failure names the
            // earliest one, for example "inactive, seed 4".
            if (!same && failures++ == 0)
                first_failure = std::string(through_process ? "events" : "inactive") + ", seed " +
                                std::to_string(seed);
        }
    }
    report.expect(failures == 0,
                  with_label(standard, "random values of every parameter come back exactly"),
                  std::to_string(failures) + " of 20 runs differ, first: " + first_failure);
}

// Everything turned up that makes a feedback network run away, over noise, in blocks from one
// sample up: the limiter and the engine must keep every sample finite.
void check_stress_stays_finite(CheckReport& report, const Standard& standard, PluginModule& module,
                               const std::string& plugin_id) {
    auto instance = module.create(plugin_id);
    if (!instance) return;
    const auto params = instance->params();
    select_impulse_exciter(*instance);
    // 4 ids plus 3 stems × 8 nodes gives 28 parameters, each set to its maximum.
    std::vector<std::string> ids = {"global_fb", "output", "exc_level", "node_count"};
    for (const char* stem : {"drive_", "gain_", "filter_reso_"})
        for (int k = 1; k <= 8; ++k)
            ids.push_back(stem + std::to_string(k));
    size_t turned_up = 0;
    for (const auto& id : ids)
        if (const ParamInfo* p = find_param(params, id.c_str()))
            turned_up += instance->set_param(p->id, p->max) ? 1 : 0;

    RenderSettings settings;
    settings.frames = 2 * static_cast<uint64_t>(SAMPLE_RATE);
    settings.block_size = 1024;
    settings.random_block_seed = 99;
    settings.input = InputSignal::Noise;
    settings.tempo = 174.0;
    // A note-on every 4800 frames (0.1 s) gives 20 notes over the 96000 frames, all on key 36 and
    // with no note-off.
    for (uint32_t frame = 0; frame < settings.frames; frame += 4800)
        settings.events.push_back(note(HostEvent::Kind::NoteOn, frame, 36, 1.0));
    instance->activate(SAMPLE_RATE, settings.block_size);
    const RenderResult result = render(*instance, settings);
    instance->deactivate();
    report.expect(turned_up == ids.size() && result.ok && all_finite(result),
                  with_label(standard, "a runaway network over noise stays finite"),
                  std::to_string(turned_up) + " of " + std::to_string(ids.size()) +
                      " parameters turned up");
}

void check_standard(CheckReport& report, const Standard& standard) {
    std::string error;
    auto module = open_module(standard.path, error);
    if (!report.expect(module != nullptr, with_label(standard, "the module loads"), error)) return;
    std::string plugin_id;
    check_identity(report, standard, *module, plugin_id);
    // Only this instance is shared, by the shape and note checks. Each later check creates
    // instances of its own.
    auto instance = module->create(plugin_id);
    if (!report.expect(instance != nullptr, with_label(standard, "an instance is created"))) return;
    check_instance_shape(report, standard, *instance);
    check_notes_and_automation(report, standard, *instance);
    check_state_round_trip(report, standard, *module, plugin_id);
    check_random_values_reproduce(report, standard, *module, plugin_id);
    check_stress_stays_finite(report, standard, *module, plugin_id);
}

// The time spent inside the plug-in's process calls for `seconds` of audio: a note every half
// second through eight nodes, noise at the input, 512-frame blocks.
std::optional<double> process_cost_ns_per_frame(const Standard& standard, double seconds) {
    std::string error;
    auto module = open_module(standard.path, error);
    // Takes the first listed class without checking its name, calling list() once for the test and
    // again for the id.
    if (!module || module->list().empty()) return std::nullopt;
    auto instance = module->create(module->list()[0].id);
    if (!instance) return std::nullopt;
    const auto params = instance->params();
    select_impulse_exciter(*instance);
    if (const ParamInfo* nodes = find_param(params, "node_count"))
        instance->set_param(nodes->id, nodes->max);
    if (!instance->activate(SAMPLE_RATE, MAX_BLOCK)) return std::nullopt;

    // The noise is generated once and the same input block feeds every call, so generating it
    // stays outside the timing.
    std::minstd_rand noise(1);
    std::uniform_real_distribution<float> dist(-0.25f, 0.25f);
    std::vector<float> in_l(MAX_BLOCK), in_r(MAX_BLOCK), out_l(MAX_BLOCK), out_r(MAX_BLOCK);
    for (uint32_t i = 0; i < MAX_BLOCK; ++i) {
        in_l[i] = dist(noise);
        in_r[i] = dist(noise);
    }
    const float* input[2] = {in_l.data(), in_r.data()};
    float* output[2] = {out_l.data(), out_r.data()};

    // Only whole blocks are processed: 10 seconds gives floor(480000 / 512) = 937 blocks.
    const auto blocks = static_cast<uint64_t>(seconds * SAMPLE_RATE / MAX_BLOCK);
    // 48000 / 2 / 512 = 46.875 truncates to 46, so a note starts every 46 blocks, about 0.49 s
    // apart.
    const uint64_t blocks_per_note = static_cast<uint64_t>(SAMPLE_RATE / 2 / MAX_BLOCK);
    std::chrono::nanoseconds spent{0};
    for (uint64_t b = 0; b < blocks; ++b) {
        std::vector<HostEvent> events;
        // The key cycles from 48 to 71 with the block index mod 24, and each note starts at frame
        // 17 of its block.
        if (b % blocks_per_note == 0)
            events.push_back(
                note(HostEvent::Kind::NoteOn, 17, static_cast<int16_t>(48 + b % 24), 0.8));
        AudioBlock block;
        block.input = input;
        block.output = output;
        block.frames = MAX_BLOCK;
        block.events = events;
        block.tempo = 120.0;
        // Only the process call is timed. Building the events and the block happens before the
        // clock starts.
        const auto start = std::chrono::steady_clock::now();
        instance->process(block);
        spent += std::chrono::steady_clock::now() - start;
    }
    instance->deactivate();
    // Nanoseconds per stereo frame: the total time spent divided by blocks × 512 frames.
    return static_cast<double>(spent.count()) / static_cast<double>(blocks * MAX_BLOCK);
}

// The DLL inside a bundle, where a Windows host finds it.
std::string vst3_library(const std::string& bundle) {
    // Either separator is accepted. A path with none is used whole as the name.
    const auto slash = bundle.find_last_of("/\\");
    const std::string name = bundle.substr(slash == std::string::npos ? 0 : slash + 1);
#ifdef _WIN32
    return bundle + "/Contents/x86_64-win/" + name;
#else
    // Drops the five characters of ".vst3", so x/Plug.vst3 gives
    // x/Plug.vst3/Contents/x86_64-linux/Plug.so.
    return bundle + "/Contents/x86_64-linux/" + name.substr(0, name.size() - 5) + ".so";
#endif
}

} // namespace

int main(int argc, char** argv) {
    // Accepts exactly two paths, or two paths followed by --bench and a number. Anything else
    // prints the usage and exits with 2.
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--bench")) {
        std::fprintf(stderr, "usage: %s <plugin.clap> <plugin.vst3> [--bench SECONDS]\n", argv[0]);
        return 2;
    }
    const std::vector<Standard> standards = {{"CLAP", argv[1]}, {"VST3", argv[2]}};
    if (argc == 5) {
        // atof returns 0 for text that is not a number.
        const double seconds = std::atof(argv[4]);
        for (const auto& standard : standards) {
            const auto cost = process_cost_ns_per_frame(standard, seconds);
            // Any failure aborts the whole benchmark with exit code 1, so a CLAP failure skips the
            // VST3 timing as well.
            if (!cost) {
                std::printf("bench - %s: could not run\n", standard.label.c_str());
                return 1;
            }
            // One frame lasts 1e9 / 48000 ≈ 20833 ns, so a cost of 208.3 ns per frame prints 100x.
            std::printf("bench - %s: %.1f ns per stereo frame, %.0fx faster than real time\n",
                        standard.label.c_str(), *cost, 1e9 / SAMPLE_RATE / *cost);
        }
        return 0;
    }

    CheckReport report;
    // The direct entry-point checks run first. The VST3 one gets the DLL path inside the bundle,
    // while check_standard gets the bundle path itself.
    quorvin::windows_tests::check_vst3_interface_ids(report);
    quorvin::windows_tests::check_clap_entry_points(report, argv[1]);
    quorvin::windows_tests::check_vst3_entry_points(report, vst3_library(argv[2]));
    for (const auto& standard : standards)
        check_standard(report, standard);
    // The exit code comes from the report, which has collected every expect above.
    return report.exit_code();
}
