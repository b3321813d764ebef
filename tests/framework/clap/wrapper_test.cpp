/*
 * Exercises the CLAP wrapper around GainPlugin through the plugin's C interface: port and
 * parameter reporting, text conversion, sample-accurate parameter, note and tempo events,
 * main-thread edits reported to the host, and state save and load. GainPlugin's output samples
 * encode what it received: gain-scaled input, note-on velocities on the left, note-offs as -1 on
 * the right, and tempo or reset counts on the right depending on mode. This lets the tests read
 * events back from the audio. Gesture ordering is checked separately by replaying scripted edits
 * against a ParamBridge with a fake clock. Further tests check that processing does not allocate
 * and that state loads run beside a live audio thread.
 */
#include "allocation_counter.h"
#include "clap/stream_io.h"
#include "params/param_map.h"
#include "wrapper_fixture.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace clap_test {
namespace {

// Parameter ids are hashes of the parameter names, the same hashes get_info reports.
const clap_id gain_id = fw::param_hash("gain");
const clap_id drive_id = fw::param_hash("drive");
const clap_id steps_id = fw::param_hash("steps");
const clap_id mode_id = fw::param_hash("mode");
const clap_id enabled_id = fw::param_hash("enabled");
const clap_id mask_id = fw::param_hash("mask");

TEST_F(WrapperTest, PortsAndLatencyAreTheFixedStereoLayout) {
    const auto* audio = static_cast<const clap_plugin_audio_ports_t*>(
        plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    ASSERT_NE(audio, nullptr);
    for (bool is_input : {true, false}) {
        EXPECT_EQ(audio->count(plugin, is_input), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(audio->get(plugin, 0, is_input, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        EXPECT_EQ(info.in_place_pair, 0u);
        // Index 1 must fail in both directions: exactly one stereo port each way.
        EXPECT_FALSE(audio->get(plugin, 1, is_input, &info));
    }
    const auto* notes = static_cast<const clap_plugin_note_ports_t*>(
        plugin->get_extension(plugin, CLAP_EXT_NOTE_PORTS));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(plugin, true), 1u);
    EXPECT_EQ(notes->count(plugin, false), 0u);
    clap_note_port_info_t note{};
    ASSERT_TRUE(notes->get(plugin, 0, true, &note));
    EXPECT_EQ(note.id, 0u);
    EXPECT_STREQ(note.name, "Note Input");
    EXPECT_EQ(note.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ(note.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);

    const auto* latency =
        static_cast<const clap_plugin_latency_t*>(plugin->get_extension(plugin, CLAP_EXT_LATENCY));
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(plugin), 0u);
    // An extension the wrapper does not offer and a null id both yield null.
    EXPECT_EQ(plugin->get_extension(plugin, "clap.gui"), nullptr);
    EXPECT_EQ(plugin->get_extension(plugin, nullptr), nullptr);
}

TEST_F(WrapperTest, ParameterInfoPerKind) {
    struct Expected {
        const char* id;
        const char* name;
        const char* module;
        uint32_t flags;
        double min, max, def;
    };
    constexpr uint32_t automatable = CLAP_PARAM_IS_AUTOMATABLE;
    constexpr uint32_t stepped = CLAP_PARAM_IS_STEPPED;
    constexpr uint32_t enumerated = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
    // Rows must follow the plugin's parameter index order, because get_info is queried by index i
    // below.
    const Expected table[] = {
        // Floats travel normalised whatever their plain range or skew.
        {"gain", "Gain", "", automatable, 0.0, 1.0, 0.5},
        {"drive", "Drive", "", automatable, 0.0, 1.0, values().drive.default_normalized()},
        // Stepped ones as their plain integer range.
        {"steps", "Steps", "Shape", automatable | stepped, -2.0, 10.0, 3.0},
        {"mode", "Mode", "Shape", automatable | enumerated, 0.0, 2.0, 0.0},
        {"enabled", "Enabled", "Shape/Switches", automatable | enumerated, 0.0, 1.0, 1.0},
        // Hidden: listed for the state's sake, neither shown nor changed by the host.
        {"mask", "Mask", "", CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY | stepped, 0.0,
         268435455.0, 1.0},
    };
    ASSERT_EQ(params->count(plugin), std::size(table));
    for (uint32_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].id);
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin, i, &info));
        EXPECT_EQ(info.id, fw::param_hash(table[i].id));
        EXPECT_STREQ(info.name, table[i].name);
        EXPECT_STREQ(info.module, table[i].module);
        EXPECT_EQ(info.flags, table[i].flags);
        EXPECT_DOUBLE_EQ(info.min_value, table[i].min);
        EXPECT_DOUBLE_EQ(info.max_value, table[i].max);
        EXPECT_NEAR(info.default_value, table[i].def, 1e-6);
        double value = -1.0;
        ASSERT_TRUE(params->get_value(plugin, info.id, &value));
        // A fresh instance must report each default as its current value.
        EXPECT_NEAR(value, table[i].def, 1e-6);
    }
    clap_param_info_t info{};
    // One past the last index fails, as does an id no parameter hashes to.
    EXPECT_FALSE(params->get_info(plugin, std::size(table), &info));
    double value = 0.0;
    EXPECT_FALSE(params->get_value(plugin, 12345, &value));
}

TEST_F(WrapperTest, TextConversionsUseHostValues) {
    char text[64];
    // Enumerated values travel as plain indices: host value 1 names the second variant, and
    // "Resets" parses back to 2.
    ASSERT_TRUE(params->value_to_text(plugin, mode_id, 1.0, text, sizeof text));
    EXPECT_STREQ(text, "Tempo");
    double value = -1.0;
    ASSERT_TRUE(params->text_to_value(plugin, mode_id, "Resets", &value));
    EXPECT_EQ(value, 2.0);
    // drive is a float, so parsed text comes back normalised; "1000 Hz" lands at the top, 1.0.
    ASSERT_TRUE(params->text_to_value(plugin, drive_id, "1000 Hz", &value));
    EXPECT_NEAR(value, 1.0, 1e-6);
    // Every mask survives host value -> plain -> host value exactly.
    ASSERT_TRUE(params->value_to_text(plugin, mask_id, 268435455.0, text, sizeof text));
    EXPECT_STREQ(text, "268435455");
    // A tiny host buffer gets a terminated, truncated text, never an overrun.
    char small[3] = {'x', 'x', 'x'};
    ASSERT_TRUE(params->value_to_text(plugin, mode_id, 1.0, small, sizeof small));
    // sizeof small is 3, leaving room for two characters and the terminator.
    EXPECT_STREQ(small, "Te");
    EXPECT_FALSE(params->value_to_text(plugin, 999, 0.0, text, sizeof text));
    // A NaN host value is rejected rather than converted.
    EXPECT_FALSE(params->value_to_text(plugin, gain_id, NAN, text, sizeof text));
    EXPECT_FALSE(params->text_to_value(plugin, mode_id, "no such mode", &value));
}

TEST_F(WrapperTest, ParameterChangesTakeEffectAtTheirExactSample) {
    activate();
    in.param(100, gain_id, 0.25); // plain 0.5
    in.param(100, steps_id, 7.0);
    in.param(200, gain_id, 1.0); // plain 2.0
    // With input 1.0 each sample equals the plain gain: the default normalised 0.5 gives 1.0 up to
    // sample 99, 0.25 gives 0.5 from sample 100, and 1.0 gives 2.0 from sample 200 to the end.
    EXPECT_EQ(run(256), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(left[99], 1.0f);
    EXPECT_EQ(left[100], 0.5f);
    EXPECT_EQ(left[199], 0.5f);
    EXPECT_EQ(left[200], 2.0f);
    EXPECT_EQ(right[255], 2.0f);
    // steps is stepped, so the host's 7.0 is its plain value, applied unchanged.
    EXPECT_EQ(values().steps.value(), 7);
    // The host's own changes are not echoed back.
    EXPECT_TRUE(out.values.empty());
}

TEST_F(WrapperTest, NotesArriveAtTheirSampleInBothDialects) {
    activate();
    in.note(3, true, 60, 0.5);
    in.midi(10, 0x90, 62, 127);  // MIDI note-on
    in.midi(20, 0x91, 62, 0);    // velocity 0 is a note-off
    in.midi(30, 0x80, 62, 64);   // note-off
    in.note(40, false, -1, 0.0); // every key
    in.midi(50, 0xB0, 1, 1);     // controller: ignored
    in.note(60, true, -1, 1.0);  // a note-on without a key: ignored
    // Input is silent, so only notes write samples: a note-on writes its velocity on the left at
    // its sample, and a note-off writes -1 on the right.
    run(64, 0.0f);
    for (uint32_t s = 0; s < 64; ++s) {
        SCOPED_TRACE(s);
        // The CLAP note at sample 3 carries velocity 0.5; MIDI velocity 127 at sample 10 reads as
        // 1.0.
        const float expected_left = s == 3 ? 0.5f : s == 10 ? 1.0f : 0.0f;
        // Sample 20 (note-on with velocity 0), 30 and 40 (all keys) are note-offs; the controller
        // at 50 and keyless note-on at 60 leave silence.
        const float expected_right = (s == 20 || s == 30 || s == 40) ? -1.0f : 0.0f;
        EXPECT_EQ(left[s], expected_left);
        EXPECT_EQ(right[s], expected_right);
    }
}

TEST_F(WrapperTest, NotesStayAtTheirSampleWhenAParameterCutsTheBlock) {
    activate();
    in.note(5, true, 60, 1.0);
    in.param(16, gain_id, 0.0);
    // The gain changes at 16 and 24 split the block, so notes must be placed relative to their
    // piece's start.
    in.note(20, true, 60, 1.0); // lands 4 samples into the second piece
    in.note(24, true, 60, 1.0); // listed before a cut at its own sample
    in.param(24, gain_id, 0.5);
    run(32, 0.0f);
    // The sum checks each note was written once and nowhere else: three notes of 1.0 make 3.0.
    float total = 0.0f;
    for (float x : left)
        total += x;
    EXPECT_EQ(left[5], 1.0f);
    EXPECT_EQ(left[20], 1.0f);
    EXPECT_EQ(left[24], 1.0f);
    EXPECT_EQ(total, 3.0f);
}

TEST_F(WrapperTest, TempoFollowsTheTransportAndItsEvents) {
    activate();
    in.param(0, mode_id, 1.0); // right = tempo / 1000
    clap_event_transport_t transport{};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 120.0;
    in.tempo(8, 90.0);
    run(16, 0.0f, &transport);
    // Transport tempo 120 gives 0.12 until the tempo event at sample 8 switches to 90, giving
    // 0.09.
    EXPECT_FLOAT_EQ(right[7], 0.12f);
    EXPECT_FLOAT_EQ(right[8], 0.09f);

    transport.flags = 0; // a transport without a tempo
    run(4, 0.0f, &transport);
    // Without CLAP_TRANSPORT_HAS_TEMPO the tempo read back is 0.
    EXPECT_EQ(right[0], 0.0f);
}

TEST_F(WrapperTest, SeparateInputAndOutputBuffersAreHonoured) {
    activate();
    // Outputs start at 9 so any sample the plugin fails to write would show.
    std::vector<float> in_l(8, 0.5f), in_r(8, -0.5f), out_l(8, 9.0f), out_r(8, 9.0f);
    float* in_ch[2] = {in_l.data(), in_r.data()};
    float* out_ch[2] = {out_l.data(), out_r.data()};
    clap_audio_buffer_t input{in_ch, nullptr, 2, 0, 0};
    clap_audio_buffer_t output{out_ch, nullptr, 2, 0, 0};
    clap_process_t process{};
    process.frames_count = 8;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = process.audio_outputs_count = 1;
    process.in_events = in.get();
    process.out_events = out.get();
    EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(out_l[7], 0.5f);
    EXPECT_EQ(out_r[0], -0.5f);
    // Separate buffers leave the input untouched.
    EXPECT_EQ(in_l[0], 0.5f);

    // No input port at all: the output starts from silence.
    process.audio_inputs = nullptr;
    process.audio_inputs_count = 0;
    plugin->process(plugin, &process);
    // out_l still holds the previous block's 0.5 here, so 0 shows the block started from silence.
    EXPECT_EQ(out_l[3], 0.0f);

    // A mono output and an empty block are survived.
    output.channel_count = 1;
    process.frames_count = 0;
    EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
}

TEST_F(WrapperTest, MainThreadChangesReachTheHost) {
    fw::ParamSetter& setter = Wrapper::from(plugin)->param_setter();
    setter.set_normalized(values().mode, 1.0);
    // Normalised 1.0 on a mode with plain range 0 to 2 selects index 2.
    EXPECT_EQ(values().mode.index(), 2);
    // One main-thread set asks the host for exactly one flush.
    EXPECT_EQ(host.flush_requests, 1);

    // Inactive: the host collects the change through flush.
    params->flush(plugin, in.get(), out.get());
    ASSERT_EQ(out.values.size(), 1u);
    EXPECT_EQ(out.values[0].param_id, mode_id);
    // The reported value is the plain index, matching how enumerated values travel.
    EXPECT_EQ(out.values[0].value, 2.0);

    // Processing: as an output event of the next block; a refused push is retried.
    activate();
    out.values.clear();
    setter.set_normalized(values().gain, 0.75);
    // While refuse is set the output queue rejects pushes, so the first block sends nothing and
    // the change must survive to the second block.
    out.refuse = true;
    run(8);
    out.refuse = false;
    run(8);
    ASSERT_EQ(out.values.size(), 1u);
    EXPECT_EQ(out.values[0].param_id, gain_id);
    EXPECT_DOUBLE_EQ(out.values[0].value, 0.75);
    // A third block adds nothing: each change is reported once.
    run(8);
    EXPECT_EQ(out.values.size(), 1u);

    // The host's flush also applies the host's own value events.
    in.param(0, enabled_id, 0.0);
    params->flush(plugin, in.get(), out.get());
    // enabled's host value 0.0 reads as false.
    EXPECT_FALSE(values().enabled.value());
}

// Stands in for the setter's clock; replay_edits sets fake_now before each step.
int64_t fake_now = 0;
int64_t fake_clock() {
    return fake_now;
}

// One step of the main thread or the host: at `at_ms`, an editor's set, its timer, its window
// closing, or the host collecting output events (taking at most `accept`, negative: any). A set is
// made by a frame, and the tick that ran the frame comes after it.
struct EditStep {
    enum Kind { Set, Tick, Close, Flush } kind;
    int64_t at_ms = 0;
    const char* param = "gain";
    double value = 0.0;
    int accept = -1;
};

// Replays `steps` through the editor's setter and the host's flushes; the log holds each flush's
// events ("|" between flushes): a gesture's begin "b" and end "e", or a value, each after its
// parameter's identifier.
std::string replay_edits(const std::vector<EditStep>& steps) {
    // Clock units per millisecond; each step's at_ms is multiplied by it.
    constexpr int64_t ms = 1'000'000;
    gain_test::GainPlugin plugin;
    fw::clap::ParamBridge bridge(plugin.param_map());
    fake_now = 0;
    // Idle timeout of 100 ms: a Tick at least 100 ms after a parameter's last set ends its
    // gesture, as the second case's set at 0 and tick at 100 show.
    fw::clap::HostParamSetter setter(bridge, nullptr, &fake_clock, 100 * ms);
    std::string log;
    // " |" goes only between flushes, so an empty flush appears as a bare " |".
    bool first_flush = true;
    for (const EditStep& step : steps) {
        fake_now = step.at_ms * ms;
        switch (step.kind) {
        case EditStep::Set: {
            const int32_t index = bridge.index_of(fw::param_hash(step.param));
            setter.set_normalized(*bridge.map()[index].param, step.value);
            break;
        }
        case EditStep::Tick:
            setter.end_idle_gestures();
            break;
        case EditStep::Close:
            setter.end_all_gestures();
            break;
        case EditStep::Flush: {
            OutputEvents out;
            // accept caps how many events this flush takes; the rest stay queued for later
            // flushes.
            out.accept = step.accept;
            bridge.emit_changes(out.get());
            if (!first_flush) log += " |";
            first_flush = false;
            for (const OutputEvents::Edit& e : out.edits) {
                // Only gain and drive appear in the cases, so any other id is logged as drive.
                log += e.param_id == gain_id ? " gain " : " drive ";
                log += e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "b"
                       : e.type == CLAP_EVENT_PARAM_GESTURE_END ? "e"
                                                                : std::to_string(e.value);
            }
            break;
        }
        }
    }
    return log;
}

TEST(ParamBridgeGestures, EachFlushCarriesTheGesturesAroundItsValuesInOrder) {
    using S = EditStep;
    struct Case {
        const char* name;
        std::vector<EditStep> steps;
        const char* log;
    } cases[] = {
        {"a held drag: the begin with the first value, the end once the sets stop",
         {{S::Set, 0, "gain", 0.25},
          {S::Flush},
          {S::Set, 15, "gain", 0.5},
          {S::Flush},
          {S::Tick, 30},
          {S::Flush},
          {S::Tick, 115},
          {S::Flush}},
         " gain b gain 0.250000 | gain 0.500000 | | gain e"},
        {"a click collected after it ended: one whole gesture",
         {{S::Set, 0, "gain", 0.25}, {S::Tick, 0}, {S::Tick, 100}, {S::Flush}},
         " gain b gain 0.250000 gain e"},
        {"sets between two flushes come as the latest value, inside their gesture",
         {{S::Set, 0, "gain", 0.25}, {S::Set, 15, "gain", 0.5}, {S::Flush}},
         " gain b gain 0.500000"},
        {"a new gesture before the host heard the old one end",
         {{S::Set, 0, "gain", 0.25},
          {S::Tick, 0},
          {S::Flush},
          {S::Tick, 100},
          {S::Set, 101, "gain", 0.5},
          {S::Tick, 101},
          {S::Flush},
          {S::Tick, 300},
          {S::Flush}},
         " gain b gain 0.250000 | gain e gain b gain 0.500000 | gain e"},
        {"closing ends both parameters' gestures",
         {{S::Set, 0, "gain", 0.25}, {S::Set, 0, "drive", 0.5}, {S::Close, 10}, {S::Flush}},
         " gain b gain 0.250000 gain e drive b drive 0.500000 drive e"},
        {"what the host refuses follows, in order, at the next flushes",
         {{S::Set, 0, "gain", 0.25},
          {S::Tick, 0},
          {S::Flush, 0, "", 0.0, 1},
          {S::Flush, 0, "", 0.0, 0},
          {S::Tick, 100},
          {S::Flush, 0, "", 0.0, 1},
          {S::Flush}},
         " gain b | | gain 0.250000 | gain e"},
        {"nothing set, nothing sent", {{S::Tick, 200}, {S::Close, 300}, {S::Flush}}, ""},
    };
    // Refusal case traced: accept 1 takes only the begin, accept 0 takes nothing, the tick at 100
    // ends the gesture, the next accept 1 takes the queued 0.25, and the unlimited flush takes the
    // end.
    for (const Case& c : cases)
        EXPECT_EQ(replay_edits(c.steps), c.log) << c.name;
}

TEST_F(WrapperTest, AHostThatEchoesOutputEventsNeverUndoesANewerEdit) {
    fw::ParamSetter& setter = Wrapper::from(plugin)->param_setter();
    activate();
    for (double v : {0.25, 0.5, 0.75}) {
        setter.set_normalized(values().gain, v);
        // The three sets become output events 0.25, 0.5 and 0.75, one per block.
        run(8); // reported as this block's output event
    }
    ASSERT_EQ(out.values.size(), 3u);
    // The host echoes the two stale values back; neither may replace the newer 0.75.
    in.param(0, gain_id, out.values[0].value);
    in.param(4, gain_id, out.values[1].value);
    run(8);
    EXPECT_DOUBLE_EQ(values().gain.unmodulated_normalized(), 0.75);
    in.param(0, gain_id, out.values[2].value);
    // Once the echo of 0.75 has arrived, a different value at sample 4 is a real host change and
    // is applied.
    in.param(4, gain_id, 0.5); // after the echo caught up: the host's own change
    run(8);
    EXPECT_DOUBLE_EQ(values().gain.unmodulated_normalized(), 0.5);
}

TEST_F(WrapperTest, AHostThatEchoesOutputValuesAsFloatsKeepsTheEditorsMask) {
    fw::ParamSetter& setter = Wrapper::from(plugin)->param_setter();
    activate();
    for (const int32_t mask : {16777217, 67125249, 268435454}) {
        // Dividing by the mask's maximum plain value gives the normalised value that selects this
        // exact whole number.
        setter.set_normalized(values().mask, mask / 268435455.0);
        run(8);
        ASSERT_FALSE(out.values.empty());
        ASSERT_EQ(out.values.back().value, mask) << "reported whole";
        // The host's float rounding loses the exact number, which the next assertion confirms.
        const double echo = static_cast<float>(out.values.back().value);
        ASSERT_NE(echo, mask) << "no float holds it";
        in.param(0, mask_id, echo);
        run(8);
        // The plugin keeps the editor's exact mask despite the rounded echo.
        EXPECT_EQ(values().mask.value(), mask);
    }
}

// A host stream that moves at most `chunk` bytes per call.
struct TrickleStream {
    std::string bytes;
    size_t position = 0;
    size_t chunk = 1;
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* buffer, uint64_t size) {
                           auto* self = static_cast<TrickleStream*>(s->ctx);
                           // Writes accept at most chunk bytes and return that count, so the saver
                           // must keep writing after short writes.
                           const size_t n = std::min<size_t>(size, self->chunk);
                           self->bytes.append(static_cast<const char*>(buffer), n);
                           return static_cast<int64_t>(n);
                       }};
    clap_istream_t in{this, [](const clap_istream_t* s, void* buffer, uint64_t size) {
                          auto* self = static_cast<TrickleStream*>(s->ctx);
                          // Reads return 0 once all bytes are consumed; position must be reset
                          // before reading the same bytes again.
                          const size_t n = std::min<size_t>(
                              {size, self->chunk, self->bytes.size() - self->position});
                          std::memcpy(buffer, self->bytes.data() + self->position, n);
                          self->position += n;
                          return static_cast<int64_t>(n);
                      }};
};

TEST_F(WrapperTest, StateRoundTripsThroughTricklingStreams) {
    in.param(0, steps_id, 9.0);
    in.param(0, mask_id, 268435455.0);
    // The plugin is inactive, so flush is what applies these host events.
    params->flush(plugin, in.get(), out.get());
    TrickleStream stream;
    ASSERT_TRUE(state->save(plugin, &stream.out));
    // The saved state holds the mask as a whole i32, so it comes back exactly.
    EXPECT_NE(stream.bytes.find("\"mask\":{\"i32\":268435455}"), std::string::npos);

    values().steps.set_normalized(0.0);
    values().mask.set_normalized(0.0);
    // The load must assemble the state from 7-byte reads.
    stream.chunk = 7;
    ASSERT_TRUE(state->load(plugin, &stream.in));
    EXPECT_EQ(values().steps.value(), 9);
    EXPECT_EQ(values().mask.value(), 268435455);

    TrickleStream again;
    again.chunk = 1000;
    ASSERT_TRUE(state->save(plugin, &again.out));
    // Saving again with 1000-byte writes yields identical bytes, so the output does not depend on
    // the write size.
    EXPECT_EQ(again.bytes, stream.bytes);
}

TEST_F(WrapperTest, AStateLoadAsksTheHostToRescanValuesOnTheCallingThread) {
    constexpr uint32_t published_rescan_values = 1u << 0; // CLAP_PARAM_RESCAN_VALUES
    TrickleStream stream;
    stream.bytes = "{\"version\":\"1.0.0\",\"params\":{\"steps\":{\"i32\":7}},\"fields\":{}}";
    stream.chunk = 4096;
    // The same state is loaded inactive and then active; each load must ask for exactly one value
    // rescan, made on this test's thread.
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        if (active) activate();
        host.rescans.clear();
        stream.position = 0;
        ASSERT_TRUE(state->load(plugin, &stream.in));
        EXPECT_EQ(values().steps.value(), 7);
        ASSERT_EQ(host.rescans.size(), 1u);
        EXPECT_EQ(host.rescans[0].flags, published_rescan_values);
        EXPECT_EQ(host.rescans[0].thread, std::this_thread::get_id());
    }

    // A load that fails changes nothing and asks for nothing.
    host.rescans.clear();
    TrickleStream garbage;
    // JSON cut off mid-object must fail the load.
    garbage.bytes = "{\"version\":\"1.0.0\",\"params\":{\"steps\":";
    garbage.chunk = 4096;
    EXPECT_FALSE(state->load(plugin, &garbage.in));
    EXPECT_TRUE(host.rescans.empty());
}

TEST_F(WrapperTest, AnEnumeratedIndexLoadedOutOfRangeShowsTheHostTheFirstVariant) {
    // The plug-in reads an index outside its enumeration as the first variant; the host's
    // value and text must say the same, not the nearest end of the range.
    for (const int stored : {-4, 3, 77}) {
        SCOPED_TRACE(stored);
        TrickleStream stream;
        stream.bytes =
            "{\"version\":\"1.0.0\",\"params\":{\"mode\":{\"i32\":" + std::to_string(stored) +
            "}},\"fields\":{}}";
        stream.chunk = 4096;
        ASSERT_TRUE(state->load(plugin, &stream.in));
        // -4, 3 and 77 all lie outside the indices 0 to 2.
        EXPECT_EQ(values().mode.checked_index(), 0);
        double value = -1.0;
        ASSERT_TRUE(params->get_value(plugin, mode_id, &value));
        EXPECT_EQ(value, 0.0);
        char text[64] = {};
        ASSERT_TRUE(params->value_to_text(plugin, mode_id, value, text, sizeof text));
        // The host's text must name the first variant too.
        EXPECT_EQ(std::string(text), std::string(values().mode.variant_names()[0]));
    }
}

TEST_F(WrapperTest, AStateWithAWholeNumberOutOfRangeShowsTheHostOnlyInRangeValues) {
    TrickleStream stream;
    stream.bytes = "{\"version\":\"1.0.0\",\"params\":{\"steps\":{\"i32\":99},"
                   "\"mode\":{\"i32\":-4}},\"fields\":{}}";
    stream.chunk = 4096;
    ASSERT_TRUE(state->load(plugin, &stream.in));
    EXPECT_EQ(values().steps.value(), 99); // kept as loaded; readers clamp

    // Host-facing values stay inside the reported ranges: the loaded steps 99 must read at most
    // 10, and mode -4 at least 0.
    for (const auto& [id, min, max] :
         {std::tuple{steps_id, -2.0, 10.0}, std::tuple{fw::param_hash("mode"), 0.0, 2.0}}) {
        double value = 0.0;
        ASSERT_TRUE(params->get_value(plugin, id, &value));
        EXPECT_GE(value, min);
        EXPECT_LE(value, max);
    }
}

TEST_F(WrapperTest, BrokenStreamsAndBadStatesFailWithoutChangingValues) {
    clap_ostream_t refusing{
        nullptr, [](const clap_ostream_t*, const void*, uint64_t) -> int64_t { return 0; }};
    // A stream that takes no bytes makes save fail; a read returning -1 makes load fail.
    EXPECT_FALSE(state->save(plugin, &refusing));
    clap_istream_t failing{nullptr,
                           [](const clap_istream_t*, void*, uint64_t) -> int64_t { return -1; }};
    EXPECT_FALSE(state->load(plugin, &failing));

    TrickleStream garbage;
    garbage.bytes = "{\"version\":\"1.0.0\",\"params\":{\"steps\":{\"i32\":5";
    garbage.chunk = 4096;
    EXPECT_FALSE(state->load(plugin, &garbage.in));
    // 3 is steps' default, so the failed load left it unchanged.
    EXPECT_EQ(values().steps.value(), 3);
}

TEST_F(WrapperTest, StateLoadWhileActiveResetsOnTheAudioThreadBeforeTheNextBlock) {
    activate();
    in.param(0, mode_id, 2.0); // right = resets so far
    run(4);
    const int resets_after_activation = instance().reset_count();
    // In mode 2 the right channel carries the reset count, which after activation becomes the
    // baseline.
    EXPECT_EQ(right[0], static_cast<float>(resets_after_activation));

    TrickleStream stream;
    stream.chunk = 4096;
    ASSERT_TRUE(state->save(plugin, &stream.out));
    const int initializations = instance().initialize_count();
    ASSERT_TRUE(state->load(plugin, &stream.in));
    // The load itself leaves the engine alone...
    EXPECT_EQ(instance().reset_count(), resets_after_activation);
    EXPECT_EQ(instance().initialize_count(), initializations);
    // ...and the next block starts from a fresh initialise and reset, exactly once.
    run(4);
    EXPECT_EQ(right[0], static_cast<float>(resets_after_activation + 1));
    EXPECT_EQ(instance().initialize_count(), initializations + 1);
    run(4);
    // A further block adds no reset: the pending one was consumed once.
    EXPECT_EQ(instance().reset_count(), resets_after_activation + 1);
}

TEST_F(WrapperTest, ProcessingAllocatesNothing) {
    activate();
    TrickleStream stream;
    stream.chunk = 4096;
    ASSERT_TRUE(state->save(plugin, &stream.out));
    left.assign(512, 0.1f);
    right.assign(512, 0.1f);
    fw::ParamSetter& setter = Wrapper::from(plugin)->param_setter();
    clap_event_transport_t transport{};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 128.0;
    for (int block = 0; block < 50; ++block) {
        // t runs 0, 37, …, 481: 14 groups per block of a gain change, a note-on and a velocity-0
        // MIDI note-off.
        for (uint32_t t = 0; t < 512; t += 37) {
            in.param(t, gain_id, (t % 3) * 0.3);
            in.note(t + 1, true, 60, 0.8);
            in.midi(t + 2, 0x90, 61, 0);
        }
        in.tempo(300, 100.0 + block);
        // Alternating steps leaves an output event pending in every block.
        setter.set_normalized(values().steps, block % 2 ? 1.0 : 0.0); // pending output event
        // Every tenth block a state load leaves a reset pending for that block.
        if (block % 10 == 0) {
            stream.position = 0;
            ASSERT_TRUE(state->load(plugin, &stream.in)); // pending reset
        }
        out.values.clear();
        // The counter is created after the load and setter call, so it covers only the block and
        // the reset.
        test_support::AllocationCounter counter;
        run_prepared(512, &transport);
        plugin->reset(plugin);
        EXPECT_EQ(counter.allocations(), 0u) << "block " << block;
        in.clear();
    }
}

TEST_F(WrapperTest, MainThreadStateLoadsAndEditsRunBesideTheAudioThread) {
    activate(48000.0, 256);
    TrickleStream saved;
    saved.chunk = 4096;
    in.param(0, mode_id, 2.0);
    in.param(0, steps_id, 8.0);
    run(16);
    ASSERT_TRUE(state->save(plugin, &saved.out));

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // The audio thread processes its own buffers with no input events until stop is set.
    std::thread audio([&] {
        std::vector<float> l(256, 0.25f), r(256, 0.25f);
        float* ch[2] = {l.data(), r.data()};
        clap_audio_buffer_t buffer{ch, nullptr, 2, 0, 0};
        OutputEvents sink;
        // An input list with count 0 whose get returns null.
        clap_input_events_t none{nullptr, [](const clap_input_events_t*) { return 0u; },
                                 [](const clap_input_events_t*,
                                    uint32_t) -> const clap_event_header_t* { return nullptr; }};
        clap_process_t process{};
        process.frames_count = 256;
        process.audio_inputs = process.audio_outputs = &buffer;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = &none;
        process.out_events = sink.get();
        while (!stop.load()) {
            EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
            // Clearing the sink keeps it from growing over many blocks.
            sink.values.clear();
            blocks.fetch_add(1);
        }
    });
    fw::ParamSetter& setter = Wrapper::from(plugin)->param_setter();
    // This thread loads the saved state 200 times and edits gain while blocks run concurrently.
    for (int i = 0; i < 200; ++i) {
        saved.position = 0;
        EXPECT_TRUE(state->load(plugin, &saved.in));
        setter.set_normalized(values().gain, (i % 10) / 10.0);
    }
    // Let the audio thread pick up the last load before stopping.
    const int seen = blocks.load();
    // Waiting for two more blocks ensures at least one block starts after the last load.
    while (blocks.load() < seen + 2)
        std::this_thread::yield();
    stop = true;
    audio.join();
    // steps comes from the saved state; nothing else changes it during the run.
    EXPECT_EQ(values().steps.value(), 8);
    // At least two resets are counted over activation and the loads picked up by the audio thread.
    EXPECT_GE(instance().reset_count(), 2);
}

} // namespace
} // namespace clap_test
