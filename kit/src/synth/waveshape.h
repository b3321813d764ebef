#pragma once

#include "synth/one_shot.h"
#include "synth/traits.h"

#include <cstdint>

namespace pellmor::synth {

enum class WaveshapeMode : uint8_t { Tanh, SoftClip, HardClip, Fold };

// The shaper's transfer curve. A mode past the last one (the field is plain
// and a caller may store any byte) is read as the last, Fold.
float waveshape(WaveshapeMode mode, float y);

// A burst of sine and noise, partly low-passed, driven into a shaper.
struct WaveshapeTransient {
    static constexpr float min_duration_ms = 5.0f;
    static constexpr float max_duration_ms = 200.0f;

    OneShot shot;
    float drive = 4.0f; // gain into the shaper
    float tone = 0.5f;  // sine against noise, unfiltered against low-passed
    float decay = 0.5f;
    uint32_t seed = 0x12345678;
    float phase = 0.0f;        // sine phase in cycles
    float frequency = 200.0f;  // sine frequency in hertz
    float filter_state = 0.0f; // one-pole low-pass memory
    WaveshapeMode shape = WaveshapeMode::Tanh;

    explicit WaveshapeTransient(float sample_rate) : shot(sample_rate, 30.0f) {}

    void set_duration(float ms) { shot.set_duration(ms, min_duration_ms, max_duration_ms); }
    void set_sample_rate(float rate) { shot.set_sample_rate(rate); }

    // Restarts the sine and the filter; the noise carries on from its seed,
    // so no two hits are alike.
    void trigger();
    void reset();
    float process();
};

static_assert(Synth<WaveshapeTransient>);

} // namespace pellmor::synth
