#pragma once

#include "synth/one_shot.h"
#include "synth/traits.h"

namespace pellmor::synth {

// Two-operator frequency modulation whose index falls faster than its level,
// so the hit darkens as it dies.
struct FmTransient {
    static constexpr float min_duration_ms = 10.0f;
    static constexpr float max_duration_ms = 200.0f;

    OneShot shot;
    float carrier_freq = 440.0f; // hertz
    float ratio = 2.0f;          // modulator frequency over the carrier's
    float index = 3.0f;          // peak modulation index in radians
    float decay = 0.5f;
    float carrier_phase = 0.0f;   // radians
    float modulator_phase = 0.0f; // radians

    explicit FmTransient(float sample_rate) : shot(sample_rate, 50.0f) {}

    void set_duration(float ms) { shot.set_duration(ms, min_duration_ms, max_duration_ms); }
    void set_sample_rate(float rate) { shot.set_sample_rate(rate); }

    // Restarts both operators at phase 0, so every hit sounds alike.
    void trigger();
    void reset();
    float process();
};

static_assert(Synth<FmTransient>);

} // namespace pellmor::synth
