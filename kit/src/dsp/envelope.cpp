#include "dsp/envelope.h"

#include <cmath>

namespace pellmor::dsp {

float follower_coefficient(float ms, float sample_rate) {
    const float samples = ms * 0.001f * sample_rate;
    // A negative rate would give a coefficient above 1 and an envelope that
    // grows without bound; NaN would stick. Both follow at once instead.
    if (!(samples > 0.0f)) return 0.0f;
    return std::exp(-1.0f / samples);
}

EnvelopeFollower::EnvelopeFollower(float rate, float attack_ms, float release_ms)
    : sample_rate(rate), attack_coeff(follower_coefficient(attack_ms, rate)),
      release_coeff(follower_coefficient(release_ms, rate)) {}

void EnvelopeFollower::set_attack(float ms) {
    attack_coeff = follower_coefficient(ms, sample_rate);
}

void EnvelopeFollower::set_release(float ms) {
    release_coeff = follower_coefficient(ms, sample_rate);
}

void EnvelopeFollower::set_sample_rate(float rate, float attack_ms, float release_ms) {
    sample_rate = rate;
    set_attack(attack_ms);
    set_release(release_ms);
}

float EnvelopeFollower::process(float input) {
    // A non-finite input counts as silence: one NaN or infinity would
    // otherwise hold the envelope there for good.
    const float level = std::isfinite(input) ? std::fabs(input) : 0.0f;
    const float c = level > envelope ? attack_coeff : release_coeff;
    envelope = c * envelope + (1.0f - c) * level;
    return envelope;
}

} // namespace pellmor::dsp
