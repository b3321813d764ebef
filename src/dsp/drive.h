#pragma once

#include "dsp/fast_tanh_tan.h"
#include "dsp/interfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvin::dsp {

// Waveshaper with pre-gain and a dry/wet balance, both set by `amount`.
struct Drive {
    enum Type : uint8_t { Soft = 0, Hard = 1, Fold = 2, Bit = 3 };

    float amount = 0.0f; // 0 to 1 (the owner clamps it)
    uint8_t drive_type = Soft;

    float process(float x) const {
        if (amount < 0.001f) return x;
        const float c = pre_gain(amount, x);
        return shape(x, c, soft() ? fast_tanh(c) : 0.0f);
    }

    // The pieces of `process` for a network that shapes all its nodes at
    // once. For the soft curve with |c| inside [2^-12, 10], process(x) is
    //   mix(amount, x, fast_math::tanh_of_magnitude_of(|c|) with the sign of c)
    // where c = pre_gain(amount, x): fixed formulas that run over arrays.
    // `plain_soft(c)` tells whether that holds for this waveshaper.
    // A gain from 1 to 5 before the curve.
    // Both for floats or vectors of floats.
    template <class T>
    [[gnu::always_inline]] static T pre_gain(T amount, T x) {
        return (4.0f * amount + 1.0f) * x;
    }
    template <class T>
    [[gnu::always_inline]] static T mix(T amount, T x, T shaped) {
        return x * (1.0f - amount) + shaped * amount;
    }
    bool plain_soft(float c) const {
        const float magnitude = std::fabs(c);
        // & rather than &&: a handful of flags, not a chain of branches.
        return (amount >= 0.001f) & soft() & (magnitude >= 0x1p-12f) & (magnitude <= 10.0f);
    }

private:
    // Unknown types shape like Soft.
    bool soft() const { return drive_type != Hard && drive_type != Fold && drive_type != Bit; }

    // The curve chosen by drive_type for the pre-gained c, mixed with the dry x;
    // `soft_curve` is the soft curve's value, tanh(c).
    float shape(float x, float c, float soft_curve) const {
        const float a = amount;
        float s;
        switch (drive_type) {
        case Hard:
            s = std::clamp(c, -1.0f, 1.0f);
            break;
        case Fold: {
            // Triangle of period 4 in c: -c for |c| <= 1, folding back at odd integers.
            const float u = 0.25f * c + 0.25f;
            s = 4.0f * std::fabs(u - std::floor(u) - 0.5f) - 1.0f;
            break;
        }
        case Bit: {
            // Quantises the raw input, not the pre-gained one.
            const float levels = std::max(2.0f, 256.0f * (1.0f - 0.95f * a));
            s = std::round(x * levels) / levels;
            break;
        }
        default:
            s = soft_curve;
            break;
        }
        return mix(a, x, s);
    }
};

static_assert(Process<Drive>);

} // namespace quorvin::dsp
