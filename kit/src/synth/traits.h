#pragma once

#include <concepts>

namespace pellmor::synth {

// What every kit transient generator offers. Callers use the concrete type
// directly; the concept only documents and checks the shape at compile time.
template <class T>
concept Synth = requires(T& synth, float sample_rate) {
    // Start the sound from its beginning.
    synth.trigger();
    // Next output sample; 0 when not sounding.
    { synth.process() } -> std::same_as<float>;
    // Stop the sound and clear its running state.
    synth.reset();
    // Take a new rate in hertz and recompute the lengths that depend on it.
    synth.set_sample_rate(sample_rate);
};

} // namespace pellmor::synth
