/*
 * Sums two to eight decaying sine bands, plus a short noise click, over the one-shot timeline. The
 * setters clamp a value and rerun recalculate_bands, which fills the per-band frequency, amplitude
 * and decay tables that process only reads. Trigger restores fixed start phases, so each hit's
 * tonal part repeats, while the click's seed moves on.
 */
#include "synth/spectral.h"

#include "synth/count.h"
#include "synth/exp.h"
#include "synth/phase.h"
#include "synth/random.h"
#include "synth/sine.h"

#include <algorithm>

namespace pellmor::synth {

namespace {

// There is one start phase, in cycles, per band slot.
constexpr std::array<float, SpectralTransient::max_bands> start_phases = {
    0.32623816f, 0.36067963f, 0.39512253f, 0.42956352f,
    0.46400452f, 0.49844742f, 0.5328903f,  0.5673332f};

} // namespace

// The count is a plain field: held to the arrays wherever it is read.
std::size_t SpectralTransient::band_count() const {
    return std::clamp(num_bands, min_bands, max_bands);
}

void SpectralTransient::set_num_bands(std::size_t n) {
    num_bands = std::clamp(n, min_bands, max_bands);
    recalculate_bands();
}

void SpectralTransient::set_spread(float value) {
    spread = clamp_or_low(value, 0.0f, 1.0f);
    recalculate_bands();
}

void SpectralTransient::set_tilt(float value) {
    tilt = clamp_or_low(value, -1.0f, 1.0f);
    recalculate_bands();
}

void SpectralTransient::set_decay_rate(float value) {
    decay_rate = clamp_or_low(value, 0.0f, 1.0f);
    recalculate_bands();
}

void SpectralTransient::recalculate_bands() {
    const std::size_t count = band_count();
    const float last = static_cast<float>(std::max<std::size_t>(count - 1, 1));
    for (std::size_t i = 0; i < count; ++i) {
        // x runs from 0 at the lowest band to 1 at the highest.
        const float x = static_cast<float>(i) / last;
        // The bands span 200 Hz to 200 × (5 + 12 × spread). For example, spread 0.5 with 4 bands
        // gives 200, 866.7, 1533.3 and 2200 Hz.
        frequencies[i] = 200.0f * (1.0f + x * (4.0f + 12.0f * spread));
        // Tilt 0 halves the top band; ±1 are flat; negative tilts lower the bottom bands.
        amplitudes[i] = tilt >= 0.0f ? std::max(1.0f - 0.5f * (1.0f - tilt) * x, 0.1f)
                                     : std::max(1.0f - 0.5f * (1.0f + tilt) * (1.0f - x), 0.1f);
        // The top band decays 1.5 times as fast as the bottom one: decay_rate 0.5 gives rate 5 at
        // the bottom and 7.5 at the top.
        decay_rates[i] = (1.0f + 0.5f * x) * envelope_rate(decay_rate);
    }
}

void SpectralTransient::trigger() {
    shot.start();
    phases = start_phases;
    lcg_step(seed);
}

void SpectralTransient::reset() {
    shot.stop();
    phases.fill(0.0f);
}

float SpectralTransient::process() {
    float t;
    if (!shot.next_sample(t)) return 0.0f;

    float sum = 0.0f;
    float total_weight = 0.0f;
    const std::size_t count = band_count();
    for (std::size_t i = 0; i < count; ++i) {
        const float level = precise_exp(-t * decay_rates[i]) * amplitudes[i];
        sum += level * precise_sin(two_pi * phases[i]);
        total_weight += level;
        phases[i] += frequencies[i] / shot.sample_rate;
        wrap_cycles(phases[i]);
    }
    // One draw is taken per sample, whatever the band count. It makes a ±0.1 click that falls at
    // rate 12.
    const float u = next_uniform(seed);
    sum += 0.1f * (2.0f * u - 1.0f) * precise_exp(-12.0f * t);
    // The sum is divided only when the total weight exceeds 1, so quiet tails are not boosted. For
    // example, four bands at tilt 0 start with weights 1, 0.833, 0.667 and 0.5, so the first
    // sample is divided by 3.
    if (total_weight > 0.0f) sum /= std::max(total_weight, 1.0f);
    return sum;
}

} // namespace pellmor::synth
