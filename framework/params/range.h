#pragma once

// Mapping between a float parameter's plain value and its normalised 0..1 value. The skewed
// form spends more of the control's travel on the low end of the range.

#include <algorithm>
#include <cmath>

namespace fw {

// A skew is declared by its exponent e; the mapping uses the factor 2^e (e = -2 -> 0.25).
inline float skew_factor(float exponent) {
    return std::exp2(exponent);
}

struct FloatRange {
    enum class Shape { Linear, Skewed };

    Shape shape = Shape::Linear;
    float min = 0.0f;
    float max = 1.0f;
    float factor = 1.0f;

    static constexpr FloatRange linear(float min, float max) {
        return {Shape::Linear, min, max, 1.0f};
    }
    static constexpr FloatRange skewed(float min, float max, float factor) {
        return {Shape::Skewed, min, max, factor};
    }

    float clamp(float plain) const { return std::clamp(plain, min, max); }

    // 32-bit arithmetic throughout; the plain value is clamped first, the result to 0..1.
    float normalize(float plain) const {
        const float unit = (clamp(plain) - min) / (max - min);
        const float n = shape == Shape::Skewed ? std::pow(unit, factor) : unit;
        return std::clamp(n, 0.0f, 1.0f);
    }

    float unnormalize(float normalized) const {
        const float n = std::clamp(normalized, 0.0f, 1.0f);
        const float shaped = shape == Shape::Skewed ? std::pow(n, 1.0f / factor) : n;
        return clamp(min + (max - min) * shaped);
    }

    // The normalised value that stands for a plain value wherever a parameter reports one. The
    // two mappings are not exact inverses in 32 bits: the normalisation's way back may land a
    // step beside the plain value, so a host that sets what it reads would move the value. This
    // is the normalisation when its way back gives `plain`, else the nearest value a few steps
    // beside it that does; a plain value no normalised value leads to (typed in, or a default
    // the way back skips) keeps its normalisation.
    float settable_normalize(float plain) const {
        const float target = clamp(plain);
        const float n = normalize(target);
        if (unnormalize(n) == target) return n;
        float below = n;
        float above = n;
        for (int step = 0; step < max_settable_steps; ++step) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, 1.0f);
            if (unnormalize(below) == target) return below;
            if (unnormalize(above) == target) return above;
        }
        return n;
    }

    // How far the search above looks; the skews in use need at most two steps.
    static constexpr int max_settable_steps = 4;
};

} // namespace fw
