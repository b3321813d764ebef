/*
 * Drives a cloud of up to eight grains over the one-shot timeline. Trigger spawns a first grain
 * and sets a countdown; each process call then either counts down or spawns and reschedules,
 * before summing every active grain's windowed sine. All randomness is drawn from one seed in a
 * fixed order, so a given seed replays the same cloud. Slots are reused in turn, so a ninth grain
 * replaces the one spawned eight grains earlier, whether or not it still sounds.
 */
#include "synth/granular.h"

#include "synth/phase.h"
#include "synth/random.h"
#include "synth/sine.h"

#include <algorithm>
#include <cmath>

namespace pellmor::synth {

void GranularTransient::trigger() {
    shot.start();
    for (Grain& grain : grains)
        grain.active = false;
    next_grain = 0;
    // The LCG stir moves the seed on before any grain draws from it, so successive triggers give
    // different clouds.
    lcg_step(seed);
    spawn_grain(0.0f);
    schedule_next_grain();
}

void GranularTransient::reset() {
    shot.stop();
    for (Grain& grain : grains)
        grain.active = false;
    next_grain = 0;
    grain_countdown = 0;
}

void GranularTransient::schedule_next_grain() {
    const float u = next_uniform(seed);
    // Density 0 gives 35 ms and density 1 gives 5 ms. For example, density 0.5 is 20 ms, which
    // randomness 0.3 with u = 1 stretches to 23 ms, or 1014 samples at 44.1 kHz.
    const float base_ms = (1.0f - density) * 30.0f + 5.0f;
    const float spacing_ms =
        std::max(base_ms * (1.0f + 0.5f * randomness * (2.0f * u - 1.0f)), 1.0f);
    grain_countdown = std::max<uint64_t>(rounded_count(spacing_ms * 0.001f * shot.sample_rate), 1);
}

void GranularTransient::spawn_grain(float t) {
    const float u1 = next_uniform(seed);
    const float u2 = next_uniform(seed);
    const float u3 = next_uniform(seed);
    const float u4 = next_uniform(seed);
    const float u5 = next_uniform(seed);
    // The level is taken at spawn time, so later grains are quieter.
    const float envelope = main_envelope(t, decay);

    // The slot index is a plain field: a value past the slots wraps here.
    const std::size_t slot = next_grain % grain_count;
    Grain& grain = grains[slot];
    grain.position = 0;
    // The result is at least one sample, which keeps the window's division by the length defined.
    // At 20 ms and 44.1 kHz the nominal length is 882 samples.
    grain.length =
        std::max<uint64_t>(rounded_count((1.0f + 0.5f * randomness * (2.0f * u1 - 1.0f)) *
                                         grain_size_ms * 0.001f * shot.sample_rate),
                           1);
    // The floor of 0.25 keeps pitches at or above 100 Hz. With randomness 0.3 the range is 160 to
    // 640 Hz.
    grain.frequency = 400.0f * std::max(1.0f + 2.0f * randomness * (2.0f * u2 - 1.0f), 0.25f);
    grain.phase = u3;
    // The amplitude lies between half and all of the envelope.
    grain.amplitude = envelope * (0.5f + 0.5f * u4);
    grain.pan = randomness * (2.0f * u5 - 1.0f);
    grain.active = true;
    next_grain = (slot + 1) % grain_count;
}

float GranularTransient::process() {
    float t;
    if (!shot.next_sample(t)) return 0.0f;

    if (grain_countdown > 0) {
        grain_countdown -= 1;
    } else {
        spawn_grain(t);
        schedule_next_grain();
    }

    float sum = 0.0f;
    int sounding = 0;
    for (Grain& grain : grains) {
        if (!grain.active) continue;
        // The Hann window is 0 at the grain's first sample and peaks halfway through.
        const float window =
            0.5f * (1.0f - precise_cos(two_pi * static_cast<float>(grain.position) /
                                       static_cast<float>(grain.length)));
        sum += precise_sin(two_pi * grain.phase) * window * grain.amplitude;
        grain.phase += grain.frequency / shot.sample_rate;
        wrap_cycles(grain.phase);
        grain.position += 1;
        if (grain.position >= grain.length) grain.active = false;
        ++sounding;
    }
    // The sum is divided by the square root of the number of grains that produced a sample, so
    // four grains give a division by 2. A grain that finished on this sample is still counted.
    if (sounding >= 2) sum /= std::sqrt(static_cast<float>(sounding));
    return sum;
}

} // namespace pellmor::synth
