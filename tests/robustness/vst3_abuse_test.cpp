// Quorvin through its VST3 face, driven by a seeded random host: the lifecycle in every order
// the standard permits and some it does not, odd setups, poisoned audio, parameter queues with
// many, misplaced and out-of-range points, malformed event lists, flaky streams and mangled
// states. After every block the output must be limited and confined to the block, the controller
// must report sane values, and processing must not allocate.

#include "fuzz_rng.h"
#include "reported_value.h"
#include "vst3_host_model.h"

#include "plugin/quorvin.h"
#include "vst3/text.h"
#include "vst3/wrapper.h"
#include "vst3_host_objects.h"

#include <allocation_counter.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace robustness {
namespace {

using namespace fw::vst3;
using QuorvinVst3 = Wrapper<quorvin::Quorvin>;
using quorvin::host::ComponentHandler;
using quorvin::host::EventList;
using quorvin::host::HostApplication;
using quorvin::host::ParameterChanges;

// Filled into every sample past a channel's end and into each output sample before processing.
// `check` accepts a handed output sample that still holds it as left unwritten, and requires the
// guard region to keep it exactly.
constexpr float guard_value = 12345.0f;
// Samples added after each channel's `frames`. Example: a 256-frame block gets vectors of 272, and
// samples 256 to 271 must still read `guard_value` after processing.
constexpr int32_t guard_frames = 16;

// One instance with its three faces and the model of where the host has taken it.
class Vst3Subject {
public:
    // Only creates and queries the instance, so it starts uninitialised with every model flag
    // false. The parameter lists are read once here and never refreshed, so a later state load or
    // edit cannot change which ids the test draws from.
    Vst3Subject() {
        void* obj = nullptr;
        // The instance is created through its `IComponent` face. The processor, controller and
        // unit faces are then obtained from that one object.
        EXPECT_EQ(QuorvinVst3::create(iid::IComponent.bytes, &obj), kResultOk);
        component = static_cast<IComponent*>(obj);
        processor = query<IAudioProcessor>(component, iid::IAudioProcessor);
        controller = query<IEditController>(component, iid::IEditController);
        units = query<IUnitInfo>(component, iid::IUnitInfo);
        const int32_t count = controller->vtbl->get_parameter_count(controller);
        for (int32_t i = 0; i < count; ++i) {
            ParameterInfo info{};
            EXPECT_EQ(controller->vtbl->get_parameter_info(controller, i, info), kResultOk);
            ids.push_back(info.id);
            // Continuous (no steps) and writable parameters only. `flush_one_value` draws from
            // these, because only for such a parameter does the value read back have to match
            // `reported_after_set` exactly.
            if (info.step_count == 0 && (info.flags & kIsReadOnly) == 0)
                float_ids.push_back(info.id);
        }
    }
    // Unwinds in the reverse order of the lifecycle, as far as the flags say the host took it. The
    // three queried faces each hold a reference, so they are released before the component. The
    // component's own release must then return zero.
    ~Vst3Subject() {
        if (processing) processor->vtbl->set_processing(processor, 0);
        if (active) component->vtbl->set_active(component, 0);
        if (initialized) component->vtbl->base.terminate(component);
        release(units);
        release(controller);
        release(processor);
        EXPECT_EQ(release(component), 0u);
    }
    // The destructor releases the interfaces, so a copy would release them a second time.
    Vst3Subject(const Vst3Subject&) = delete;
    Vst3Subject& operator=(const Vst3Subject&) = delete;

    // A save through a stream with default settings. Its bytes serve as the instance's current
    // state in every comparison: before and after a refused load, and against a save made through
    // a flaky stream.
    std::string save() {
        FlakyStream out;
        EXPECT_EQ(component->vtbl->get_state(component, out.stream()), kResultOk);
        return out.bytes;
    }

    // Whatever the host did, every parameter reads as a normalised number.
    void expect_values_sane() {
        for (ParamID id : ids) {
            const double value = controller->vtbl->get_param_normalized(controller, id);
            // `ASSERT_TRUE` returns only from this function, so callers must check
            // `HasFatalFailure` themselves, as `run_seed` does after each step.
            ASSERT_TRUE(value >= 0.0 && value <= 1.0) << id << " reads " << value;
        }
    }

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IUnitInfo* units = nullptr;
    // Every id the controller lists, in its index order. It includes read-only and stepped
    // parameters.
    std::vector<ParamID> ids;
    std::vector<ParamID> float_ids;

    // These three flags model the lifecycle as the host drove it. `run_seed` picks its operations
    // from them, and the destructor uses them to unwind.
    bool initialized = false;
    bool active = false;
    bool processing = false;
    int32_t max_block = 4096; // as last set up (the wrapper's default before any setup)
};

// Three times in four, a listed id. Otherwise it is 0, 1, all-ones or a random value, any of which
// may still collide with a listed id. Callers therefore look an id up rather than assume a drawn
// odd id is unknown.
ParamID any_param_id(Rng& rng, const std::vector<ParamID>& ids) {
    if (rng.chance(75)) return rng.pick(ids);
    return rng.pick<ParamID>({0u, 1u, 0xFFFFFFFFu, static_cast<ParamID>(rng.next())});
}

// Mostly an offset inside the block. For a 0-frame block the range collapses to 0, which is
// already one past the end. Otherwise it returns a boundary: for 256 frames, one of -1,
// `INT32_MIN`, 256, 257 or `INT32_MAX`.
int32_t any_offset(Rng& rng, int32_t frames) {
    if (rng.chance(85)) return rng.between(0, std::max(frames - 1, 0));
    return rng.pick<int32_t>({-1, INT32_MIN, frames, frames + 1, INT32_MAX});
}

// Queues of known and unknown parameters, some with many points, out of order or out of range.
void fill_changes(Rng& rng, ParameterChanges& changes, int32_t frames,
                  const std::vector<ParamID>& ids) {
    // The same object is reused for every block, so old queues must go first.
    changes.clear();
    // Zero appears twice among six choices, so about a third of the blocks carry no queue at all.
    // The same id may land in several queues.
    const uint32_t queues = rng.pick<uint32_t>({0, 0, 1, 3, 20, 200});
    for (uint32_t q = 0; q < queues; ++q) {
        const ParamID id = any_param_id(rng, ids);
        const uint32_t points = rng.pick<uint32_t>({0, 1, 1, 2, 8, 300});
        std::vector<int32_t> offsets(points);
        for (int32_t& o : offsets)
            o = any_offset(rng, frames);
        // One list in five keeps its random order, so points arrive out of sequence.
        if (rng.chance(80)) std::sort(offsets.begin(), offsets.end());
        // A queue that names a parameter but holds no points.
        if (points == 0) {
            changes.queues.emplace_back(id);
            continue;
        }
        // Six values in ten come from `rng.unit()`; the rest come from `odd_double`.
        for (int32_t o : offsets)
            changes.add(id, o, rng.chance(60) ? rng.unit() : odd_double(rng));
    }
}

// Note-ons and note-offs with every odd field, and events of other kinds and buses.
void fill_events(Rng& rng, EventList& events, int32_t frames) {
    events.clear();
    // Up to 1500 events in one block, with offsets drawn like parameter points, so many fall
    // outside the block.
    const uint32_t count = rng.pick<uint32_t>({0, 0, 1, 4, 30, 1500});
    std::vector<int32_t> offsets(count);
    for (int32_t& o : offsets)
        o = any_offset(rng, frames);
    if (rng.chance(80)) std::sort(offsets.begin(), offsets.end());
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int32_t offset : offsets) {
        Event e{};
        // One event in ten is addressed to a bus that is not 0, including a negative one.
        e.bus_index = rng.chance(90) ? 0 : rng.pick<int32_t>({1, -1, 16});
        e.sample_offset = offset;
        e.ppq_position = odd_double(rng);
        // Random flag bits, whether or not any are defined.
        e.flags = static_cast<uint16_t>(rng.next());
        // Velocity is either from `rng.unit()` or one of 0, -1, 2, both infinities, NaN or the
        // smallest positive float.
        const float velocity =
            rng.chance(60) ? static_cast<float>(rng.unit())
                           : rng.pick<float>({0.0f, -1.0f, 2.0f, inf, -inf,
                                              std::numeric_limits<float>::quiet_NaN(), 1e-45f});
        // Pitches and channels include values below and above the usual note and channel ranges,
        // and the extremes of `int16_t`.
        const int16_t pitch = rng.pick<int16_t>({60, 0, 127, -1, 128, INT16_MIN, INT16_MAX});
        const int16_t channel = rng.pick<int16_t>({0, 15, -1, 16, INT16_MAX});
        // A third of the events are note-ons, a third note-offs, a sixth data events, and a sixth
        // carry a type drawn at random.
        switch (rng.below(6)) {
        case 0:
        case 1:
            e.type = kNoteOnEvent;
            // The third field gets `odd_double`. The last two fields get one of 0, -1 or
            // `INT32_MAX`, and -1 or 3.
            e.note_on = {channel,
                         pitch,
                         static_cast<float>(odd_double(rng)),
                         velocity,
                         rng.pick<int32_t>({0, -1, INT32_MAX}),
                         rng.pick<int32_t>({-1, 3})};
            break;
        case 2:
        case 3:
            e.type = kNoteOffEvent;
            e.note_off = {channel, pitch, velocity, -1, 0.0f};
            break;
        case 4:
            e.type = kDataEvent;
            // A data event whose first field claims 0, 3 or all-ones, with a null data pointer.
            e.data = {rng.pick<uint32_t>({0u, 3u, 0xFFFFFFFFu}), 0, nullptr};
            break;
        default:
            // Half of these types lie in 0 to 7; the rest are any 16-bit value.
            e.type = static_cast<uint16_t>(rng.chance(50) ? rng.below(8) : rng.next());
            break;
        }
        events.events.push_back(e);
    }
}

// Buses of one block as hosts lay them out, with guard samples past every channel's end.
struct Vst3Block {
    // Three channels per direction although the buses declare two. A bus that claims three output
    // channels (case 6 below) therefore still points at real, guarded memory.
    std::array<std::vector<float>, 3> in;
    std::array<std::vector<float>, 3> out;
    // These arrays are what the buses' `channel_buffers32` point to. Editing an entry, as the
    // in-place and null-channel cases do, changes what the plug-in sees.
    std::array<float*, 3> in_ptrs{};
    std::array<float*, 3> out_ptrs{};
    AudioBusBuffers in_bus{};
    AudioBusBuffers out_bus{};
    ProcessContext context{};
    ProcessData data{};

    void prepare(Rng& rng, int32_t frames) {
        // A negative frame count is treated as zero here, so the vectors still hold the guard.
        // Example: -5 frames gives 16 samples, all guard.
        const auto length = static_cast<size_t>(std::max(frames, 0) + guard_frames);
        for (int c = 0; c < 3; ++c) {
            in[c].assign(length, guard_value);
            out[c].assign(length, guard_value);
            // Only the samples inside the block get input; the guard tail keeps `guard_value`.
            fill_input(rng, std::span(in[c]).first(length - guard_frames));
            in_ptrs[c] = in[c].data();
            out_ptrs[c] = out[c].data();
        }
        // Two input channels. One block in five marks the input with random silence bits from 0 to
        // 3.
        in_bus = {2, rng.chance(20) ? static_cast<uint64_t>(rng.below(4)) : 0, {}};
        in_bus.channel_buffers32 = in_ptrs.data();
        out_bus = {2, 0, {}};
        out_bus.channel_buffers32 = out_ptrs.data();
        // Clears what the previous block left: parameter changes, events and context. Callers set
        // the lists again after `prepare`.
        data = {};
        data.process_mode = static_cast<int32_t>(rng.below(3));
        // About one block in 33 declares 64-bit samples. `run_seed` expects exactly those blocks
        // to be refused with `kInvalidArgument`.
        data.symbolic_sample_size = rng.chance(97) ? kSample32 : kSample64;
        data.num_samples = frames;
        data.num_inputs = data.num_outputs = 1;
        data.inputs = &in_bus;
        data.outputs = &out_bus;
        // Thirteen-way choice. Three cases make the block in-place, eight break the layout in one
        // way each, and two (11 and 12) leave the normal stereo layout.
        switch (rng.below(13)) {
        case 0:
        case 1:
        case 2: // in place
            // Both buses now point at the output vectors, which receive the input samples. The
            // plug-in reads and writes the same memory.
            in_ptrs = out_ptrs;
            for (int c = 0; c < 3; ++c)
                out[c] = in[c];
            break;
        case 3: // no input bus
            data.num_inputs = 0;
            data.inputs = nullptr;
            break;
        case 4:
            in_bus.num_channels = 1;
            break;
        case 5:
            out_bus.num_channels = 1;
            break;
        case 6:
            out_bus.num_channels = 3;
            break;
        case 7:
            // An output bus that claims channels but has no channel array.
            out_bus.channel_buffers32 = nullptr;
            break;
        case 8:
            data.num_outputs = 0;
            data.outputs = nullptr;
            break;
        case 9:
            // A stereo output whose second channel pointer is null.
            out_ptrs[1] = nullptr;
            break;
        case 10: // channel counts no bus can have
            in_bus.num_channels = rng.pick<int32_t>({-1, 0, INT32_MIN});
            out_bus.num_channels = rng.pick<int32_t>({-1, 0, -64, INT32_MIN});
            break;
        default:
            break;
        }
        context = {};
        // Seven times in ten a playing transport with valid tempo; otherwise any combination of
        // state bits.
        context.state = rng.chance(70) ? kTempoValid | kPlaying : static_cast<uint32_t>(rng.next());
        context.tempo = rng.chance(50)
                            ? rng.pick<double>({120.0, 60.0, 1.0, 999.0, 0.0, -120.0, 1e-9, 1e9})
                            : odd_double(rng);
        // Sample rate and musical position are always odd values, whatever the setup said.
        context.sample_rate = odd_double(rng);
        context.project_time_music = odd_double(rng);
        context.time_sig_numerator = rng.pick<int32_t>({4, 0, -1, INT32_MAX});
        context.time_sig_denominator = rng.pick<int32_t>({4, 0, -1});
        // One block in five has no process context at all.
        data.process_context = rng.chance(80) ? &context : nullptr;
    }

    // Every sample of every output channel the host handed over is finite, and no byte past a
    // channel's end (or in any input) changed unless it is that channel.
    void check(int32_t frames, uint64_t seed, int step) const {
        const auto n = static_cast<size_t>(std::max(frames, 0));
        // Counts as handed only when both the output bus and its channel array exist. A negative
        // claimed count then skips the finiteness loop entirely, since no `c` is below it.
        const int handed = data.outputs != nullptr && out_bus.channel_buffers32 != nullptr
                               ? out_bus.num_channels
                               : 0;
        for (int c = 0; c < 3; ++c) {
            // A channel may be left holding `guard_value`, for example the third channel of a
            // three-channel bus. Any sample that was written must be finite.
            for (size_t s = 0; s < n && c < handed && out_ptrs[c] != nullptr; ++s)
                ASSERT_TRUE(std::isfinite(out[c][s]) || out[c][s] == guard_value)
                    << "seed " << seed << " step " << step << " channel " << c << " sample " << s
                    << " of " << frames;
            // Checked for all three channels of both directions, whether or not they were handed
            // over. A write one sample too far, or into the input vectors in the in-place case,
            // shows here.
            for (size_t s = n; s < n + guard_frames; ++s) {
                ASSERT_EQ(out[c][s], guard_value) << "seed " << seed << " step " << step;
                ASSERT_EQ(in[c][s], guard_value) << "seed " << seed << " step " << step;
            }
        }
        // The two channels of a usable stereo output are always written, and limited.
        if (data.outputs != nullptr && out_bus.channel_buffers32 != nullptr &&
            out_bus.num_channels >= 2 && out_ptrs[1] != nullptr) {
            // Only the first two channels are held to the output ceiling, and only when the layout
            // is a usable stereo output.
            for (int c = 0; c < 2; ++c)
                for (size_t s = 0; s < n; ++s)
                    ASSERT_TRUE(within_output_ceiling(out_ptrs[c][s]))
                        << "seed " << seed << " step " << step << " channel " << c;
        }
    }
};

// Returns 0, 1, the maximum or more than the maximum with one chance in eight each; otherwise an
// odd length. Example: with `max_block` 512, a draw of 200 gives 201. A draw of 512 gives 513,
// which the clamp turns back into 512.
int32_t block_length(Rng& rng, int32_t max_block) {
    // A setup may leave `max_block` at 0, and `between` needs a non-empty range, so the ceiling is
    // at least 1.
    const int32_t max = std::max(max_block, 1);
    switch (rng.below(8)) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return max;
    case 3: // longer than set up: the wrapper cuts it into pieces the plug-in was prepared for
        // Example: with `max` 512 this lies between 513 and 1025. A long setup adds at most 3000
        // frames.
        return max + 1 + rng.between(0, std::min(max, 3000));
    default:
        return std::min(max, rng.between(1, max) | 1);
    }
}

// A block of no samples carrying one value, as hosts send to hand over parameter changes
// between blocks: the controller reads the value back.
void flush_one_value(Rng& rng, Vst3Subject& s, Vst3Block& block, ParameterChanges& changes) {
    // A block of zero frames with a random layout. It is forced to 32-bit, because `prepare` may
    // pick 64-bit, which would be refused before the value is applied.
    block.prepare(rng, 0);
    block.data.symbolic_sample_size = kSample32;
    changes.clear();
    // `float_ids` must not be empty here.
    const ParamID id = rng.pick(s.float_ids);
    const double value = rng.pick<double>({0.0, 1.0, rng.unit()});
    // Offsets of -5 and 100 lie outside a block of no samples. The value must still reach the
    // controller.
    changes.add(id, rng.pick<int32_t>({0, -5, 100}), value);
    block.data.input_parameter_changes = changes.changes();
    block.data.input_events = nullptr;
    // Zero frames is a valid block and must succeed.
    EXPECT_EQ(s.processor->vtbl->process(s.processor, block.data), kResultOk);
    // An exact comparison: a fresh parameter set goes through the same `set_normalized`, so the
    // value must come back bit for bit. If no parameter hashes to `id`, the expected value is -1.0
    // and this fails.
    EXPECT_EQ(s.controller->vtbl->get_param_normalized(s.controller, id),
              reported_after_set(id, value))
        << "the host's value " << value << " for " << id << " was lost";
}

// Controller and unit calls a host may make at any time on its main thread.
void poke_controller(Rng& rng, Vst3Subject& s) {
    IEditController* c = s.controller;
    const int32_t count = c->vtbl->get_parameter_count(c);
    ParameterInfo info{};
    // An index inside the list, one past its end, -1 or `INT32_MIN`. The lookup must succeed
    // exactly for the first.
    const int32_t index = rng.pick<int32_t>({rng.between(0, count - 1), count, -1, INT32_MIN});
    EXPECT_EQ(c->vtbl->get_parameter_info(c, index, info) == kResultOk,
              index >= 0 && index < count);

    const ParamID id = any_param_id(rng, s.ids);
    // Decided by searching `ids`, since an odd id from `any_param_id` may be a real one.
    const bool known = std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end();
    const double value = odd_double(rng);

    String128 text;
    // Filled with a non-zero unit first, so a string returned without its terminator is caught by
    // the search below.
    std::fill(std::begin(text), std::end(text), char16{0x2323});
    const tresult shown = c->vtbl->get_param_string_by_value(c, id, value, text);
    // Succeeds exactly when the id is known, whatever odd value is shown.
    EXPECT_EQ(shown == kResultOk, known);
    if (shown == kResultOk) {
        EXPECT_NE(std::find(std::begin(text), std::end(text), char16{0}), std::end(text));
    }

    // Typed text, possibly unterminated and not valid UTF-16.
    String128 typed{};
    const std::string utf8 = odd_text(rng);
    copy_text(typed, utf8);
    // One time in five, all 128 units are overwritten at random. The text then usually has no
    // terminator and may hold unpaired surrogates.
    if (rng.chance(20))
        for (char16& unit : typed)
            unit = static_cast<char16>(rng.next());
    double parsed = -7.0;
    // Only a known id may parse, and any parsed result must be a normalised value.
    if (c->vtbl->get_param_value_by_string(c, id, typed, parsed) == kResultOk) {
        EXPECT_TRUE(known);
        EXPECT_TRUE(parsed >= 0.0 && parsed <= 1.0) << utf8 << " -> " << parsed;
    }

    if (known) {
        // The same odd value is passed as normalised in one call and as plain in the other. The
        // results must be finite and in 0 to 1 respectively.
        const double plain = c->vtbl->normalized_param_to_plain(c, id, value);
        EXPECT_TRUE(std::isfinite(plain)) << id << " " << value;
        const double normalized = c->vtbl->plain_param_to_normalized(c, id, value);
        EXPECT_TRUE(normalized >= 0.0 && normalized <= 1.0) << id << " " << value;
    }
    if (rng.chance(40)) {
        // Accepted exactly for known ids, whatever the value.
        const tresult set = c->vtbl->set_param_normalized(c, id, value);
        EXPECT_EQ(set == kResultOk, known);
    }
    // The editor's and presets' way in, with whatever value a control computed.
    if (rng.chance(40)) {
        // Reaches the wrapper behind the component, bypassing the controller's own checks. A
        // random entry of the parameter map gets an odd value, so the map must not be empty.
        QuorvinVst3& wrapper = QuorvinVst3::of(s.component);
        const fw::ParamMap map = wrapper.plugin().param_map();
        wrapper.param_setter().set_normalized(*map[rng.below(map.size())].param, odd_double(rng));
    }

    UnitInfo unit{};
    const int32_t units = s.units->vtbl->get_unit_count(s.units);
    // A valid unit index, one past the end or -1. Only the valid one may succeed.
    const int32_t u = rng.pick<int32_t>({rng.between(0, units - 1), units, -1});
    EXPECT_EQ(s.units->vtbl->get_unit_info(s.units, u, unit) == kResultOk, u >= 0 && u < units);
    (void)s.units->vtbl->select_unit(s.units, rng.pick<int32_t>({0, 1, units, -1, -2}));

    BusInfo bus{};
    // -1 to 2 covers the media types and directions the enums name, and values beyond them.
    const auto type = static_cast<MediaType>(rng.between(-1, 2));
    const auto dir = static_cast<BusDirection>(rng.between(-1, 2));
    (void)s.component->vtbl->get_bus_info(s.component, type, dir, rng.between(-1, 2), bus);
    (void)s.component->vtbl->activate_bus(s.component, type, dir, rng.between(-1, 2),
                                          rng.chance(50));
    // No name, including null and the empty string, may yield a view.
    EXPECT_EQ(c->vtbl->create_view(c, rng.pick<const char*>({nullptr, "", "editr", "Editor"})),
              nullptr);
}

// A state load from a flaky stream. A refused load changes nothing; the controller reads
// sane values either way.
void load_state(Rng& rng, Vst3Subject& s, const std::string& good) {
    // Bytes derived from the good state by `random_state_bytes`.
    const std::string bytes = random_state_bytes(rng, good);
    FlakyStream in(bytes);
    in.max_piece = rng.pick<int32_t>({0, 0, 1, 13, 4096});
    bool breaks = false;
    // One load in seven fails the stream somewhere from the first byte to the end. A load that
    // meets that failure must be refused.
    if (rng.chance(15)) {
        in.fail_at = rng.below(bytes.size() + 1);
        breaks = true;
    }
    // Overstating is expected to break any load except one of no bytes. It overrides the decision
    // above: an empty, overstated stream with a failure point is not required to be refused.
    if (rng.chance(5)) {
        in.overstate = true;
        breaks = !bytes.empty();
    }
    // The state before the load, to compare against if the load is refused.
    const std::string before = s.save();
    const tresult loaded = s.component->vtbl->set_state(s.component, in.stream());
    // Loads that neither break nor replay the good bytes may go either way. They are only held to
    // leaving nothing changed on refusal.
    if (breaks) {
        EXPECT_NE(loaded, kResultOk);
    } else if (bytes == good) {
        EXPECT_EQ(loaded, kResultOk);
    }
    if (loaded != kResultOk) {
        EXPECT_EQ(s.save(), before) << "a refused state changed values";
    }
    // The controller half is the same object: its calls succeed without reading.
    FlakyStream again(bytes);
    // A fresh stream over the same bytes, so this call does not see the first stream's position or
    // failure.
    EXPECT_EQ(s.controller->vtbl->set_component_state(s.controller, again.stream()), kResultOk);
    s.expect_values_sane();
}

void save_state(Rng& rng, Vst3Subject& s) {
    FlakyStream out;
    out.max_piece = rng.pick<int32_t>({0, 0, 1, 3, 1000});
    // One save in five meets a failure somewhere in the first 3000 bytes, and half of those also
    // stall.
    if (rng.chance(20)) {
        out.fail_at = rng.below(3000);
        out.stall = rng.chance(50);
    }
    out.overstate = rng.chance(5);
    const tresult saved = s.component->vtbl->get_state(s.component, out.stream());
    // A reported success must have delivered the complete state, identical to a clean save. A
    // truncated write that still reports `kResultOk` fails this.
    if (saved == kResultOk) {
        EXPECT_FALSE(out.overstate);
        EXPECT_EQ(out.bytes, s.save());
    }
    // A null stream is rejected with `kInvalidArgument` in both directions.
    EXPECT_EQ(s.component->vtbl->get_state(s.component, nullptr), kInvalidArgument);
    EXPECT_EQ(s.component->vtbl->set_state(s.component, nullptr), kInvalidArgument);
}

void setup(Rng& rng, Vst3Subject& s) {
    ProcessSetup setup{};
    setup.process_mode = static_cast<int32_t>(rng.below(3));
    setup.symbolic_sample_size = rng.chance(90) ? kSample32 : kSample64;
    // Block sizes include 0, negative values, both `int32_t` extremes, and sizes just past a power
    // of two.
    setup.max_samples_per_block =
        rng.pick<int32_t>({1, 2, 32, 64, 512, 1024, 4097, 8192, 0, -1, INT32_MIN, INT32_MAX});
    setup.sample_rate = any_sample_rate(rng);
    const tresult result = s.processor->vtbl->setup_processing(s.processor, setup);
    // The acceptance rule: 32-bit samples, a positive rate and a block size of zero or more. A NaN
    // rate fails the `> 0.0` test.
    const bool valid = setup.symbolic_sample_size == kSample32 && setup.sample_rate > 0.0 &&
                       setup.max_samples_per_block >= 0;
    EXPECT_EQ(result == kResultOk, valid)
        << setup.sample_rate << " " << setup.max_samples_per_block;
    // Blocks this test can afford; the plug-in is told the real figure.
    if (result == kResultOk && !s.active) s.max_block = std::min(setup.max_samples_per_block, 8192);

    SpeakerArrangement in = rng.pick<SpeakerArrangement>({kStereo, kStereo, 1, 0, 0x3F});
    SpeakerArrangement out = rng.pick<SpeakerArrangement>({kStereo, kStereo, 1, 0});
    const int32_t ins = rng.pick<int32_t>({1, 1, 0, 2});
    const tresult arranged = s.processor->vtbl->set_bus_arrangements(
        s.processor, rng.chance(95) ? &in : nullptr, ins, &out, 1);
    // Acceptance is only allowed when both buses end up stereo.
    if (arranged == kResultTrue) {
        EXPECT_EQ(in, kStereo);
        EXPECT_EQ(out, kStereo);
    }
}

void run_seed(uint64_t seed, int steps) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rng rng(seed);
    HostApplication application;
    ComponentHandler handler;
    auto subject = std::make_unique<Vst3Subject>();
    // The state of a fresh instance, which `load_state` mutates and sometimes replays exactly.
    std::string good = subject->save();
    ParameterChanges changes;
    EventList events;
    Vst3Block block;
    // The block size in force when the instance was last activated. Blocks are sized by it,
    // because a setup made while active does not change what the running instance was prepared
    // for.
    int32_t active_max_block = 4096;

    for (int step = 0; step < steps; ++step) {
        Vst3Subject& s = *subject;
        // A percentile that picks the next action from bands that depend on the lifecycle state.
        const uint32_t op = rng.below(100);

        if (!s.initialized) {
            if (op < 80) {
                // One initialisation in five gets no host context, and one in five gets no
                // component handler.
                FUnknown* context = rng.chance(80) ? application.unknown() : nullptr;
                ASSERT_EQ(s.component->vtbl->base.initialize(s.component, context), kResultOk);
                EXPECT_EQ(s.controller->vtbl->set_component_handler(
                              s.controller, rng.chance(80) ? handler.handler() : nullptr),
                          kResultOk);
                s.initialized = true;
            } else {
                poke_controller(rng, s);
            }
        } else if (!s.active) {
            if (op < 30) {
                setup(rng, s);
            } else if (op < 55) {
                EXPECT_EQ(s.component->vtbl->set_active(s.component, 1), kResultOk);
                s.active = true;
                // The size recorded at this point is what later blocks are sized by.
                active_max_block = s.max_block;
            } else if (op < 68) {
                poke_controller(rng, s);
            } else if (op < 78) {
                load_state(rng, s, good);
            } else if (op < 85) {
                save_state(rng, s);
            } else if (op < 90) {
                // Processing an inactive instance is refused; the outputs are silenced.
                const int32_t frames = block_length(rng, 256);
                block.prepare(rng, frames);
                block.data.symbolic_sample_size = kSample32;
                EXPECT_NE(s.processor->vtbl->process(s.processor, block.data), kResultOk);
                // A refused block must still leave handed outputs finite or untouched, and every
                // guard intact.
                block.check(frames, seed, step);
            } else if (op < 93) {
                // Terminated and initialised again, as hosts do when reusing an instance.
                EXPECT_EQ(s.component->vtbl->base.terminate(s.component), kResultOk);
                // The next step takes the uninitialised branch, which initialises again and sets a
                // new handler.
                s.initialized = false;
            } else if (op < 95) {
                // The old instance is destroyed here, unwound according to its flags. `s` now
                // refers to it, so the step ends at once.
                subject = std::make_unique<Vst3Subject>();
                // Half the time the good state still comes from an earlier instance, so states
                // move between instances.
                if (rng.chance(50)) good = subject->save();
                continue;
            } else {
                // Deactivating an instance that is not active; the model stays inactive.
                EXPECT_EQ(s.component->vtbl->set_active(s.component, 0), kResultOk);
            }
        } else if (!s.processing) {
            if (op < 45) {
                EXPECT_EQ(s.processor->vtbl->set_processing(s.processor, 1), kResultOk);
                s.processing = true;
            } else if (op < 60) {
                EXPECT_EQ(s.component->vtbl->set_active(s.component, 0), kResultOk);
                s.active = false;
            } else if (op < 70) {
                poke_controller(rng, s);
            } else if (op < 80) {
                load_state(rng, s, good);
            } else if (op < 85) {
                save_state(rng, s);
                // Later loads replay the state of this instance as it now stands.
                good = s.save();
            } else if (op < 88) {
                // Setup while active: the running instance keeps what it was given.
                setup(rng, s);
            } else if (op < 92) {
                flush_one_value(rng, s, block, changes);
            } else {
                // Activated twice.
                EXPECT_EQ(s.component->vtbl->set_active(s.component, 1), kResultOk);
                // A setup while active did not change `max_block`, so this keeps the size the
                // instance was prepared for.
                active_max_block = s.max_block;
            }
        } else {
            if (op < 75) {
                // Sized by the activation's setup, with one block in eight longer than that.
                const int32_t frames = block_length(rng, active_max_block);
                block.prepare(rng, frames);
                fill_changes(rng, changes, frames, s.ids);
                fill_events(rng, events, frames);
                // One block in twenty has no parameter changes, and one in twenty has no event
                // list.
                block.data.input_parameter_changes = rng.chance(95) ? changes.changes() : nullptr;
                block.data.input_events = rng.chance(95) ? events.list() : nullptr;
                tresult result = kResultFalse;
                {
                    // Counts only the allocations made during `process`; filling the lists
                    // beforehand allocates freely.
                    test_support::AllocationCounter counter;
                    result = s.processor->vtbl->process(s.processor, block.data);
                    EXPECT_EQ(counter.allocations(), 0u) << "seed " << seed << " step " << step;
                }
                // 64-bit blocks are refused untouched: this plug-in said it takes 32-bit only.
                const bool wide = block.data.symbolic_sample_size != kSample32;
                EXPECT_EQ(result, wide ? kInvalidArgument : kResultOk);
                if (!wide) block.check(frames, seed, step);
                // A fatal failure inside `check` returned only from `check`, so the seed is
                // stopped here.
                if (::testing::Test::HasFatalFailure()) return;
            } else if (op < 80) {
                poke_controller(rng, s);
            } else if (op < 83) {
                flush_one_value(rng, s, block, changes);
            } else if (op < 86) {
                load_state(rng, s, good);
            } else if (op < 95) {
                EXPECT_EQ(s.processor->vtbl->set_processing(s.processor, 0), kResultOk);
                s.processing = false;
            } else if (op < 98) {
                // Deactivated without stopping processing first.
                EXPECT_EQ(s.component->vtbl->set_active(s.component, 0), kResultOk);
                // Deactivation also ends processing in the model.
                s.active = s.processing = false;
            } else {
                // Starting processing again while it is already running.
                EXPECT_EQ(s.processor->vtbl->set_processing(s.processor, 1), kResultOk);
            }
        }
        // Stops the seed after any fatal failure in this step's helpers.
        if (::testing::Test::HasFatalFailure()) return;
    }
    subject->expect_values_sane();
    // Every edit the controller reported to the host must carry a normalised value.
    for (const ComponentHandler::Record& call : handler.calls)
        EXPECT_TRUE(call.value >= 0.0 && call.value <= 1.0) << "edit reported as " << call.value;
}

// An output bus with a negative channel count used to reach a shift by a negative amount
// when its silence flags were computed.
TEST(Vst3Abuse, OutputBusesWithImpossibleChannelCountsAreFlaggedWithoutFault) {
    Vst3Subject s;
    HostApplication application;
    ASSERT_EQ(s.component->vtbl->base.initialize(s.component, application.unknown()), kResultOk);
    s.initialized = true;
    // Each impossible count is tried both before activation and while processing.
    for (const bool active : {false, true}) {
        if (active) {
            ASSERT_EQ(s.component->vtbl->set_active(s.component, 1), kResultOk);
            ASSERT_EQ(s.processor->vtbl->set_processing(s.processor, 1), kResultOk);
            s.active = s.processing = true;
        }
        for (const int32_t channels : {-1, -64, INT32_MIN}) {
            SCOPED_TRACE(std::to_string(channels) + (active ? " active" : " inactive"));
            std::vector<float> samples(32, 0.5f);
            // Two channel pointers to one buffer, so a write through either stays inside 32
            // samples.
            float* pointers[2] = {samples.data(), samples.data()};
            // Silence flags start with every low bit set; afterwards they must all be clear.
            AudioBusBuffers out{channels, 0xFF, {}};
            out.channel_buffers32 = pointers;
            ProcessData data{};
            data.symbolic_sample_size = kSample32;
            data.num_samples = 32;
            data.num_outputs = 1;
            data.outputs = &out;
            (void)s.processor->vtbl->process(s.processor, data);
            EXPECT_EQ(out.silence_flags, 0u);
        }
    }
}

// Reads as an endless run of opening brackets.
struct EndlessStream {
    // The table pointer is the first member, so a pointer to this struct can be passed as an
    // `IBStream`.
    const IBStreamVtbl* vtbl = &table;
    // Reference counting always answers 1 and never frees. Every read fills the whole request and
    // reports it as read. Write, seek and tell all fail.
    static constexpr IBStreamVtbl table = {
        {[](void*, const TUID, void**) -> tresult { return kNoInterface; },
         [](void*) -> uint32_t { return 1; }, [](void*) -> uint32_t { return 1; }},
        [](void*, void* buffer, int32_t num_bytes, int32_t* num_read) -> tresult {
            std::memset(buffer, '[', static_cast<size_t>(num_bytes));
            *num_read = num_bytes;
            return kResultOk;
        },
        [](void*, void*, int32_t, int32_t*) -> tresult { return kResultFalse; },
        [](void*, int64_t, int32_t, int64_t*) -> tresult { return kResultFalse; },
        [](void*, int64_t*) -> tresult { return kResultFalse; },
    };
};

// A stream that never ends must not grow a state without bound; the load is refused.
TEST(Vst3Abuse, AnEndlessStateStreamIsRefused) {
    Vst3Subject s;
    EndlessStream endless;
    const std::string before = s.save();
    // Exactly `kResultFalse`, and nothing saved afterwards may differ.
    EXPECT_EQ(s.component->vtbl->set_state(s.component, reinterpret_cast<IBStream*>(&endless)),
              kResultFalse);
    EXPECT_EQ(s.save(), before);
}

// Host lists that claim more than they deliver: queues that are missing or whose points cannot
// be read, events that cannot be fetched. What can be read is applied; the rest is skipped.
struct BrokenQueue {
    const IParamValueQueueVtbl* vtbl = &table;
    // The id that every instance of this queue reports.
    ParamID id;
    // Claims 50 points, but only one of them can be read, and adding a point always fails.
    static constexpr IParamValueQueueVtbl table = {
        {[](void*, const TUID, void**) -> tresult { return kNoInterface; },
         [](void*) -> uint32_t { return 1; }, [](void*) -> uint32_t { return 1; }},
        [](void* self) -> ParamID { return static_cast<BrokenQueue*>(self)->id; },
        [](void*) -> int32_t { return 50; },
        // Only the point at index 7 can be read.
        [](void*, int32_t index, int32_t& offset, ParamValue& value) -> tresult {
            if (index != 7) return kResultFalse;
            // The one readable point: offset 3, value 0.75.
            offset = 3;
            value = 0.75;
            return kResultOk;
        },
        [](void*, int32_t, ParamValue, int32_t&) -> tresult { return kResultFalse; },
    };
};

struct BrokenChanges {
    const IParameterChangesVtbl* vtbl = &table;
    BrokenQueue* queue;
    // Claims 400 queues. Even indices are null and odd ones are all the same queue, so 200 reads
    // deliver the same single point.
    static constexpr IParameterChangesVtbl table = {
        {[](void*, const TUID, void**) -> tresult { return kNoInterface; },
         [](void*) -> uint32_t { return 1; }, [](void*) -> uint32_t { return 1; }},
        [](void*) -> int32_t { return 400; },
        // Every other queue is missing; the others are all the one broken queue.
        [](void* self, int32_t index) -> IParamValueQueue* {
            return index % 2 == 0 ? nullptr
                                  : reinterpret_cast<IParamValueQueue*>(
                                        static_cast<BrokenChanges*>(self)->queue);
        },
        [](void*, const ParamID&, int32_t& index) -> IParamValueQueue* {
            index = -1;
            return nullptr;
        },
    };
};

struct BrokenEvents {
    const IEventListVtbl* vtbl = &table;
    // Claims 100 events, none of which can be fetched, and adding one fails.
    static constexpr IEventListVtbl table = {
        {[](void*, const TUID, void**) -> tresult { return kNoInterface; },
         [](void*) -> uint32_t { return 1; }, [](void*) -> uint32_t { return 1; }},
        [](void*) -> int32_t { return 100; },
        [](void*, int32_t, Event&) -> tresult { return kResultFalse; },
        [](void*, Event&) -> tresult { return kResultFalse; },
    };
};

TEST(Vst3Abuse, HostListsThatCannotDeliverWhatTheyClaimAreSkipped) {
    Vst3Subject s;
    HostApplication application;
    ASSERT_EQ(s.component->vtbl->base.initialize(s.component, application.unknown()), kResultOk);
    s.initialized = true;
    ASSERT_EQ(s.component->vtbl->set_active(s.component, 1), kResultOk);
    ASSERT_EQ(s.processor->vtbl->set_processing(s.processor, 1), kResultOk);
    s.active = s.processing = true;

    // The host id of the parameter named "mix", computed as the plug-in computes it.
    const ParamID mix = fw::param_hash("mix");
    BrokenQueue queue{&BrokenQueue::table, mix};
    BrokenChanges changes{&BrokenChanges::table, &queue};
    BrokenEvents events;
    // The second pass deactivates but leaves processing on, and the value must still be applied.
    for (const bool active : {true, false}) {
        if (!active) {
            ASSERT_EQ(s.component->vtbl->set_active(s.component, 0), kResultOk);
            s.active = false;
        }
        // Mix is set to 0.1 first, so reading 0.75 afterwards can only come from the one readable
        // point.
        ASSERT_EQ(s.controller->vtbl->set_param_normalized(s.controller, mix, 0.1), kResultOk);
        std::vector<float> l(32, 0.25f), r(32, 0.25f);
        float* channels[2] = {l.data(), r.data()};
        AudioBusBuffers bus{2, 0, {}};
        bus.channel_buffers32 = channels;
        ProcessData data{};
        data.symbolic_sample_size = kSample32;
        data.num_samples = 32;
        data.num_inputs = data.num_outputs = 1;
        // One bus serves as both input and output, so the block is processed in place.
        data.inputs = data.outputs = &bus;
        data.input_parameter_changes = reinterpret_cast<IParameterChanges*>(&changes);
        data.input_events = reinterpret_cast<IEventList*>(&events);
        (void)s.processor->vtbl->process(s.processor, data);
        // An exact match: 0.75 is applied as it is, with no other point to move it.
        EXPECT_DOUBLE_EQ(s.controller->vtbl->get_param_normalized(s.controller, mix), 0.75)
            << (active ? "active" : "inactive");
        for (float x : l)
            ASSERT_TRUE(within_output_ceiling(x));
    }
}

// Eight fixed seeds of 1000 steps each. A failure names its seed and step, so it can be replayed.
TEST(Vst3Abuse, RandomHostSequencesNeverCrashOrPoisonTheOutput) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        run_seed(seed, 1000);
}

// The main thread loads, saves, sets up, edits and even deactivates while the audio thread
// processes: the audio thread never faults or allocates, and its output stays limited.
TEST(Vst3Abuse, MainThreadCallsBesideProcessing) {
    Vst3Subject s;
    HostApplication application;
    ASSERT_EQ(s.component->vtbl->base.initialize(s.component, application.unknown()), kResultOk);
    s.initialized = true;
    // The good state is captured before activation, and the main thread below replays it or a
    // mutation of it.
    const std::string good = s.save();
    ASSERT_EQ(s.component->vtbl->set_active(s.component, 1), kResultOk);
    ASSERT_EQ(s.processor->vtbl->set_processing(s.processor, 1), kResultOk);
    s.active = s.processing = true;

    std::atomic<bool> done{false};
    std::atomic<size_t> audio_allocations{0};
    std::atomic<bool> limited{true};
    // `s` is shared by reference with the main thread, which keeps calling into it until `done` is
    // set.
    std::thread audio([&] {
        Rng rng(99);
        ParameterChanges changes;
        EventList events;
        Vst3Block block;
        // At least 400 blocks are processed, and processing continues until the main thread
        // finishes. The break below caps the loop at 100001 blocks.
        for (int i = 0; i < 400 || !done.load(); ++i) {
            const int32_t frames = block_length(rng, 512);
            block.prepare(rng, frames);
            // 64-bit blocks are excluded, so every block is one the plug-in should process.
            block.data.symbolic_sample_size = kSample32;
            fill_changes(rng, changes, frames, s.ids);
            fill_events(rng, events, frames);
            block.data.input_parameter_changes = changes.changes();
            block.data.input_events = events.list();
            test_support::AllocationCounter counter;
            // The result is not checked, since a concurrent deactivation may legitimately refuse a
            // block.
            s.processor->vtbl->process(s.processor, block.data);
            audio_allocations += counter.allocations();
            // Only channels that exist and have a pointer are inspected, and at most the first
            // two.
            if (block.data.outputs != nullptr && block.out_bus.channel_buffers32 != nullptr)
                for (int32_t c = 0; c < std::min(block.out_bus.num_channels, 2); ++c)
                    for (int32_t f = 0; f < frames && block.out_ptrs[c] != nullptr; ++f)
                        if (!within_output_ceiling(block.out_ptrs[c][f])) limited = false;
            if (i > 100000) break;
        }
    });
    Rng rng(7);
    for (int i = 0; i < 60; ++i) {
        // Two choices in five poke the controller; the other three each load, save, or deactivate
        // and reactivate.
        switch (rng.below(5)) {
        case 0: {
            FlakyStream in(rng.chance(50) ? good : mutate(rng, good));
            in.max_piece = rng.pick<int32_t>({0, 1, 100});
            (void)s.component->vtbl->set_state(s.component, in.stream());
            break;
        }
        case 1:
            (void)s.save();
            break;
        case 2:
            // Not what the standard asks of a host, but the instance must hold together.
            s.component->vtbl->set_active(s.component, 0);
            s.component->vtbl->set_active(s.component, 1);
            break;
        default:
            poke_controller(rng, s);
            break;
        }
    }
    // Set only after all 60 main-thread calls, so the audio thread runs beside every one of them.
    done = true;
    audio.join();
    // The sums and flags are read only after `join`, so every block has been counted.
    EXPECT_EQ(audio_allocations.load(), 0u);
    EXPECT_TRUE(limited.load());
    s.expect_values_sane();
}

} // namespace
} // namespace robustness
