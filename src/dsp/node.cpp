/*
 * Gives the node's parts a new sample rate, and clears its running state while keeping every
 * setting.
 */
#include "dsp/node.h"

#include <cmath>

namespace quorvin::dsp {

void Node::set_sample_rate(float sample_rate) {
    delay.sample_rate = sample_rate;
    filter.set_sample_rate(sample_rate);
    // A 5 ms one-pole time constant: at 48000 Hz this is 1 − e^(−1/240) ≈ 0.00416.
    mute_coef = 1.0f - std::exp(-1.0f / (0.005f * sample_rate));
}

void Node::reset() {
    delay.reset();
    filter.ic1eq = 0.0f;
    filter.ic2eq = 0.0f;
    last_output = 0.0f;
    mute_gain = mute ? 0.0f : 1.0f;
}

} // namespace quorvin::dsp
