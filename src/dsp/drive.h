#pragma once

#include "dsp/interfaces.h"
#include "dsp/tanh.h"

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
        const float a = amount;
        if (a < 0.001f) return x;
        const float c = (4.0f * a + 1.0f) * x; // pre-gain from 1 to 5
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
            s = precise_tanh(c);
            break;
        }
        return x * (1.0f - a) + s * a;
    }
};

static_assert(Process<Drive>);

} // namespace quorvin::dsp
