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
};

} // namespace fw
