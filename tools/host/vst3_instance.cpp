/*
 * Wraps one plug-in component together with the audio processor and edit controller queried from
 * it. It drives the order initialize, start, process, stop, and saves and loads state through
 * MemoryStream. The flags initialized_, active_ and processing_ record which steps succeeded, so
 * stop and the destructor undo only those, in reverse. The controller is asked of the component
 * itself; a component without IEditController leaves controller_ null.
 */
#include "vst3_instance.h"

#include <utility>

namespace quorvin::host {

using namespace fw::vst3;

Vst3Instance::Vst3Instance(IComponent* component) : component_(component) {
    // Either query may yield null: start then reports kNoInterface, and the other calls skip the
    // controller.
    processor_ = query<IAudioProcessor>(component_, iid::IAudioProcessor);
    controller_ = query<IEditController>(component_, iid::IEditController);
}

// The source is left with a null component, so its destructor returns at once and nothing is
// released twice.
Vst3Instance::Vst3Instance(Vst3Instance&& other) noexcept
    : component_(std::exchange(other.component_, nullptr)),
      processor_(std::exchange(other.processor_, nullptr)),
      controller_(std::exchange(other.controller_, nullptr)), initialized_(other.initialized_),
      active_(other.active_), processing_(other.processing_) {}

Vst3Instance::~Vst3Instance() {
    if (component_ == nullptr) return;
    // Teardown runs in order: stop processing and deactivate, detach the handler, release the
    // queried interfaces, terminate only if initialize succeeded, then drop the component.
    stop();
    if (controller_ != nullptr) {
        controller_->vtbl->set_component_handler(controller_, nullptr);
        release(controller_);
    }
    if (processor_ != nullptr) release(processor_);
    if (initialized_) component_->vtbl->base.terminate(component_);
    release(component_);
}

tresult Vst3Instance::initialize(FUnknown* host_context, IComponentHandler* handler) {
    const tresult result = component_->vtbl->base.initialize(component_, host_context);
    if (result != kResultOk) return result;
    initialized_ = true;
    if (controller_ != nullptr && handler != nullptr)
        return controller_->vtbl->set_component_handler(controller_, handler);
    return kResultOk;
}

// Each flag is set right after its step succeeds. If set_processing fails, active_ stays true, so
// a later stop still deactivates.
tresult Vst3Instance::start(double sample_rate, int32_t max_block) {
    if (processor_ == nullptr) return kNoInterface;
    SpeakerArrangement in = kStereo;
    SpeakerArrangement out = kStereo;
    tresult result = processor_->vtbl->set_bus_arrangements(processor_, &in, 1, &out, 1);
    if (result != kResultOk) return result;
    ProcessSetup setup{kRealtime, kSample32, max_block, sample_rate};
    if ((result = processor_->vtbl->setup_processing(processor_, setup)) != kResultOk)
        return result;
    if ((result = component_->vtbl->set_active(component_, 1)) != kResultOk) return result;
    active_ = true;
    if ((result = processor_->vtbl->set_processing(processor_, 1)) != kResultOk) return result;
    processing_ = true;
    return kResultOk;
}

void Vst3Instance::stop() {
    if (processing_) processor_->vtbl->set_processing(processor_, 0);
    processing_ = false;
    if (active_) component_->vtbl->set_active(component_, 0);
    active_ = false;
}

// Both buses are fixed at two channels. The context always states 48000 Hz, whatever rate start
// used, and marks tempo valid only when the block has one.
tresult Vst3Instance::process(Block& block) {
    AudioBusBuffers input{};
    input.num_channels = 2;
    input.silence_flags = block.input_silence;
    input.channel_buffers32 = block.inputs;
    AudioBusBuffers output{};
    output.num_channels = 2;
    output.channel_buffers32 = block.outputs;

    ProcessContext context{};
    if (block.tempo) {
        context.state = kTempoValid;
        context.tempo = *block.tempo;
    }
    context.sample_rate = 48000.0;

    ProcessData data{};
    data.process_mode = kRealtime;
    data.symbolic_sample_size = block.symbolic_sample_size;
    data.num_samples = block.frames;
    data.num_inputs = 1;
    data.num_outputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.input_parameter_changes = block.changes;
    data.input_events = block.events;
    data.process_context = &context;
    const tresult result = processor_->vtbl->process(processor_, data);
    block.output_silence = output.silence_flags;
    return result;
}

std::optional<std::string> Vst3Instance::save_state() {
    MemoryStream stream;
    if (component_->vtbl->get_state(component_, stream.stream()) != kResultOk) return std::nullopt;
    return stream.bytes;
}

// Two separate streams, each read from position 0, are used because the component's read consumes
// the first. Only the component's stream is capped by max_piece.
tresult Vst3Instance::load_state(const std::string& bytes, int32_t max_piece) {
    MemoryStream stream(bytes);
    stream.max_piece = max_piece;
    const tresult result = component_->vtbl->set_state(component_, stream.stream());
    if (result != kResultOk || controller_ == nullptr) return result;
    MemoryStream again(bytes);
    return controller_->vtbl->set_component_state(controller_, again.stream());
}

} // namespace quorvin::host
