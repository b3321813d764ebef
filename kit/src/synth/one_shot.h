#pragma once

#include "synth/count.h"
#include "synth/exp.h"

#include <cstdint>

namespace pellmor::synth {

// The timeline every kit transient shares: a sound of `duration_ms` that
// starts on a trigger, runs `length` samples at `sample_rate` and falls
// silent. The generators keep one each and ask it for every sample's time.
struct OneShot {
    uint64_t position = 0; // samples produced since the last trigger
    uint64_t length = 0;   // round(duration_ms × 0.001 × sample_rate)
    float sample_rate;     // hertz
    float duration_ms;
    bool active = false; // from a trigger until the sound ends

    OneShot(float rate, float ms)
        : length(rounded_count(ms * 0.001f * rate)), sample_rate(rate), duration_ms(ms) {}

    // Stores the time held to [lo_ms, hi_ms]; position and activity stay.
    void set_duration(float ms, float lo_ms, float hi_ms) {
        duration_ms = clamp_or_low(ms, lo_ms, hi_ms);
        length = rounded_count(duration_ms * 0.001f * sample_rate);
    }

    // A rate that is not positive gives length 0: the sound ends at once.
    void set_sample_rate(float rate) {
        sample_rate = rate;
        length = rounded_count(duration_ms * 0.001f * rate);
    }

    void start() {
        active = true;
        position = 0;
    }

    void stop() {
        active = false;
        position = 0;
    }

    // Claims the next sample: true with its normalised time `t` (0 at the
    // trigger, just below 1 at the last sample), the position moved past it.
    // False while idle, and at the end, which it marks without advancing.
    bool next_sample(float& t) {
        if (!active) return false;
        if (position >= length) {
            active = false;
            return false;
        }
        t = static_cast<float>(position) / static_cast<float>(length);
        position += 1;
        return true;
    }
};

// The main envelope over a sound's normalised time: decay 0 falls at rate 8,
// decay 1 at rate 2.
inline float envelope_rate(float decay) {
    return 8.0f - 6.0f * decay;
}
inline float main_envelope(float t, float decay) {
    return precise_exp(-t * envelope_rate(decay));
}

} // namespace pellmor::synth
