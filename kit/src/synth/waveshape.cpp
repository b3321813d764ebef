/*
 * Provides four shaping curves and a transient that feeds them. Each sample blends a sine and
 * bipolar noise by tone, passes part of the blend through a one-pole low-pass, scales it by drive
 * and shapes it under the main envelope.
 */
#include "synth/waveshape.h"

#include "synth/phase.h"
#include "synth/random.h"
#include "synth/sine.h"

#include <algorithm>
#include <cmath>

namespace pellmor::synth {

float waveshape(WaveshapeMode mode, float y) {
    // Mode values past Fold are shaped as Fold.
    switch (std::min(static_cast<uint8_t>(mode), static_cast<uint8_t>(WaveshapeMode::Fold))) {
    case static_cast<uint8_t>(WaveshapeMode::Tanh):
        return std::tanh(y);
    case static_cast<uint8_t>(WaveshapeMode::SoftClip):
        // Without this check, NaN would fail the magnitude test below and come out as ±2/3.
        if (std::isnan(y)) return y;
        // The cubic meets its plateau of 2/3 with zero slope at |y| = 1.
        return std::fabs(y) <= 1.0f ? y - y * y * y / 3.0f : std::copysign(2.0f / 3.0f, y);
    case static_cast<uint8_t>(WaveshapeMode::HardClip):
        return std::clamp(y, -1.0f, 1.0f);
    default: // Fold: reflect at ±1 up to four times, then clip what is still outside.
        // Reflection folds the value back inside ±1. For example, 5.5 becomes -3.5, then 1.5, then
        // 0.5.
        for (int round = 0; round < 4; ++round) {
            if (y > 1.0f)
                y = 2.0f - y;
            else if (y < -1.0f)
                y = -2.0f - y;
        }
        return std::clamp(y, -1.0f, 1.0f);
    }
}

void WaveshapeTransient::trigger() {
    shot.start();
    phase = 0.0f;
    filter_state = 0.0f;
}

void WaveshapeTransient::reset() {
    shot.stop();
    phase = 0.0f;
    filter_state = 0.0f;
}

float WaveshapeTransient::process() {
    float t;
    if (!shot.next_sample(t)) return 0.0f;

    const float envelope = main_envelope(t, decay);
    const float noise = next_bipolar(seed);
    const float sine = precise_sin(two_pi * phase);
    phase += frequency / shot.sample_rate;
    wrap_cycles(phase);

    // Tone 0 gives pure noise, and tone 1 gives half the sine plus 0.3 of the noise.
    const float x = 0.5f * tone * sine + (1.0f - 0.7f * tone) * noise;
    // The smoothing coefficient runs from 0.1 at tone 0 to 0.9 at tone 1.
    filter_state += (x - filter_state) * (0.8f * tone + 0.1f);
    // Tone 0 passes only the filtered signal, and tone 1 only the unfiltered blend.
    const float y = (tone * x + (1.0f - tone) * filter_state) * drive;
    return envelope * waveshape(shape, y);
}

} // namespace pellmor::synth
