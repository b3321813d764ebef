// Quorvin through its CLAP face, driven by a seeded random host: every lifecycle order the
// standard permits (and a few it does not, which must be survived), odd rates and block
// lengths, poisoned audio, malformed event lists, broken streams and mangled states. After
// every block the output must be finite, under the limiter's ceiling and confined to the block,
// and the audio-thread calls must not allocate.

#include "clap_host_model.h"
#include "fuzz_rng.h"
#include "reported_value.h"

#include "clap/entry.h"
#include "clap_event_list.h"
#include "plugin/quorvin.h"

#include <allocation_counter.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace robustness {
namespace {

using Entry = fw::clap::Entry<quorvin::Quorvin>;
using quorvin::host::ClapEventList;

// Fill for the samples past each block's end; check() compares them exactly, so any write beyond
// frames_count shows.
constexpr float guard_value = 12345.0f;
constexpr uint32_t guard_frames = 16;

// One plug-in instance and the model of where the host has taken it.
class ClapSubject {
public:
    // Creates and initialises the instance through the factory, just as a host would, then caches
    // the parameter list. ids and infos stay index-aligned, and poke_params relies on that when it
    // maps an id back to its info.
    explicit ClapSubject(ClapHost& host) {
        const auto* factory =
            static_cast<const clap_plugin_factory_t*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin = factory->create_plugin(factory, &host.host, Entry::descriptor()->id);
        EXPECT_NE(plugin, nullptr);
        EXPECT_TRUE(plugin->init(plugin));
        params = static_cast<const clap_plugin_params_t*>(
            plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state =
            static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        for (uint32_t i = 0; i < params->count(plugin); ++i) {
            clap_param_info_t info{};
            EXPECT_TRUE(params->get_info(plugin, i, &info));
            infos.push_back(info);
            ids.push_back(info.id);
        }
    }
    // Destroys the instance in whatever stage the host model left it, active and processing
    // included, because run_seed can end there.
    ~ClapSubject() { plugin->destroy(plugin); }
    ClapSubject(const ClapSubject&) = delete;
    ClapSubject& operator=(const ClapSubject&) = delete;

    // The reference serialisation: load_state and save_state compare their results with it byte
    // for byte.
    std::string save() {
        ClapOutStream out;
        EXPECT_TRUE(state->save(plugin, &out.stream));
        return out.bytes;
    }

    // Every value the host can read is a number, and floats stay in their declared range.
    void expect_values_sane() {
        for (const clap_param_info_t& info : infos) {
            double value = -1.0;
            ASSERT_TRUE(params->get_value(plugin, info.id, &value)) << info.name;
            ASSERT_TRUE(std::isfinite(value)) << info.name;
            // Stepped parameters are only checked for being finite.
            if ((info.flags & CLAP_PARAM_IS_STEPPED) == 0) {
                ASSERT_GE(value, info.min_value) << info.name;
                ASSERT_LE(value, info.max_value) << info.name;
            }
        }
    }

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    std::vector<clap_param_info_t> infos;
    std::vector<clap_id> ids;

    // The host model: which lifecycle stage run_seed has reached and the largest block it will ask
    // for. These fields are updated by the test, never read from the plug-in.
    bool active = false;
    bool processing = false;
    uint32_t max_frames = 0;
};

// Three picks in four give a real id. The rest may be unknown: 0, 1, CLAP_INVALID_ID or random
// bits. Random bits could match a real id by chance, so callers check membership rather than
// assume.
clap_id any_param_id(Rng& rng, const std::vector<clap_id>& ids) {
    if (rng.chance(75)) return rng.pick(ids);
    return rng.pick<clap_id>({0u, 1u, CLAP_INVALID_ID, static_cast<clap_id>(rng.next())});
}

// A value event for a float parameter, sent last: the value the host must read back after.
struct FinalValue {
    clap_id id = 0;
    double value = 0.0;

    // Draws only from parameters that are neither stepped nor read-only. Its event is appended
    // after every other, so it is the list's final write to id whatever order the times have.
    FinalValue(Rng& rng, const ClapSubject& s, ClapEventList& events, uint32_t time) {
        std::vector<clap_id> floats;
        for (const clap_param_info_t& info : s.infos)
            if ((info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_READONLY)) == 0)
                floats.push_back(info.id);
        id = rng.pick(floats);
        value = rng.pick<double>({0.0, 1.0, rng.unit()});
        events.param(time, id, value);
    }

    void expect_taken(const ClapSubject& s) const {
        double read = -1.0;
        ASSERT_TRUE(s.params->get_value(s.plugin, id, &read));
        // The expected readback comes from reported_after_set and is compared exactly.
        EXPECT_EQ(read, reported_after_set(id, value))
            << "the host's last value " << value << " for " << id << " was lost";
    }
};

// A transport record with whatever a host might put in it.
clap_event_transport_t any_transport(Rng& rng, uint32_t time) {
    clap_event_transport_t t{};
    t.header = {sizeof t, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    // Plausible flags 70% of the time; otherwise random bits that may claim any field this record
    // fills with nonsense.
    t.flags = rng.chance(70) ? CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING
                             : static_cast<uint32_t>(rng.next());
    // Half the time a listed tempo, which may be zero, negative, tiny or huge; otherwise
    // odd_double.
    t.tempo = rng.chance(50)
                  ? rng.pick<double>({120.0, 60.0, 1.0, 20.5, 999.0, 0.0, -120.0, 1e-9, 1e9, 1e308})
                  : odd_double(rng);
    t.tempo_inc = odd_double(rng);
    t.song_pos_beats = static_cast<int64_t>(rng.next());
    // Values run from 0 to 19, so a zero numerator or denominator occurs.
    t.tsig_num = static_cast<uint16_t>(rng.below(20));
    t.tsig_denom = static_cast<uint16_t>(rng.below(20));
    return t;
}

// One block's input events: notes in both dialects, values, transports, and records a
// careless or hostile host may produce. Times are in order unless `ordered` is false.
void add_events(Rng& rng, ClapEventList& list, uint32_t frames, const std::vector<clap_id>& ids) {
    // From none up to 1500 events in one list, with none drawn twice as often.
    const uint32_t count = rng.pick<uint32_t>({0, 0, 1, 2, 5, 20, 100, 1500});
    std::vector<uint32_t> times(count);
    for (uint32_t& t : times)
        t = rng.chance(90) ? rng.below(uint64_t{frames} + 1)
                           : rng.pick<uint32_t>({frames, frames + 1, UINT32_MAX, 0u});
    // Left unsorted one time in five, so times can go backwards.
    if (rng.chance(80)) std::sort(times.begin(), times.end());

    for (uint32_t time : times) {
        // Two tenths CLAP notes, two MIDI, two parameter values, one transport and three raw
        // records.
        switch (rng.below(10)) {
        case 0:
        case 1: {
            clap_event_note_t e{};
            const uint16_t type =
                rng.pick<uint16_t>({CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_OFF,
                                    CLAP_EVENT_NOTE_CHOKE, CLAP_EVENT_NOTE_END});
            e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            e.note_id = rng.pick<int32_t>({-1, 0, 7, INT32_MAX});
            e.port_index = rng.pick<int16_t>({0, 0, -1, 3});
            e.channel = rng.pick<int16_t>({0, -1, 15, 16, INT16_MIN, INT16_MAX});
            e.key = rng.pick<int16_t>({60, 0, 127, -1, 128, -2, INT16_MAX, INT16_MIN});
            e.velocity = rng.chance(60) ? rng.unit() : odd_double(rng);
            list.add(e);
            break;
        }
        case 2:
        case 3:
            // A status nibble from the list, ORed with a random channel. 0x90|5 gives 0x95, a
            // note-on; 0x7F|3 stays 0x7F and 0x00|n is a data byte.
            list.midi(time,
                      static_cast<uint8_t>(
                          rng.pick<uint8_t>({0x90, 0x80, 0xB0, 0xE0, 0xF0, 0xFF, 0x00, 0x7F}) |
                          rng.below(16)),
                      static_cast<uint8_t>(rng.below(256)),
                      rng.pick<uint8_t>({0, 1, 64, 127, 128, 255}));
            break;
        case 4:
        case 5:
            // Half the time unit×20−5, a value from -5 to 15 that leaves a normalised range both
            // ways; otherwise odd_double.
            list.param(time, any_param_id(rng, ids),
                       rng.chance(50) ? rng.unit() * 20.0 - 5.0 : odd_double(rng));
            break;
        case 6:
            list.add(any_transport(rng, time));
            break;
        default: {
            // A record of any type claiming any size up to its real one, in any space.
            RawClapEvent raw{};
            for (unsigned char& b : raw.body)
                b = static_cast<unsigned char>(rng.below(256));
            raw.header.size = rng.pick<uint32_t>({0, 1, 15, 16, 20, 24, 39, 40, 55, 56, 103, 104,
                                                  static_cast<uint32_t>(sizeof raw)});
            raw.header.time = time;
            raw.header.space_id =
                rng.pick<uint16_t>({CLAP_CORE_EVENT_SPACE_ID, CLAP_CORE_EVENT_SPACE_ID, 1, 0xFFFF});
            // Mostly types 0 to 13, otherwise any 16-bit value.
            raw.header.type = static_cast<uint16_t>(rng.chance(80) ? rng.below(14) : rng.next());
            raw.header.flags = static_cast<uint32_t>(rng.next());
            list.add(raw);
            break;
        }
        }
    }
}

// Buffers for one block, laid out one of the ways hosts do. Each channel carries guard
// samples past its end, which the plug-in must leave alone.
struct ClapBlock {
    // Each vector holds frames plus guard_frames samples. The pointer arrays point into them and
    // reach the plug-in through in_bus and out_bus.
    std::array<std::vector<float>, 2> in;
    std::array<std::vector<float>, 2> out;
    std::array<float*, 2> in_ptrs{};
    std::array<float*, 2> out_ptrs{};
    clap_audio_buffer_t in_bus{};
    clap_audio_buffer_t out_bus{};
    clap_process_t process{};
    // How many output channels the plug-in was given storage for, at most 2; check() inspects only
    // these.
    uint32_t out_channels = 0;

    void prepare(Rng& rng, uint32_t frames) {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(frames + guard_frames, guard_value);
            out[c].assign(frames + guard_frames, guard_value);
            // Only the block's own samples get random input; the guard tail keeps guard_value.
            fill_input(rng, std::span(in[c]).first(frames));
            in_ptrs[c] = in[c].data();
            out_ptrs[c] = out[c].data();
        }
        const uint32_t layout = rng.below(12);
        // Layouts 0–3 share one buffer for input and output, 4–10 are the odd shapes in the
        // switch, and 11 is plain separate stereo.
        const bool in_place = layout < 4;
        if (in_place) {
            // In place: out takes a copy of the random input and both pointer sets point into out,
            // so the plug-in reads and writes the same samples.
            out[0] = in[0];
            out[1] = in[1];
            in_ptrs = out_ptrs = {out[0].data(), out[1].data()};
        }
        // 32-bit data only, two channels, zero latency and constant mask.
        in_bus = {in_ptrs.data(), nullptr, 2, 0, 0};
        out_bus = {out_ptrs.data(), nullptr, 2, 0, 0};
        process = {};
        // Half the time -1, which CLAP uses when no steady time is available.
        process.steady_time = rng.chance(50) ? -1 : static_cast<int64_t>(rng.below(1u << 30));
        process.frames_count = frames;
        process.audio_inputs = &in_bus;
        process.audio_outputs = &out_bus;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        switch (layout) {
        case 4: // no input port
            process.audio_inputs = nullptr;
            process.audio_inputs_count = 0;
            break;
        case 5: // mono input
            in_bus.channel_count = 1;
            break;
        case 6: // mono output
            out_bus.channel_count = 1;
            break;
        case 7: // an output port without buffers
            out_bus.data32 = nullptr;
            break;
        case 8: // no output port at all
            process.audio_outputs = nullptr;
            process.audio_outputs_count = 0;
            break;
        case 9: // ports counted but not handed over
            process.audio_inputs = nullptr;
            process.audio_outputs = nullptr;
            break;
        case 10: // channels counted, but buffers of neither kind
            in_bus.data32 = nullptr;
            out_bus.channel_count = 0;
            break;
        default:
            break;
        }
        // Counts channels only where both a port and data were supplied. Layout 6 gives 1; layouts
        // 7, 8 and 9 give 0; layout 10 gives 0 through channel_count 0.
        out_channels = (process.audio_outputs != nullptr && out_bus.data32 != nullptr)
                           ? std::min<uint32_t>(out_bus.channel_count, 2)
                           : 0;
    }

    // Written samples are finite and limited; nothing past the block's end changed.
    void check(uint32_t frames, uint64_t seed, int step) const {
        // Every block sample of each delivered channel must pass within_output_ceiling, and its
        // guard tail must still hold guard_value exactly.
        for (uint32_t c = 0; c < out_channels; ++c) {
            const std::vector<float>& samples =
                out_ptrs[c] == out[c].data() ? out[c] : in[c]; // in place: same storage
            for (uint32_t s = 0; s < frames; ++s)
                ASSERT_TRUE(within_output_ceiling(samples[s]))
                    << "seed " << seed << " step " << step << " channel " << c << " sample " << s
                    << " of " << frames << " (" << out_channels << " output channels, "
                    << process.audio_inputs_count << " inputs of " << in_bus.channel_count
                    << " channels)";
            for (uint32_t s = frames; s < frames + guard_frames; ++s)
                ASSERT_EQ(samples[s], guard_value) << "seed " << seed << " step " << step;
        }
        // Input guards are checked on both channels whatever the layout.
        for (int c = 0; c < 2; ++c)
            for (uint32_t s = frames; s < frames + guard_frames; ++s)
                ASSERT_EQ(in[c][s], guard_value) << "seed " << seed << " step " << step;
    }
};

uint32_t block_length(Rng& rng, uint32_t max_frames) {
    // One draw in eight each for zero, one, max and oversize; half the draws give a mostly odd
    // length.
    switch (rng.below(8)) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return max_frames;
    case 3: // above what activation promised: a host bug the plug-in must survive
        // Oversize by 1 to min(max, 3000) frames: max 512 gives 513 to 1024, and max 1 gives 2.
        return max_frames + 1 + rng.below(std::min<uint32_t>(max_frames, 3000));
    default:
        // The OR makes the length odd, and min keeps it at most max. So an even max can still come
        // back: max 512 and a draw of 511 give 512, 513, then 512.
        return std::min(max_frames, (1 + rng.below(max_frames)) | 1u); // odd lengths mostly
    }
}

// Everything a host may do with a parameter outside processing.
void poke_params(Rng& rng, ClapSubject& s) {
    const clap_plugin_t* p = s.plugin;
    clap_param_info_t info{};
    const uint32_t count = s.params->count(p);
    // A valid index or one at or past the end, UINT32_MAX included. get_info must succeed exactly
    // when index < count.
    const uint32_t index = rng.pick<uint32_t>({rng.below(count), count, count + 1, UINT32_MAX});
    EXPECT_EQ(s.params->get_info(p, index, &info), index < count);
    EXPECT_FALSE(s.params->get_info(p, 0, nullptr));

    const clap_id id = any_param_id(rng, s.ids);
    const bool known = std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end();
    double value = 0.0;
    // get_value succeeds exactly for known ids, and never with a null destination.
    EXPECT_EQ(s.params->get_value(p, id, &value), known);
    EXPECT_FALSE(s.params->get_value(p, id, nullptr));

    // Texts into buffers of any capacity: always terminated, never past the capacity.
    std::array<char, 300> text;
    // The 300-byte array is pre-filled with '#'. Capacities go up to 256, so the tail beyond any
    // capacity lies inside it and must stay untouched: with capacity 5, text[5] to text[299]
    // remain '#'.
    text.fill('#');
    const uint32_t capacity = rng.pick<uint32_t>({0, 1, 2, 3, 5, 8, 64, 256});
    const bool written = s.params->value_to_text(p, id, odd_double(rng), text.data(), capacity);
    if (written) {
        // Zero capacity has no room for a terminator, so a success there fails the test.
        ASSERT_GT(capacity, 0u);
        EXPECT_NE(std::find(text.begin(), text.begin() + capacity, '\0'), text.begin() + capacity);
    }
    for (size_t i = capacity; i < text.size(); ++i)
        ASSERT_EQ(text[i], '#') << "wrote past a capacity of " << capacity;
    EXPECT_FALSE(s.params->value_to_text(p, id, 0.5, nullptr, 64));

    const std::string typed = odd_text(rng);
    double parsed = -12345.0;
    // Only a success is checked. The id must be known, and its info is found through the index
    // alignment of ids and infos. The parsed value must be finite and within that info's declared
    // range.
    if (s.params->text_to_value(p, id, typed.c_str(), &parsed)) {
        const auto it = std::find(s.ids.begin(), s.ids.end(), id);
        ASSERT_NE(it, s.ids.end());
        const clap_param_info_t& known_info = s.infos[it - s.ids.begin()];
        EXPECT_TRUE(std::isfinite(parsed)) << typed;
        EXPECT_GE(parsed, known_info.min_value) << typed;
        EXPECT_LE(parsed, known_info.max_value) << typed;
    }
    EXPECT_FALSE(s.params->text_to_value(p, id, nullptr, &parsed));
    EXPECT_FALSE(s.params->text_to_value(p, id, "0.5", nullptr));

    // The editor's and presets' way in, with whatever value a control computed.
    auto& wrapper = *fw::clap::Wrapper<quorvin::Quorvin>::from(p);
    const fw::ParamMap& map = wrapper.params().map();
    // below(map.size()) needs a non-empty map. The value may lie far outside [0, 1] or not be a
    // number.
    wrapper.param_setter().set_normalized(*map[rng.below(map.size())].param, odd_double(rng));
}

// Editor calls in any order, from a host that offers no timers (so no editor can open): each
// is refused or ignored, none faults.
void poke_gui(Rng& rng, ClapSubject& s) {
    const auto* gui =
        static_cast<const clap_plugin_gui_t*>(s.plugin->get_extension(s.plugin, CLAP_EXT_GUI));
    // Without a gui extension there is nothing to exercise.
    if (gui == nullptr) return;
    const clap_plugin_t* p = s.plugin;
    for (int i = 0; i < 8; ++i) {
        uint32_t width = 0;
        uint32_t height = 0;
        // The API names include an empty string and null.
        const char* api = rng.pick<const char*>(
            {CLAP_WINDOW_API_X11, CLAP_WINDOW_API_WIN32, CLAP_WINDOW_API_COCOA, "", nullptr});
        clap_window_t window{};
        window.api = api;
        switch (rng.below(10)) {
        case 0:
            EXPECT_FALSE(gui->create(p, api, rng.chance(50)));
            break;
        case 1:
            gui->destroy(p);
            break;
        case 2:
            EXPECT_FALSE(gui->get_size(p, &width, &height));
            break;
        case 3:
            EXPECT_FALSE(gui->set_size(p, 900, 580));
            break;
        case 4:
            EXPECT_FALSE(gui->set_parent(p, rng.chance(50) ? &window : nullptr));
            break;
        case 5:
            EXPECT_FALSE(gui->show(p));
            break;
        case 6:
            EXPECT_FALSE(gui->hide(p));
            break;
        case 7:
            (void)gui->set_scale(p, odd_double(rng));
            (void)gui->is_api_supported(p, api, rng.chance(50));
            break;
        case 8:
            // Timer and fd callbacks are called with ids and descriptors the test never
            // registered.
            if (const auto* timer = static_cast<const clap_plugin_timer_support_t*>(
                    p->get_extension(p, CLAP_EXT_TIMER_SUPPORT)))
                timer->on_timer(p, static_cast<clap_id>(rng.next()));
            break;
        default:
            if (const auto* fds = static_cast<const clap_plugin_posix_fd_support_t*>(
                    p->get_extension(p, CLAP_EXT_POSIX_FD_SUPPORT)))
                fds->on_fd(p, rng.between(-1, 100), CLAP_POSIX_FD_READ);
            break;
        }
    }
}

// A state load from a stream that may misbehave. A refused load changes nothing; an accepted
// one leaves only sane values behind.
void load_state(Rng& rng, ClapSubject& s, const std::string& good) {
    const std::string bytes = random_state_bytes(rng, good);
    ClapInStream in(bytes);
    // The largest piece each read may hand over, drawn from the list, with 0 weighted double.
    in.max_piece = rng.pick<uint64_t>({0, 0, 1, 7, 4096, 5000});
    bool stream_breaks = false;
    if (rng.chance(15)) {
        // The failure point lies anywhere in [0, size], before the first byte up to the very end;
        // either way the load must be refused.
        in.fail_at = rng.below(bytes.size() + 1);
        stream_breaks = true;
    }
    if (rng.chance(5)) {
        in.overstate = true;
        // On an empty stream this does not count as a break, so no refusal is demanded there.
        stream_breaks = !bytes.empty();
    }
    // Taken before loading, so a refusal can be shown to leave every value as it was.
    const std::string before = s.save();
    const bool loaded = s.state->load(s.plugin, &in.stream);
    if (stream_breaks) {
        EXPECT_FALSE(loaded);
    } else if (bytes == good) {
        EXPECT_TRUE(loaded);
    }
    if (!loaded) {
        EXPECT_EQ(s.save(), before) << "a refused state changed values";
    }
    s.expect_values_sane();
}

void save_state(Rng& rng, ClapSubject& s) {
    ClapOutStream out;
    out.max_piece = rng.pick<uint64_t>({0, 0, 1, 3, 1000});
    const bool breaks = rng.chance(20);
    if (breaks) {
        out.fail_at = rng.below(3000);
        out.stall = rng.chance(50);
    }
    const bool saved = s.state->save(s.plugin, &out.stream);
    const std::string whole = s.save();
    // Success must coincide with the stream having received exactly the bytes of an unhindered
    // save. A fail_at beyond the state's length leaves the save complete and successful.
    EXPECT_EQ(saved, out.bytes == whole);
    EXPECT_FALSE(s.state->save(s.plugin, nullptr));
    EXPECT_FALSE(s.state->load(s.plugin, nullptr));
}

void run_seed(uint64_t seed, int steps) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rng rng(seed);
    ClapHost host;
    // Held by pointer so the instance can be replaced mid-run.
    auto subject = std::make_unique<ClapSubject>(host);
    // The state load_state mutates; it is refreshed after saves while active and, half the time,
    // on a new instance, so a load may see a previous instance's state.
    std::string good = subject->save();
    ClapEventList events;
    ClapOutEvents out_events;
    ClapBlock block;

    for (int step = 0; step < steps; ++step) {
        ClapSubject& s = *subject;
        const clap_plugin_t* p = s.plugin;
        const uint32_t op = rng.below(100);

        // Three branches follow the CLAP lifecycle: inactive, active but not processing, and
        // processing. op picks an action within the current stage.
        if (!s.active) {
            if (op < 45) {
                const double rate = any_sample_rate(rng);
                const uint32_t max =
                    rng.pick<uint32_t>({1, 2, 16, 64, 512, 1024, 4097, 8192, 0, UINT32_MAX});
                // min may be 0 or exceed max; with max UINT32_MAX, max+1 wraps to 0.
                const uint32_t min = rng.pick<uint32_t>({1, 0, max, max + 1, 32});
                const bool ok = p->activate(p, rate, min, max);
                // A NaN rate fails rate > 0.0 as well, so NaN, zero and negative rates and a max
                // of 0 must all be refused.
                if (!(rate > 0.0) || max == 0) {
                    EXPECT_FALSE(ok) << rate << " " << max;
                }
                if (ok) {
                    s.active = true;
                    // Activation at UINT32_MAX still yields blocks of at most 8192, or 11192
                    // through block_length's oversize case.
                    s.max_frames = std::min(max, 8192u); // blocks this test can afford
                }
            } else if (op < 60) {
                poke_params(rng, s);
            } else if (op < 70) {
                load_state(rng, s, good);
            } else if (op < 78) {
                save_state(rng, s);
            } else if (op < 90) {
                // Flush while inactive (main thread).
                events.clear();
                add_events(rng, events, 64, s.ids);
                // Stamped at time 0 but appended last, so it may follow events with later times.
                const FinalValue last(rng, s, events, 0);
                out_events.refuse = rng.chance(30);
                s.params->flush(p, events.get(), rng.chance(90) ? &out_events.list : nullptr);
                // The value must be readable as soon as the flush returns.
                last.expect_taken(s);
                s.expect_values_sane();
            } else if (op < 93) {
                // Extensions asked by any name.
                const char* const names[] = {"clap.gui",
                                             "clap.params",
                                             "clap.state",
                                             "clap.latency",
                                             "clap.audio-ports",
                                             "clap.note-ports",
                                             "",
                                             "clap",
                                             "clap.params.draft/0",
                                             "clap.thread-pool",
                                             nullptr};
                for (const char* id : names)
                    (void)p->get_extension(p, id);
                poke_gui(rng, s);
            } else if (op < 95) {
                // A fresh instance, as hosts do when a track is duplicated or reloaded.
                subject.reset();
                // The old instance is destroyed before the new one is created.
                subject = std::make_unique<ClapSubject>(host);
                if (rng.chance(50)) good = subject->save();
                continue;
            } else {
                p->on_main_thread(p);
                // A max_frames of 0 and a NaN rate must both be refused.
                EXPECT_FALSE(p->activate(p, 48000.0, 1, 0));
                EXPECT_FALSE(p->activate(p, std::nan(""), 1, 512));
            }
        } else if (!s.processing) {
            if (op < 45) {
                s.processing = p->start_processing(p);
                EXPECT_TRUE(s.processing);
            } else if (op < 60) {
                p->deactivate(p);
                s.active = false;
            } else if (op < 70) {
                poke_params(rng, s);
            } else if (op < 80) {
                load_state(rng, s, good);
            } else if (op < 85) {
                save_state(rng, s);
                // Refreshed here so later loads use a state saved from the current settings.
                good = s.save();
            } else if (op < 92) {
                p->reset(p);
            } else {
                events.clear();
                add_events(rng, events, 64, s.ids);
                s.params->flush(p, events.get(), &out_events.list);
            }
        } else {
            if (op < 75) {
                const uint32_t frames = block_length(rng, s.max_frames);
                block.prepare(rng, frames);
                events.clear();
                add_events(rng, events, frames, s.ids);
                // Stamped at frames, one past the last sample, and appended last.
                const FinalValue last(rng, s, events, frames);
                const clap_event_transport_t transport = any_transport(rng, 0);
                // Points at a local that lives only through this process call.
                block.process.transport = rng.chance(60) ? &transport : nullptr;
                block.process.in_events = events.get();
                out_events.refuse = rng.chance(20);
                block.process.out_events = rng.chance(95) ? &out_events.list : nullptr;
                clap_process_status status = CLAP_PROCESS_ERROR;
                {
                    // The counter's scope covers only the process call; building events and
                    // checking output may allocate.
                    test_support::AllocationCounter counter;
                    status = p->process(p, &block.process);
                    EXPECT_EQ(counter.allocations(), 0u) << "seed " << seed << " step " << step;
                }
                EXPECT_NE(status, CLAP_PROCESS_ERROR);
                block.check(frames, seed, step);
                last.expect_taken(s);
                // An ASSERT in check() returns only from check(), so the fatal failure is looked
                // for here to stop the seed.
                if (::testing::Test::HasFatalFailure()) return;
            } else if (op < 82) {
                // Reset and flush while processing are held to no allocations either.
                test_support::AllocationCounter counter;
                p->reset(p);
                EXPECT_EQ(counter.allocations(), 0u);
            } else if (op < 88) {
                events.clear();
                add_events(rng, events, 64, s.ids);
                test_support::AllocationCounter counter;
                s.params->flush(p, events.get(), &out_events.list);
                EXPECT_EQ(counter.allocations(), 0u);
            } else if (op < 96) {
                p->stop_processing(p);
                s.processing = false;
            } else if (op < 98) {
                // Not allowed by the standard, but hosts do it: deactivate without stopping.
                p->deactivate(p);
                s.active = s.processing = false;
            } else {
                // Not allowed either: activate again while processing, at another rate.
                const bool ok = p->activate(p, any_sample_rate(rng), 1, s.max_frames);
                (void)ok;
            }
        }
        // Stops the seed after a fatal failure raised inside any helper.
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Every value event the plug-in sent across the run names a known parameter and carries a
    // finite value.
    for (const clap_event_param_value_t& e : out_events.values) {
        EXPECT_NE(std::find(subject->ids.begin(), subject->ids.end(), e.param_id),
                  subject->ids.end());
        EXPECT_TRUE(std::isfinite(e.value));
    }
    subject->expect_values_sane();
}

// The plug-in processes stereo pairs only. A host that hands over anything else used to get
// its own input back unprocessed, NaN and infinities included.
TEST(ClapAbuse, AnOutputThatIsNoStereoPairIsSilencedNotFedTheInput) {
    ClapHost host;
    ClapSubject s(host);
    ASSERT_TRUE(s.plugin->activate(s.plugin, 48000.0, 1, 64));
    ASSERT_TRUE(s.plugin->start_processing(s.plugin));
    struct Layout {
        const char* name;
        uint32_t channels;
        bool second_missing;
    };
    for (const Layout layout : {Layout{"mono", 1, false}, Layout{"no right buffer", 2, true}}) {
        SCOPED_TRACE(layout.name);
        // NaN on the left input and infinity on the right. The outputs start at 7, so both leaking
        // input and a skipped write show.
        std::vector<float> in_l(64, std::numeric_limits<float>::quiet_NaN());
        std::vector<float> in_r(64, std::numeric_limits<float>::infinity());
        std::vector<float> out_l(64, 7.0f), out_r(64, 7.0f);
        float* ins[2] = {in_l.data(), in_r.data()};
        float* outs[2] = {out_l.data(), layout.second_missing ? nullptr : out_r.data()};
        clap_audio_buffer_t input{ins, nullptr, 2, 0, 0};
        clap_audio_buffer_t output{outs, nullptr, layout.channels, 0, 0};
        clap_process_t process{};
        process.frames_count = 64;
        process.audio_inputs = &input;
        process.audio_outputs = &output;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        // Repeated for each layout with the same instance, still activated at 64 frames.
        EXPECT_EQ(s.plugin->process(s.plugin, &process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        for (float x : out_l)
            ASSERT_EQ(x, 0.0f);
        for (float x : out_r)
            ASSERT_EQ(x, 7.0f) << "a channel the host did not hand over was touched";
    }
}

// A stream that never ends must not grow a state without bound; the load is refused.
TEST(ClapAbuse, AnEndlessStateStreamIsRefused) {
    ClapHost host;
    ClapSubject s(host);
    clap_istream_t endless{};
    // Fills every request completely, so the stream never reports an end.
    endless.read = [](const clap_istream_t*, void* buffer, uint64_t size) -> int64_t {
        std::memset(buffer, '[', size);
        return static_cast<int64_t>(size);
    };
    const std::string before = s.save();
    EXPECT_FALSE(s.state->load(s.plugin, &endless));
    // The refused load must leave the saved state byte for byte as it was.
    EXPECT_EQ(s.save(), before);
}

// Hosts asking the factory for what it does not have get nothing, never a crash.
TEST(ClapAbuse, TheFactoryAnswersBadQuestionsWithNothing) {
    ClapHost host;
    EXPECT_EQ(Entry::get_factory(nullptr), nullptr);
    EXPECT_EQ(Entry::get_factory("clap.plugin-factory.draft"), nullptr);
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    // Indexes past the first descriptor return null, UINT32_MAX included.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, UINT32_MAX), nullptr);
    const std::string id = Entry::descriptor()->id;
    for (const char* wrong : {"", "com.corvalent", "COM.CORVALENT.QUORVIN", "x"})
        EXPECT_EQ(factory->create_plugin(factory, &host.host, wrong), nullptr) << wrong;
    EXPECT_EQ(factory->create_plugin(factory, &host.host, nullptr), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, id.c_str()), nullptr);
    // A trailing space must not match, so ids are compared exactly.
    EXPECT_EQ(factory->create_plugin(factory, &host.host, (id + " ").c_str()), nullptr);

    // A host without extensions: init still succeeds and the instance runs.
    clap_host_t bare = host.host;
    // Leaves the host with no way to offer extensions at all.
    bare.get_extension = nullptr;
    const clap_plugin_t* plugin = factory->create_plugin(factory, &bare, id.c_str());
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->init(plugin));
    EXPECT_TRUE(plugin->activate(plugin, 44100.0, 1, 16));
    EXPECT_TRUE(plugin->start_processing(plugin));
    clap_process_t process{};
    // An all-zero process record (no frames, no buses, no event lists) must not be an error; a
    // null one must.
    EXPECT_NE(plugin->process(plugin, &process), CLAP_PROCESS_ERROR);
    EXPECT_EQ(plugin->process(plugin, nullptr), CLAP_PROCESS_ERROR);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

// Event lists that claim more than they hold, or hold no size function at all, are read as far
// as they deliver, in process and in flush alike.
TEST(ClapAbuse, EventListsWithHolesAreReadAsFarAsTheyDeliver) {
    ClapHost host;
    ClapSubject s(host);
    clap_input_events_t holes{};
    // Claims 1000 events, yet every get returns null.
    holes.size = [](const clap_input_events_t*) -> uint32_t { return 1000; };
    holes.get = [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* {
        return nullptr;
    };
    // Has no size function at all.
    clap_input_events_t sizeless{};
    sizeless.get = holes.get;
    for (const clap_input_events_t* list : {&holes, &sizeless}) {
        // Each list is flushed while inactive, processed, then flushed again while processing;
        // activation is torn down at the end of each round.
        s.params->flush(s.plugin, list, nullptr);
        ASSERT_TRUE(s.plugin->activate(s.plugin, 44100.0, 1, 32));
        ASSERT_TRUE(s.plugin->start_processing(s.plugin));
        std::vector<float> l(32, 0.25f), r(32, 0.25f);
        float* channels[2] = {l.data(), r.data()};
        clap_audio_buffer_t bus{channels, nullptr, 2, 0, 0};
        clap_process_t process{};
        process.frames_count = 32;
        // One bus serves as input and output, so processing is in place.
        process.audio_inputs = process.audio_outputs = &bus;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = list;
        EXPECT_EQ(s.plugin->process(s.plugin, &process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        s.params->flush(s.plugin, list, nullptr);
        s.plugin->stop_processing(s.plugin);
        s.plugin->deactivate(s.plugin);
    }
}

TEST(ClapAbuse, RandomHostSequencesNeverCrashOrPoisonTheOutput) {
    // Eight fixed seeds of 1000 steps each; a failure names its seed and step, so the run can be
    // repeated.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        run_seed(seed, 1000);
}

// The main thread loads, saves and queries while the audio thread processes: no fault, no
// allocation on the audio thread, finite and limited output throughout.
TEST(ClapAbuse, MainThreadCallsBesideProcessing) {
    ClapHost host;
    ClapSubject s(host);
    const std::string good = s.save();
    ASSERT_TRUE(s.plugin->activate(s.plugin, 48000.0, 1, 512));
    ASSERT_TRUE(s.plugin->start_processing(s.plugin));

    std::atomic<bool> done{false};
    std::atomic<size_t> audio_allocations{0};
    std::atomic<bool> limited{true};
    // Runs at least 400 blocks and keeps going until the main thread is done, stopping anyway
    // after about 100000.
    std::thread audio([&] {
        Rng rng(99);
        ClapEventList events;
        ClapOutEvents out;
        ClapBlock block;
        for (int i = 0; i < 400 || !done.load(); ++i) {
            // block_length can return up to 1024 frames here, above the 512 promised at
            // activation.
            const uint32_t frames = block_length(rng, 512);
            block.prepare(rng, frames);
            events.clear();
            add_events(rng, events, frames, s.ids);
            block.process.in_events = events.get();
            block.process.out_events = &out.list;
            test_support::AllocationCounter counter;
            s.plugin->process(s.plugin, &block.process);
            audio_allocations += counter.allocations();
            // Scans only the channels the layout actually delivered, through the same pointers the
            // plug-in wrote.
            for (uint32_t c = 0; c < block.out_channels; ++c)
                for (uint32_t f = 0; f < frames; ++f)
                    if (!within_output_ceiling(block.out_ptrs[c][f])) limited = false;
            if (i > 100000) break;
        }
    });
    Rng rng(7);
    for (int i = 0; i < 60; ++i) {
        if (rng.chance(50)) {
            // Half the time the good state, otherwise mutate's copy of it, with small read pieces.
            ClapInStream in(rng.chance(50) ? good : mutate(rng, good));
            in.max_piece = rng.pick<uint64_t>({0, 1, 100});
            (void)s.state->load(s.plugin, &in.stream);
        } else {
            (void)s.save();
        }
        poke_params(rng, s);
    }
    // Set before join, so the audio thread can leave once its 400 blocks are done.
    done = true;
    audio.join();
    EXPECT_EQ(audio_allocations.load(), 0u);
    EXPECT_TRUE(limited.load());
    s.expect_values_sane();
    s.plugin->stop_processing(s.plugin);
    s.plugin->deactivate(s.plugin);
}

} // namespace
} // namespace robustness
