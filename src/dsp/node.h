#pragma once

#include "dsp/delay.h"
#include "dsp/drive.h"
#include "dsp/filter.h"
#include "dsp/interfaces.h"

#include <cstddef>

namespace quorvin::dsp {

// One delay node of the feedback network: delay line, filter, waveshaper,
// output gain, polarity and a slewed mute, in that order.
//
// The owner sets the delay through `delay.set_delay_samples`, the filter
// through `filter.mode`, `filter.set_cutoff` and `filter.set_resonance`, the
// waveshaper through `drive.amount` and `drive.drive_type`, and the flags
// `invert` and `mute` directly.
struct Node {
    InterpolatedDelay delay;
    Drive drive;
    MultiModeFilter filter;
    float output_gain = 1.0f;      // linear, never negative
    float last_output = 0.0f;      // read by the network for feedback and levels
    float mute_gain = 1.0f;        // slews toward 0 (muted) or 1
    float mute_coef = 0.00415802f; // 5 ms at 48 kHz until set_sample_rate
    bool invert = false;
    bool mute = false;

    // Allocates the delay line (capped at 1,920,000 samples) and never again.
    explicit Node(std::size_t max_delay_samples) : delay(max_delay_samples) {}

    // Negative gains and values that are not a number give a silent node.
    void set_output_gain(float gain) { output_gain = gain > 0.0f ? gain : 0.0f; }

    void set_sample_rate(float sample_rate);

    // Clears the delay line, the filter states and the last output; the mute
    // gain jumps to its target. Every setting stays.
    void reset();

    float process(float x) {
        float y = delay.process(x);
        y = filter.process(y); // passes y untouched while the filter is off
        return finish(drive.process(y));
    }

    // The last step of `process`: mute slew, gain and polarity applied to the
    // waveshaper's output, which becomes `last_output`. The network runs its
    // nodes a stage at a time and calls this itself.
    float finish(float y) {
        // One multiply-add per sample fades mutes in and out without a click.
        mute_gain += ((mute ? 0.0f : 1.0f) - mute_gain) * mute_coef;
        const float scaled = y * output_gain;
        const float out = mute_gain * (invert ? -scaled : scaled);
        last_output = out;
        return out;
    }
};

static_assert(Process<Node>);
static_assert(Resettable<Node>);
static_assert(SampleRateDependent<Node>);

} // namespace quorvin::dsp
