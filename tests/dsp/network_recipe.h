/*
 * Computes one output sample of a FeedbackNetwork by hand from its public fields, as the exact
 * reference that the tests compare the network's sample and block paths against. It advances the
 * same state the network does: the freeze ramp counter and each node's delay, filter and last
 * output. Its scratch arrays hold eight nodes, so num_nodes must stay at most 8.
 */
#pragma once

#include "dsp/network.h"

#include <cstddef>

namespace quorvin::dsp::testing {

// The whole per-sample recipe written out literally, freeze ramp and input
// gate included, with the exciter shares of all three spread ranges and any
// input routing. Runs each node through Node::process, one after the other.
inline StereoSample literal_sample(FeedbackNetwork& net, float in_l, float in_r, float e, float s) {
    const std::size_t n = net.num_nodes;
    if (n == 0) return {};
    float f = net.freeze_target;
    if (net.freeze_ramp_remaining > 0.0f) {
        net.freeze_ramp_remaining -= 1.0f;
        // This is a smoothstep from freeze_start to freeze_target. The last ramp sample gives t =
        // 1 and f = target; at t = 0.5 the factor (3 − 1) · 0.25 is 0.5, which is halfway.
        const float t = 1.0f - net.freeze_ramp_remaining / net.freeze_ramp_length;
        const float t2 = t * t;
        f = net.freeze_start + (net.freeze_target - net.freeze_start) * (3.0f - 2.0f * t) * t2;
    }
    const float g = net.freeze_mode == FeedbackNetwork::Full ? 0.0f : 1.0f;
    const float fbe = (net.frozen ? f : net.feedback) * (1.0f - net.damping);
    float acc[8] = {};
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
            // Every mesh sum uses the outputs from before this sample, because no node is
            // processed until all the sums are done.
            if (k != i) acc[k] += (net.matrix.gains[i][k] * net.nodes[i].last_output) * fbe;
        }
    }
    const float l = in_l * g;
    const float r = in_r * g;
    for (std::size_t k = 0; k < n; ++k) {
        if (net.input_left[k]) acc[k] += l;
        if (net.input_right[k]) acc[k] += r;
    }
    const float x = e * g;
    const float nf = static_cast<float>(n);
    float fed[8];
    for (std::size_t k = 0; k < n; ++k) {
        if (s <= 0.0f) {
            fed[k] = k == 0 ? acc[k] + x : acc[k];
        } else if (s < 1.0f && n > 1) {
            fed[k] = acc[k] + (k == 0 ? x * ((1.0f / nf - 1.0f) * s + 1.0f) : x * s / nf);
        } else {
            fed[k] = acc[k] + x / nf;
        }
    }
    float y[8];
    for (std::size_t k = 0; k < n; ++k)
        y[k] = net.nodes[k].process(fed[k]);
    float left = 0.0f;
    float right = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        left += net.pan_left[k] * y[k];
        right += net.pan_right[k] * y[k];
    }
    return {net.normalization * left, net.normalization * right};
}

} // namespace quorvin::dsp::testing
