#include "smoother.h"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

int32_t planned_steps(float sample_rate, float time_ms) {
    const double steps = std::round(static_cast<double>(sample_rate) * time_ms / 1000.0);
    if (!(steps > 0.0)) return 0; // also catches NaN
    if (steps > 2147483647.0) return 2147483647;
    return static_cast<int32_t>(steps);
}

} // namespace

Smoother::Smoother(Smoothing smoothing, float initial)
    : smoothing_(smoothing), current_(initial), target_(initial), step_(1.0f) {}

void Smoother::reset(float value) {
    steps_left_.store(0, std::memory_order_relaxed);
    target_.store(value, std::memory_order_relaxed);
    current_.store(value, std::memory_order_relaxed);
}

void Smoother::set_target(float sample_rate, float target) {
    const int32_t steps = smoothing_.style == SmoothingStyle::None
                              ? 0
                              : planned_steps(sample_rate, smoothing_.time_ms);
    if (steps <= 0) {
        reset(target);
        return;
    }

    float step = 1.0f;
    if (smoothing_.style == SmoothingStyle::Exponential) {
        // 0.0001^(1/s): after s steps the curve would have covered 99.99 % of the way.
        step = static_cast<float>(std::pow(0.0001, 1.0 / steps));
    } else {
        // A ratio only exists between two values of one sign, both non-zero; anything else
        // would turn the value into NaN or park it at zero, so such a change jumps.
        const float from = current();
        const bool same_sign = (from > 0.0f && target > 0.0f) || (from < 0.0f && target < 0.0f);
        const float ratio =
            same_sign ? std::pow(target / from, 1.0f / static_cast<float>(steps)) : 0.0f;
        if (!same_sign || !std::isfinite(ratio)) {
            reset(target);
            return;
        }
        step = ratio;
    }

    step_.store(step, std::memory_order_relaxed);
    target_.store(target, std::memory_order_relaxed);
    steps_left_.store(steps, std::memory_order_release);
}

float Smoother::next() {
    if (steps_left_.load(std::memory_order_acquire) <= 0) {
        return current_.load(std::memory_order_relaxed);
    }
    const int32_t remaining = steps_left_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    const float target = target_.load(std::memory_order_relaxed);
    if (remaining <= 0) {
        // A concurrent reset can push the count below zero; put it back to zero unless a new
        // glide has been planned in the meantime.
        int32_t expected = remaining;
        if (remaining < 0)
            steps_left_.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
        current_.store(target, std::memory_order_relaxed);
        return target;
    }

    const float value = glide(current_.load(std::memory_order_relaxed),
                              step_.load(std::memory_order_relaxed), target);
    current_.store(value, std::memory_order_relaxed);
    return value;
}

float Smoother::glide(float from, float step, float target) const {
    if (smoothing_.style == SmoothingStyle::Logarithmic) {
        // A retarget racing with this step can pair a ratio with a slightly different start;
        // never let that carry the value past its target.
        const float value = from * step;
        if ((step > 1.0f && value > target) || (step < 1.0f && value < target)) return target;
        return value;
    }
    return from * step + target * (1.0f - step);
}

void Smoother::next_block(float* values, uint32_t count) {
    if (count == 0) return;
    // The block's steps are taken with one exchange instead of one per step; a plan changed
    // between the reading and the exchange makes it fail, and the block goes step by step.
    int32_t steps = steps_left_.load(std::memory_order_acquire);
    const uint32_t gliding = steps <= 0 ? 0 : std::min(count, static_cast<uint32_t>(steps));
    if (gliding > 0 &&
        !steps_left_.compare_exchange_strong(steps, steps - static_cast<int32_t>(gliding),
                                             std::memory_order_acq_rel)) {
        for (uint32_t i = 0; i < count; ++i)
            values[i] = next();
        return;
    }
    // The plan is read after its steps are taken, so that it is the plan they belong to (a
    // new one stored meanwhile has the same count and is seen whole). The last step lands on
    // the target.
    float value = current_.load(std::memory_order_relaxed);
    if (gliding > 0) {
        const float target = target_.load(std::memory_order_relaxed);
        const float step = step_.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < gliding; ++i) {
            value = static_cast<int32_t>(i) + 1 == steps ? target : glide(value, step, target);
            values[i] = value;
        }
        current_.store(value, std::memory_order_relaxed);
    }
    std::fill(values + gliding, values + count, value);
}

} // namespace fw
