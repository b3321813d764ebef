#pragma once

#include <concepts>

// The engine's three small interfaces. Components satisfy them structurally
// and are always called on their concrete type, so the hot path has no
// indirect calls; the concepts exist to check that shape at compile time.
namespace quorvin::dsp {

// One mono sample in, one sample out.
template <class T>
concept Process = requires(T& component, float input) {
    { component.process(input) } -> std::same_as<float>;
};

// Clear the running state, keep the settings.
template <class T>
concept Resettable = requires(T& component) {
    component.reset();
};

// Take a new sample rate in hertz and recompute what depends on it.
template <class T>
concept SampleRateDependent = requires(T& component, float sample_rate) {
    component.set_sample_rate(sample_rate);
};

// One stereo sample.
struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;
};

// Clamps like std::clamp but sends a value that is not a number to `low`,
// so a bad argument can never leave a NaN inside the engine's settings.
constexpr float clamp_or_low(float value, float low, float high) {
    if (!(value >= low)) return low;
    return value > high ? high : value;
}

} // namespace quorvin::dsp
