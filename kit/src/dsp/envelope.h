#pragma once

namespace pellmor::dsp {

// A peak follower: rises towards the input's magnitude at the attack rate,
// falls at the release rate.
struct EnvelopeFollower {
    float sample_rate;
    float attack_coeff;  // used while the input rises above the envelope
    float release_coeff; // used otherwise
    float envelope = 0.0f;

    EnvelopeFollower(float sample_rate, float attack_ms, float release_ms);

    void set_attack(float ms);
    void set_release(float ms);
    // The follower keeps no times of its own: both are given again.
    void set_sample_rate(float sample_rate, float attack_ms, float release_ms);

    // The new envelope.
    float process(float input);
};

// The per-sample coefficient that leaves e^-1 of the gap after `ms`: 0 (follow
// at once) for a time or rate that is not positive or not a number.
float follower_coefficient(float ms, float sample_rate);

} // namespace pellmor::dsp
