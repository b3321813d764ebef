#include "synth/additive.h"

#include "synth/exp.h"
#include "synth/phase.h"
#include "synth/sine.h"

#include <algorithm>
#include <cmath>

namespace pellmor::synth {

namespace {

// Spread so that no two partials start together and the attack has no
// single spike.
constexpr std::array<float, AdditiveTransient::max_harmonics> start_phases = {
    0.854102f,   0.18033981f, 0.50657845f, 0.8328161f,  0.1590538f,  0.48529243f,
    0.81153107f, 0.13776779f, 0.46400452f, 0.79024506f, 0.11648178f, 0.4427185f,
    0.76895905f, 0.09519577f, 0.4214363f,  0.74767303f};

} // namespace

void AdditiveTransient::set_num_harmonics(std::size_t n) {
    num_harmonics = std::clamp<std::size_t>(n, 1, max_harmonics);
}

void AdditiveTransient::trigger() {
    shot.start();
    phases = start_phases;
}

void AdditiveTransient::reset() {
    shot.stop();
    phases.fill(0.0f);
}

void AdditiveTransient::update_partials(std::size_t count) {
    const PartialSettings now{brightness, frequency, inharmonicity, shot.sample_rate, count};
    // NaN settings never compare equal, so they are simply recomputed every sample.
    if (now == cached_) return;
    cached_ = now;
    for (std::size_t i = 0; i < count; ++i) {
        const float k = static_cast<float>(i + 1);
        amplitudes_[i] = 1.0f / std::pow(k, 1.0f - brightness);
        const float f = k * frequency * std::sqrt(1.0f + k * k * 0.01f * inharmonicity);
        phase_steps_[i] = f / shot.sample_rate;
    }
}

float AdditiveTransient::process() {
    float t;
    if (!shot.next_sample(t)) return 0.0f;

    const float b = -t * envelope_rate(decay);
    const float envelope = precise_exp(b);
    // The count is a plain field: held to the bank here as well as in its setter.
    const std::size_t count = std::clamp<std::size_t>(num_harmonics, 1, max_harmonics);
    update_partials(count);
    float sum = 0.0f;
    float total_weight = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float k = static_cast<float>(i + 1);
        // The first partial decays with the envelope itself, each higher one faster.
        const float partial_envelope =
            precise_exp(b * (1.0f + 0.5f * (k - 1.0f) * partial_damping));
        const float weight = partial_envelope * amplitudes_[i];
        total_weight += weight;
        sum += precise_sin(two_pi * phases[i]) * weight;
        phases[i] += phase_steps_[i];
        wrap_cycles(phases[i]);
    }
    if (total_weight > 0.001f) sum /= std::max(total_weight, 1.0f);
    return envelope * sum;
}

} // namespace pellmor::synth
