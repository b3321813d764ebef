#pragma once

#include "synth/traits.h"

#include <cstdint>

namespace pellmor::synth {

// A single impulse ringing through a resonant state-variable filter.
struct FilteredImpulse {
    uint64_t position = 0;       // samples produced since the trigger
    uint64_t max_length = 88200; // hard length limit in samples
    float sample_rate = 44100.0f;
    float frequency = 1000.0f; // filter frequency in hertz
    float resonance = 0.5f;    // 0 to 0.99 (the owner clamps it)
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;
    float threshold = 0.00001f; // silence threshold on low² + band² + high²
    uint8_t mode = 1;           // output: 0 low-pass, 1 band-pass, 2 high-pass
    bool active = false;
    bool pending = false; // an impulse waits to be injected at the next step

    // The filter keeps ringing: a new impulse adds to a ping still sounding.
    void trigger() {
        active = true;
        pending = true;
        position = 0;
    }

    void reset() {
        low = 0.0f;
        band = 0.0f;
        high = 0.0f;
        active = false;
        pending = false;
        position = 0;
    }

    void set_sample_rate(float rate) { sample_rate = rate; }

    float process();
};

static_assert(Synth<FilteredImpulse>);

} // namespace pellmor::synth
