#pragma once

#include <cstdint>

namespace pellmor::dsp {

// The kit's low-frequency oscillator: sine, triangle, square or
// sample-and-hold, scaled by a depth.
struct Lfo {
    enum Waveform : uint8_t { Sine, Triangle, Square, SampleAndHold };

    float depth = 1.0f;      // output scale
    float phase = 0.0f;      // position in the cycle, 0 to 1
    float phase_inc = 0.0f;  // frequency / sample rate
    float held_value = 0.0f; // current sample-and-hold value
    uint32_t seed = 12345;   // random state of the sample-and-hold
    uint8_t waveform = Sine; // a value past the last reads as the last
    bool new_cycle = false;  // the sample-and-hold draws on the next call

    Lfo() = default;
    Lfo(float frequency, float sample_rate) { set_frequency(frequency, sample_rate); }

    // phase_inc = frequency / sample rate; a rate that is not positive, or a
    // result that is not finite, stops the oscillator instead.
    void set_frequency(float frequency, float sample_rate);
    // NaN gives 0, so the output never becomes NaN.
    void set_depth(float value);

    // The current value times the depth, then one phase step.
    float process();
};

} // namespace pellmor::dsp
