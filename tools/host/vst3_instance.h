// One VST3 plug-in instance as a host drives it: the interfaces it offers, the lifecycle calls
// in their valid order, blocks of audio with parameter changes and events, and state through
// streams. Works with any VST3 component, whether it came from a loaded module or was built
// in the same program.
#pragma once

#include "vst3_host_objects.h"

#include "vst3/abi.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvin::host {

class Vst3Instance {
public:
    // Takes over the caller's reference to `component`.
    explicit Vst3Instance(vst3::IComponent* component);
    ~Vst3Instance();
    Vst3Instance(Vst3Instance&& other) noexcept;
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;
    Vst3Instance& operator=(Vst3Instance&&) = delete;

    vst3::IComponent* component() const { return component_; }
    vst3::IAudioProcessor* processor() const { return processor_; }
    vst3::IEditController* controller() const { return controller_; }

    // initialize on the component, then the component handler on the controller. Only
    // plug-ins whose component is also their controller are driven (ours are).
    vst3::tresult initialize(vst3::FUnknown* host_context, vst3::IComponentHandler* handler);
    // Stereo arrangements, 32-bit setup at `sample_rate`, then activation and processing on.
    vst3::tresult start(double sample_rate, int32_t max_block);
    // Processing off, then deactivation.
    void stop();

    struct Block {
        float* inputs[2] = {nullptr, nullptr};
        float* outputs[2] = {nullptr, nullptr};
        int32_t frames = 0;
        uint64_t input_silence = 0;
        vst3::IParameterChanges* changes = nullptr;
        vst3::IEventList* events = nullptr;
        std::optional<double> tempo;
        int32_t symbolic_sample_size = vst3::kSample32;
        uint64_t output_silence = 0; // set by process
    };
    vst3::tresult process(Block& block);

    // The component's state, written into a fresh stream.
    std::optional<std::string> save_state();
    // Loads `bytes` into the component, then hands the same bytes to the controller.
    vst3::tresult load_state(const std::string& bytes, int32_t max_piece = 0);

private:
    vst3::IComponent* component_ = nullptr;
    vst3::IAudioProcessor* processor_ = nullptr;
    vst3::IEditController* controller_ = nullptr;
    bool initialized_ = false;
    bool active_ = false;
    bool processing_ = false;
};

} // namespace quorvin::host
