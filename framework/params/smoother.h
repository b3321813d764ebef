#pragma once

// Per-parameter value smoother. A new target may arrive from any thread; only the audio thread
// advances it, one atomic decrement of the remaining steps per sample. Every field is an atomic
// cell so a reader on another thread never sees a torn value.

#include <atomic>
#include <cstdint>

namespace fw {

enum class SmoothingStyle { None, Exponential, Logarithmic };

struct Smoothing {
    SmoothingStyle style = SmoothingStyle::None;
    float time_ms = 0.0f;

    static constexpr Smoothing none() { return {}; }
    static constexpr Smoothing exponential(float ms) { return {SmoothingStyle::Exponential, ms}; }
    static constexpr Smoothing logarithmic(float ms) { return {SmoothingStyle::Logarithmic, ms}; }
};

class Smoother {
public:
    explicit Smoother(Smoothing smoothing = {}, float initial = 0.0f);

    Smoother(const Smoother&) = delete;
    Smoother& operator=(const Smoother&) = delete;

    const Smoothing& smoothing() const { return smoothing_; }

    // Plans the glide to `target`: round(sample_rate x time / 1000) steps, or a jump when that
    // is not positive (also while the sample rate is still unknown, i.e. 0).
    void set_target(float sample_rate, float target);

    // Jumps to `value` and stops any glide in progress.
    void reset(float value);

    // Audio thread only: advances one step and returns the value after it. The last planned
    // step lands exactly on the target.
    float next();

    // Audio thread only: `count` steps at once, their values into `values`, exactly what
    // `count` calls of next() give. A new target or reset that lands meanwhile acts as if it
    // had come just before the block.
    void next_block(float* values, uint32_t count);

    float current() const { return current_.load(std::memory_order_relaxed); }
    float target() const { return target_.load(std::memory_order_relaxed); }
    int32_t steps_left() const { return steps_left_.load(std::memory_order_relaxed); }
    bool is_smoothing() const { return steps_left() > 0; }

private:
    // One step of a glide that has more than one step left.
    float glide(float from, float step, float target) const;

    Smoothing smoothing_;
    std::atomic<float> current_;
    std::atomic<float> target_;
    // Exponential: the per-step coefficient c; logarithmic: the per-step ratio r.
    std::atomic<float> step_;
    std::atomic<int32_t> steps_left_{0};
};

} // namespace fw
