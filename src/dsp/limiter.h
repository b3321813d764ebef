#pragma once

#include "dsp/interfaces.h"

#include <cmath>
#include <cstddef>

namespace quorvin::dsp {

// Stereo-linked peak limiter with instant attack and a one-pole release; no
// lookahead, so no latency. The owner sets `envelope` to 0 at initialise,
// reset and on a panic request.
struct Limiter {
    float ceiling = 0.94f;            // about -0.54 dBFS
    float release_coef = 0.99977326f; // 100 ms at 44,100 Hz
    float envelope = 0.0f;
    float sample_rate = 44100.0f;
    float release_ms = 100.0f;

    void set_sample_rate(float rate) {
        sample_rate = rate;
        release_coef = std::exp(-1.0f / (rate * release_ms / 1000.0f));
    }

    StereoSample process_stereo(float left, float right) {
        // The larger magnitude, or the other channel's when one of them is NaN (what fmax
        // gives, without its library call).
        const float l = std::fabs(left);
        const float r = std::fabs(right);
        const float gain = gain_for_peak(l >= r || r != r ? l : r);
        return {left * gain, right * gain};
    }

    float process(float input) { return input * gain_for_peak(std::fabs(input)); }

    // `count` samples of silence: only the envelope moves, and once a step
    // leaves it where it was, it stays there.
    void process_silence(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const float before = envelope;
            gain_for_peak(0.0f);
            if (envelope == before) break;
        }
    }

private:
    float gain_for_peak(float peak) {
        // A peak that is not finite would leave the envelope at NaN (the
        // limiter would never limit again) or at infinity (silence for
        // good). It enters the envelope as silence instead; the sample itself
        // stays non-finite, for the owner to detect.
        if (!(peak <= 3.4028235e38f)) peak = 0.0f;
        if (peak > envelope) {
            envelope = peak;
        } else {
            envelope = (1.0f - release_coef) * peak + release_coef * envelope;
        }
        return envelope > ceiling ? ceiling / envelope : 1.0f;
    }
};

static_assert(Process<Limiter>);
static_assert(SampleRateDependent<Limiter>);

} // namespace quorvin::dsp
