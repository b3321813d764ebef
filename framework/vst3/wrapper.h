// The VST3 face of any plug-in type that satisfies `fw::Plugin`: one object that is component,
// audio processor and edit controller at once, so the host and the plug-in share one parameter
// object and no messages pass between halves.
//
// Threads: the host's main thread creates, initialises, activates, saves and loads; the audio
// thread processes. Activation, the one main-thread call that renews the plug-in object
// itself, holds the instance gate; the audio callback only tries the gate and outputs silence
// for a block it cannot enter, which only an instance being switched on or off has. A state
// load never waits for the audio thread nor stops it: the values go into their atomic cells,
// and the engine's re-initialise and reset are flagged and done by the audio thread at the
// start of its next block.
#pragma once

#include "abi.h"
#include "host_block.h"
#include "instance_gate.h"
#include "param_table.h"
#include "stream_io.h"
#include "text.h"

#if FW_WITH_GUI
#include "plug_view.h"
#endif

#include "params/param_map.h"
#include "params/state.h"
#include "plugin/plugin.h"
#include "process/denormal_guard.h"
#include "process/edit_echoes.h"
#include "process/gesture_setter.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace fw::vst3 {

inline constexpr const char* kNoteInputName = "Note Input";
inline constexpr const char* kAudioInputName = "Input";
inline constexpr const char* kAudioOutputName = "Output";
inline constexpr int32_t kNoteInputChannels = 16;

// Whether the editor platform layer is part of this build.
#if FW_WITH_GUI
inline constexpr bool gui_available = true;
#else
inline constexpr bool gui_available = false;
#endif

// The host context handed to editors: one plain set per change, reported inside a gesture of its
// parameter (beginEdit at the first set of a run, performEdit for each, endEdit once the sets
// stop), so hosts' touch automation records a held drag. Each reported value is remembered, so
// its echo from the host can be told from the host's own changes. Gestures are begun and ended
// on whichever handler is set; the wrapper ends them all before it changes or drops its handler.
class HostParamSetter final : public GestureSetter {
public:
    HostParamSetter(const ParamTable& table, IComponentHandler* const& handler, EditEchoes& echoes,
                    EditGestures::Clock clock = &EditEchoes::steady_now,
                    int64_t idle_ns = EditGestures::default_idle_ns)
        : GestureSetter(static_cast<std::size_t>(table.count()), clock, idle_ns), table_(table),
          handler_(handler), echoes_(echoes) {}

private:
    int32_t index_of(const Param& param) const override {
        const ParamTable::Entry* entry = table_.find(&param);
        return entry != nullptr ? table_.index_of(*entry) : -1;
    }
    ParamID id_of(std::size_t index) const { return table_.at(static_cast<int32_t>(index))->id; }

    void begin_gesture(std::size_t index) override {
        if (IComponentHandler* handler = handler_)
            handler->vtbl->begin_edit(handler, id_of(index));
    }
    void perform(std::size_t index, double normalized) override {
        const ParamTable::Entry& entry = *table_.at(static_cast<int32_t>(index));
        entry.param->set_normalized(normalized);
        if (IComponentHandler* handler = handler_) {
            const double value = entry.param->normalized();
            echoes_.reported(index, value);
            handler->vtbl->perform_edit(handler, entry.id, value);
        }
    }
    void end_gesture(std::size_t index) override {
        if (IComponentHandler* handler = handler_) handler->vtbl->end_edit(handler, id_of(index));
    }

    const ParamTable& table_;
    IComponentHandler* const& handler_;
    EditEchoes& echoes_;
};

template <Plugin P>
class Wrapper {
public:
    // The factory's instance creation: a new wrapper around a new plug-in object.
    static tresult create(FIDString iid, void** obj) {
        *obj = nullptr;
        Wrapper* wrapper = nullptr;
        if (guarded([&] {
                wrapper = new Wrapper();
                return kResultOk;
            }) != kResultOk)
            return kOutOfMemory;
        const tresult result = wrapper->query_interface(iid, obj);
        wrapper->release(); // the caller's reference, if any, is the only one left
        return result;
    }

    Wrapper(const Wrapper&) = delete;
    Wrapper& operator=(const Wrapper&) = delete;

    // Faces, in the order of the table pointers at the object's start.
    enum Face : int {
        ComponentFace,
        ProcessorFace,
        ControllerFace,
        MidiMappingFace,
        NoteExpressionFace,
        ContextRequirementsFace,
        UnitInfoFace,
        FaceCount
    };
    void* face(Face which) { return &faces_[which]; }

    // The wrapper behind a component a host holds (the component face is the object's start).
    static Wrapper& of(IComponent* component) { return *self<ComponentFace>(component); }

    P& plugin() { return *plugin_; }
    GestureSetter& param_setter() { return setter_; }

    // ---- IUnknown ----

    tresult query_interface(const char* iid, void** obj) {
        if (obj == nullptr) return kInvalidArgument;
        *obj = nullptr;
        if (iid::FUnknown.matches(iid) || iid::IPluginBase.matches(iid) ||
            iid::IComponent.matches(iid))
            *obj = face(ComponentFace);
        else if (iid::IAudioProcessor.matches(iid))
            *obj = face(ProcessorFace);
        else if (iid::IEditController.matches(iid))
            *obj = face(ControllerFace);
        else if (iid::IMidiMapping.matches(iid))
            *obj = face(MidiMappingFace);
        else if (iid::INoteExpressionController.matches(iid))
            *obj = face(NoteExpressionFace);
        else if (iid::IProcessContextRequirements.matches(iid))
            *obj = face(ContextRequirementsFace);
        else if (iid::IUnitInfo.matches(iid))
            *obj = face(UnitInfoFace);
        if (*obj == nullptr) return kNoInterface;
        add_ref();
        return kResultOk;
    }
    uint32_t add_ref() { return ref_count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t release() {
        const uint32_t left = ref_count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    // ---- IPluginBase (shared by the component and controller faces) ----

    // A host may initialise the component and then the same object as controller: both succeed.
    tresult initialize(FUnknown* context) {
        if (context != nullptr && host_context_ == nullptr) {
            host_context_ = context;
            vst3::add_ref(host_context_);
        }
        return kResultOk;
    }
    tresult terminate() {
        set_component_handler(nullptr);
        if (host_context_ != nullptr) vst3::release(std::exchange(host_context_, nullptr));
        return kResultOk;
    }

    // ---- IComponent ----

    tresult get_controller_class_id(TUID class_id) {
        // Component and controller are one object: there is no separate controller class.
        if (class_id != nullptr) std::memset(class_id, 0, sizeof(TUID));
        return kResultFalse;
    }
    tresult set_io_mode(IoMode) { return kResultOk; }
    int32_t get_bus_count(MediaType type, BusDirection dir) const {
        if (type == kAudio && (dir == kInput || dir == kOutput)) return 1;
        if (type == kEvent && dir == kInput) return 1;
        return 0;
    }
    tresult get_bus_info(MediaType type, BusDirection dir, int32_t index, BusInfo& bus) const {
        if (index != 0 || index >= get_bus_count(type, dir)) return kInvalidArgument;
        bus.media_type = type;
        bus.direction = dir;
        bus.bus_type = kMain;
        bus.flags = kDefaultActive;
        if (type == kAudio) {
            bus.channel_count = 2;
            copy_text(bus.name, dir == kInput ? kAudioInputName : kAudioOutputName);
        } else {
            bus.channel_count = kNoteInputChannels;
            copy_text(bus.name, kNoteInputName);
        }
        return kResultOk;
    }
    tresult get_routing_info(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }
    tresult activate_bus(MediaType type, BusDirection dir, int32_t index, TBool) {
        return index == 0 && index < get_bus_count(type, dir) ? kResultOk : kInvalidArgument;
    }
    tresult set_active(TBool state) {
        GateScope scope(gate_);
        if (state) {
            // Activation prepares the plug-in for the host's rate and block length.
            for (const ParamEntry& entry : params_) {
                entry.param->set_sample_rate(config_.sample_rate);
                entry.param->reset_smoother();
            }
            if (!plugin_->initialize(config_)) return kResultFalse;
            plugin_->reset();
            active_config_ = config_;
            // Whatever a state load left pending is done by this renewal.
            state_renewal_pending_.store(false, std::memory_order_relaxed);
        }
        active_.store(state != 0, std::memory_order_release);
        return kResultOk;
    }
    tresult set_state(IBStream* stream) {
        if (stream == nullptr) return kInvalidArgument;
        const std::optional<std::string> bytes = read_stream(stream);
        if (!bytes) return kResultFalse;
        // Activation runs on this thread too, so `active_config_` holds still meanwhile.
        const bool active = active_.load(std::memory_order_acquire);
        const std::optional<float> rate =
            active ? std::optional<float>(active_config_.sample_rate) : std::nullopt;
        if (!load_state(params_, *bytes, rate)) return kResultFalse;
        if constexpr (PluginWithStateLoadNotice<P>) plugin_->state_loaded();
        // A state loaded into a running instance starts from a fresh, cleared engine: renewed by
        // the audio thread before the block that first hears the new values. An inactive one is
        // renewed by its activation.
        if (active) state_renewal_pending_.store(true, std::memory_order_release);
        return kResultOk;
    }
    tresult get_state(IBStream* stream) {
        if (stream == nullptr) return kInvalidArgument;
        return write_stream(stream, save_state(params_, P::descriptor().version)) ? kResultOk
                                                                                  : kResultFalse;
    }

    // ---- IAudioProcessor ----

    tresult set_bus_arrangements(SpeakerArrangement* inputs, int32_t num_ins,
                                 SpeakerArrangement* outputs, int32_t num_outs) {
        const bool stereo = num_ins == 1 && num_outs == 1 && inputs != nullptr &&
                            outputs != nullptr && inputs[0] == kStereo && outputs[0] == kStereo;
        return stereo ? kResultTrue : kResultFalse;
    }
    tresult get_bus_arrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) const {
        if (index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
        arr = kStereo;
        return kResultOk;
    }
    tresult can_process_sample_size(int32_t size) const {
        return size == kSample32 ? kResultTrue : kResultFalse;
    }
    uint32_t get_latency_samples() const { return 0; }
    // The wrapper cannot know how long a plug-in rings on after its input stops (a delay or a
    // reverb for seconds), and a host that stops calling process after the tail would cut it.
    // The output's silence flags, set for every block of exact zeros, let hosts skip instead.
    uint32_t get_tail_samples() const { return kInfiniteTail; }
    tresult setup_processing(ProcessSetup& setup) {
        if (setup.symbolic_sample_size != kSample32 || !(setup.sample_rate > 0.0) ||
            setup.max_samples_per_block < 0)
            return kResultFalse;
        // Takes effect at the next activation, on this thread; a running plug-in keeps what it
        // was given, so the audio thread is left alone.
        config_.sample_rate = static_cast<float>(setup.sample_rate);
        config_.max_frames = static_cast<uint32_t>(setup.max_samples_per_block);
        config_.min_frames = 1;
        return kResultOk;
    }
    tresult set_processing(TBool state) {
        // May come on the audio thread: the reset is left to the next block, which holds the
        // gate anyway.
        if (state) reset_pending_.store(true, std::memory_order_release);
        return kResultOk;
    }

    tresult process(ProcessData& data) {
        if (data.symbolic_sample_size != kSample32 || data.num_samples < 0) return kInvalidArgument;
        change_reader_.begin(data.input_parameter_changes);
        if (!gate_.try_enter()) {
            // Activation holds the plug-in: keep the host's values, output silence.
            change_reader_.apply_all();
            silence_outputs(data);
            return kResultOk;
        }
        const bool active = active_.load(std::memory_order_acquire);
        if (!active) {
            change_reader_.apply_all();
            silence_outputs(data);
            gate_.leave();
            return kNotInitialized;
        }
        DenormalGuard denormals;
        if (state_renewal_pending_.exchange(false, std::memory_order_acq_rel)) {
            for (const ParamEntry& entry : params_)
                entry.param->reset_smoother();
            plugin_->initialize(active_config_);
            plugin_->reset();
            reset_pending_.store(false, std::memory_order_relaxed);
        } else if (reset_pending_.exchange(false, std::memory_order_acq_rel)) {
            plugin_->reset();
        }

        StereoBuffer buffer = prepare_stereo_buffer(data);
        Transport transport{host_tempo(data)};
        note_reader_.begin(data.input_events);
        walk_block(buffer.frame_count, active_config_.max_frames, change_reader_, note_reader_,
                   notes_, splitter_, [&](uint32_t offset, uint32_t length) {
                       StereoBuffer piece = buffer.piece(offset, length);
                       fw::ProcessContext context{notes_, transport};
                       plugin_->process(piece, context);
                   });
        update_output_silence_flags(data);
        gate_.leave();
        return kResultOk;
    }

    // ---- IEditController ----

    // The component's state already set the shared parameters: nothing more to read.
    tresult set_component_state(IBStream*) { return kResultOk; }
    tresult set_controller_state(IBStream*) { return kResultOk; }
    tresult get_controller_state(IBStream*) { return kResultOk; }
    int32_t get_parameter_count() const { return table_.count(); }
    tresult get_parameter_info(int32_t index, ParameterInfo& info) const {
        return table_.fill_info(index, info);
    }
    tresult get_param_string_by_value(ParamID id, ParamValue normalized, String128 string) const {
        const ParamTable::Entry* entry = table_.find(id);
        if (entry == nullptr || string == nullptr) return kInvalidArgument;
        // Hosts show the unit from the parameter info beside the value.
        copy_text(string, 128, entry->param->to_text(normalized, false));
        return kResultOk;
    }
    tresult get_param_value_by_string(ParamID id, TChar* string, ParamValue& normalized) const {
        const ParamTable::Entry* entry = table_.find(id);
        if (entry == nullptr || string == nullptr) return kInvalidArgument;
        const std::optional<double> value = entry->param->text_to_normalized(to_utf8(string, 128));
        if (!value) return kResultFalse;
        normalized = *value;
        return kResultOk;
    }
    ParamValue normalized_param_to_plain(ParamID id, ParamValue normalized) const {
        const ParamTable::Entry* entry = table_.find(id);
        return entry != nullptr ? entry->param->normalized_to_plain(normalized) : normalized;
    }
    ParamValue plain_param_to_normalized(ParamID id, ParamValue plain) const {
        const ParamTable::Entry* entry = table_.find(id);
        return entry != nullptr ? entry->param->plain_to_normalized(plain) : plain;
    }
    ParamValue get_param_normalized(ParamID id) const {
        const ParamTable::Entry* entry = table_.find(id);
        return entry != nullptr ? entry->param->normalized() : 0.0;
    }
    tresult set_param_normalized(ParamID id, ParamValue value) {
        const ParamTable::Entry* entry = table_.find(id);
        if (entry == nullptr) return kInvalidArgument;
        if (const std::optional<double> applied = echoes_.value_to_apply(
                static_cast<std::size_t>(table_.index_of(*entry)), value, EchoPath::Controller))
            entry->param->set_normalized(*applied);
        return kResultOk;
    }
    tresult set_component_handler(IComponentHandler* handler) {
        if (handler == handler_) return kResultOk;
        // The old handler hears the end of every gesture it heard begin.
        setter_.end_all_gestures();
        if (handler != nullptr) vst3::add_ref(handler);
        if (IComponentHandler* old = std::exchange(handler_, handler)) vst3::release(old);
        return kResultOk;
    }
    // Only a plug-in type with an editor has a view: a new one, with one reference, per call.
    static constexpr bool has_gui = gui_available && PluginWithEditor<P>;
    FUnknown* create_view([[maybe_unused]] FIDString name) {
#if FW_WITH_GUI
        if constexpr (has_gui) {
            if (name == nullptr || std::strcmp(name, kViewTypeEditor) != 0) return nullptr;
            try {
                return reinterpret_cast<FUnknown*>(PlugView::create(
                    plugin_->editor(), setter_, static_cast<FUnknown*>(face(ControllerFace))));
            } catch (...) {
                return nullptr;
            }
        }
#endif
        return nullptr;
    }

    // ---- IMidiMapping: no controller is mapped ----

    tresult get_midi_controller_assignment(int32_t, int16_t, CtrlNumber, ParamID&) const {
        return kResultFalse;
    }

    // ---- INoteExpressionController: no note expressions ----

    int32_t get_note_expression_count(int32_t, int16_t) const { return 0; }
    tresult get_note_expression_info(int32_t, int16_t, int32_t, NoteExpressionTypeInfo&) const {
        return kInvalidArgument;
    }
    tresult get_note_expression_string_by_value(int32_t, int16_t, NoteExpressionTypeID,
                                                NoteExpressionValue, String128) const {
        return kInvalidArgument;
    }
    tresult get_note_expression_value_by_string(int32_t, int16_t, NoteExpressionTypeID,
                                                const TChar*, NoteExpressionValue&) const {
        return kInvalidArgument;
    }

    // ---- IProcessContextRequirements ----

    uint32_t get_process_context_requirements() const { return kNeedTempo; }

    // ---- IUnitInfo: units from the parameter groups, no program lists ----

    int32_t get_unit_count() const { return table_.unit_count(); }
    tresult get_unit_info(int32_t index, UnitInfo& info) const {
        return table_.fill_unit_info(index, info);
    }
    int32_t get_program_list_count() const { return 0; }
    tresult get_program_list_info(int32_t, ProgramListInfo&) const { return kInvalidArgument; }
    tresult get_program_name(ProgramListID, int32_t, String128) const { return kInvalidArgument; }
    tresult get_program_info(ProgramListID, int32_t, const char*, String128) const {
        return kInvalidArgument;
    }
    tresult has_program_pitch_names(ProgramListID, int32_t) const { return kResultFalse; }
    tresult get_program_pitch_name(ProgramListID, int32_t, int16_t, String128) const {
        return kResultFalse;
    }
    UnitID get_selected_unit() const { return selected_unit_; }
    tresult select_unit(UnitID unit) {
        if (unit < 0 || unit >= table_.unit_count()) return kInvalidArgument;
        selected_unit_ = unit;
        return kResultOk;
    }
    tresult get_unit_by_bus(MediaType, BusDirection, int32_t, int32_t, UnitID&) const {
        return kResultFalse;
    }
    tresult set_unit_program_data(int32_t, int32_t, IBStream*) { return kNotImplemented; }

private:
    Wrapper()
        : faces_{&tables.component,    &tables.processor,       &tables.controller,
                 &tables.midi_mapping, &tables.note_expression, &tables.context_requirements,
                 &tables.unit_info},
          plugin_(std::make_unique<P>()), params_(plugin_->param_map()), table_(params_),
          echoes_(static_cast<std::size_t>(table_.count())), change_reader_(table_, echoes_),
          setter_(table_, handler_, echoes_) {}

    ~Wrapper() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        static_assert(offsetof(Wrapper, faces_) == 0, "a face's address must lead to the object");
#pragma GCC diagnostic pop
        terminate();
    }

    // No exception may cross into the host: the operations that allocate report failure instead.
    template <class Body>
    static tresult guarded(Body&& body) noexcept {
        try {
            return body();
        } catch (...) {
            return kOutOfMemory;
        }
    }

    template <int face_index>
    static Wrapper* self(void* face) {
        return reinterpret_cast<Wrapper*>(static_cast<void**>(face) - face_index);
    }

    template <int f>
    static constexpr FUnknownVtbl unknown_table() {
        return {
            [](void* s, const TUID iid, void** obj) -> tresult {
                return self<f>(s)->query_interface(iid, obj);
            },
            [](void* s) -> uint32_t { return self<f>(s)->add_ref(); },
            [](void* s) -> uint32_t { return self<f>(s)->release(); },
        };
    }

    template <int f>
    static constexpr IPluginBaseVtbl plugin_base_table() {
        return {
            unknown_table<f>(),
            [](void* s, FUnknown* context) -> tresult { return self<f>(s)->initialize(context); },
            [](void* s) -> tresult { return self<f>(s)->terminate(); },
        };
    }

    struct Tables {
        IComponentVtbl component{
            plugin_base_table<ComponentFace>(),
            [](void* s, TUID cid) -> tresult {
                return self<ComponentFace>(s)->get_controller_class_id(cid);
            },
            [](void* s, IoMode mode) -> tresult {
                return self<ComponentFace>(s)->set_io_mode(mode);
            },
            [](void* s, MediaType type, BusDirection dir) -> int32_t {
                return self<ComponentFace>(s)->get_bus_count(type, dir);
            },
            [](void* s, MediaType type, BusDirection dir, int32_t index, BusInfo& bus) -> tresult {
                return self<ComponentFace>(s)->get_bus_info(type, dir, index, bus);
            },
            [](void* s, RoutingInfo& in, RoutingInfo& out) -> tresult {
                return self<ComponentFace>(s)->get_routing_info(in, out);
            },
            [](void* s, MediaType type, BusDirection dir, int32_t index, TBool state) -> tresult {
                return self<ComponentFace>(s)->activate_bus(type, dir, index, state);
            },
            [](void* s, TBool state) -> tresult {
                return self<ComponentFace>(s)->set_active(state);
            },
            [](void* s, IBStream* stream) -> tresult {
                return guarded([&] { return self<ComponentFace>(s)->set_state(stream); });
            },
            [](void* s, IBStream* stream) -> tresult {
                return guarded([&] { return self<ComponentFace>(s)->get_state(stream); });
            },
        };
        IAudioProcessorVtbl processor{
            unknown_table<ProcessorFace>(),
            [](void* s, SpeakerArrangement* ins, int32_t num_ins, SpeakerArrangement* outs,
               int32_t num_outs) -> tresult {
                return self<ProcessorFace>(s)->set_bus_arrangements(ins, num_ins, outs, num_outs);
            },
            [](void* s, BusDirection dir, int32_t index, SpeakerArrangement& arr) -> tresult {
                return self<ProcessorFace>(s)->get_bus_arrangement(dir, index, arr);
            },
            [](void* s, int32_t size) -> tresult {
                return self<ProcessorFace>(s)->can_process_sample_size(size);
            },
            [](void* s) -> uint32_t { return self<ProcessorFace>(s)->get_latency_samples(); },
            [](void* s, ProcessSetup& setup) -> tresult {
                return self<ProcessorFace>(s)->setup_processing(setup);
            },
            [](void* s, TBool state) -> tresult {
                return self<ProcessorFace>(s)->set_processing(state);
            },
            [](void* s, ProcessData& data) -> tresult {
                return self<ProcessorFace>(s)->process(data);
            },
            [](void* s) -> uint32_t { return self<ProcessorFace>(s)->get_tail_samples(); },
        };
        IEditControllerVtbl controller{
            plugin_base_table<ControllerFace>(),
            [](void* s, IBStream* stream) -> tresult {
                return self<ControllerFace>(s)->set_component_state(stream);
            },
            [](void* s, IBStream* stream) -> tresult {
                return self<ControllerFace>(s)->set_controller_state(stream);
            },
            [](void* s, IBStream* stream) -> tresult {
                return self<ControllerFace>(s)->get_controller_state(stream);
            },
            [](void* s) -> int32_t { return self<ControllerFace>(s)->get_parameter_count(); },
            [](void* s, int32_t index, ParameterInfo& info) -> tresult {
                return self<ControllerFace>(s)->get_parameter_info(index, info);
            },
            [](void* s, ParamID id, ParamValue value, String128 string) -> tresult {
                return guarded([&] {
                    return self<ControllerFace>(s)->get_param_string_by_value(id, value, string);
                });
            },
            [](void* s, ParamID id, TChar* string, ParamValue& value) -> tresult {
                return guarded([&] {
                    return self<ControllerFace>(s)->get_param_value_by_string(id, string, value);
                });
            },
            [](void* s, ParamID id, ParamValue value) -> ParamValue {
                return self<ControllerFace>(s)->normalized_param_to_plain(id, value);
            },
            [](void* s, ParamID id, ParamValue value) -> ParamValue {
                return self<ControllerFace>(s)->plain_param_to_normalized(id, value);
            },
            [](void* s, ParamID id) -> ParamValue {
                return self<ControllerFace>(s)->get_param_normalized(id);
            },
            [](void* s, ParamID id, ParamValue value) -> tresult {
                return self<ControllerFace>(s)->set_param_normalized(id, value);
            },
            [](void* s, IComponentHandler* handler) -> tresult {
                return self<ControllerFace>(s)->set_component_handler(handler);
            },
            [](void* s, FIDString name) -> FUnknown* {
                return self<ControllerFace>(s)->create_view(name);
            },
        };
        IMidiMappingVtbl midi_mapping{
            unknown_table<MidiMappingFace>(),
            [](void* s, int32_t bus, int16_t channel, CtrlNumber number, ParamID& id) -> tresult {
                return self<MidiMappingFace>(s)->get_midi_controller_assignment(bus, channel,
                                                                                number, id);
            },
        };
        INoteExpressionControllerVtbl note_expression{
            unknown_table<NoteExpressionFace>(),
            [](void* s, int32_t bus, int16_t channel) -> int32_t {
                return self<NoteExpressionFace>(s)->get_note_expression_count(bus, channel);
            },
            [](void* s, int32_t bus, int16_t channel, int32_t index,
               NoteExpressionTypeInfo& info) -> tresult {
                return self<NoteExpressionFace>(s)->get_note_expression_info(bus, channel, index,
                                                                             info);
            },
            [](void* s, int32_t bus, int16_t channel, NoteExpressionTypeID id,
               NoteExpressionValue value, String128 string) -> tresult {
                return self<NoteExpressionFace>(s)->get_note_expression_string_by_value(
                    bus, channel, id, value, string);
            },
            [](void* s, int32_t bus, int16_t channel, NoteExpressionTypeID id, const TChar* string,
               NoteExpressionValue& value) -> tresult {
                return self<NoteExpressionFace>(s)->get_note_expression_value_by_string(
                    bus, channel, id, string, value);
            },
        };
        IProcessContextRequirementsVtbl context_requirements{
            unknown_table<ContextRequirementsFace>(),
            [](void* s) -> uint32_t {
                return self<ContextRequirementsFace>(s)->get_process_context_requirements();
            },
        };
        IUnitInfoVtbl unit_info{
            unknown_table<UnitInfoFace>(),
            [](void* s) -> int32_t { return self<UnitInfoFace>(s)->get_unit_count(); },
            [](void* s, int32_t index, UnitInfo& info) -> tresult {
                return self<UnitInfoFace>(s)->get_unit_info(index, info);
            },
            [](void* s) -> int32_t { return self<UnitInfoFace>(s)->get_program_list_count(); },
            [](void* s, int32_t index, ProgramListInfo& info) -> tresult {
                return self<UnitInfoFace>(s)->get_program_list_info(index, info);
            },
            [](void* s, ProgramListID list, int32_t program, String128 name) -> tresult {
                return self<UnitInfoFace>(s)->get_program_name(list, program, name);
            },
            [](void* s, ProgramListID list, int32_t program, const char* attribute,
               String128 value) -> tresult {
                return self<UnitInfoFace>(s)->get_program_info(list, program, attribute, value);
            },
            [](void* s, ProgramListID list, int32_t program) -> tresult {
                return self<UnitInfoFace>(s)->has_program_pitch_names(list, program);
            },
            [](void* s, ProgramListID list, int32_t program, int16_t pitch,
               String128 name) -> tresult {
                return self<UnitInfoFace>(s)->get_program_pitch_name(list, program, pitch, name);
            },
            [](void* s) -> UnitID { return self<UnitInfoFace>(s)->get_selected_unit(); },
            [](void* s, UnitID unit) -> tresult {
                return self<UnitInfoFace>(s)->select_unit(unit);
            },
            [](void* s, MediaType type, BusDirection dir, int32_t bus, int32_t channel,
               UnitID& unit) -> tresult {
                return self<UnitInfoFace>(s)->get_unit_by_bus(type, dir, bus, channel, unit);
            },
            [](void* s, int32_t list, int32_t program, IBStream* data) -> tresult {
                return self<UnitInfoFace>(s)->set_unit_program_data(list, program, data);
            },
        };
    };
    static constexpr Tables tables{};

    // The table pointers come first: a face is the address of its pointer.
    const void* faces_[FaceCount];
    std::atomic<uint32_t> ref_count_{1};
    std::unique_ptr<P> plugin_;
    ParamMap params_;
    ParamTable table_;
    EditEchoes echoes_; // the editor's edits not yet heard back from the host
    ParamChangeReader change_reader_;
    NoteEventReader note_reader_;
    NoteQueue notes_;
    BlockSplitter splitter_;
    InstanceGate gate_;
    std::atomic<bool> active_{false};
    std::atomic<bool> reset_pending_{false};
    std::atomic<bool> state_renewal_pending_{false}; // a state load awaits the audio thread
    BufferConfig config_;        // the host's latest setup
    BufferConfig active_config_; // what the plug-in was initialised with
    FUnknown* host_context_ = nullptr;
    IComponentHandler* handler_ = nullptr;
    HostParamSetter setter_;
    UnitID selected_unit_ = kRootUnitId;
};

} // namespace fw::vst3
