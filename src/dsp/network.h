#pragma once

#include "dsp/interfaces.h"
#include "dsp/node.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvin::dsp {

// Feedback routing: gains[source][destination], diagonal always 0.
struct ConnectionMatrix {
    static constexpr std::size_t max_nodes = 8;

    std::array<std::array<float, max_nodes>, max_nodes> gains{};

    // Every pair of distinct nodes below n at `gain`, all else 0.
    void set_full_mesh(std::size_t n, float gain);
};

// Two to eight delay nodes that all feed one another, with equal-power
// panning, damping and a freeze that sustains what the network holds.
//
// Bad input: a sample that is not finite is stored in the delay lines and,
// through the feedback, spreads to every active node, so the output stays
// non-finite until `reset`. Nothing crashes. The owner is expected to check
// the output and call `reset`, which forgets every sample written (the NaNs
// included) in constant time, so it is safe at any moment on the audio thread.
struct FeedbackNetwork {
    static constexpr std::size_t max_nodes = ConnectionMatrix::max_nodes;

    enum FreezeMode : uint8_t { Off = 0, Full = 1, WithInput = 2, Partial = 3 };

    std::vector<Node> nodes; // always eight; the first num_nodes are active
    std::array<bool, max_nodes> input_left{true, false, false, false, false, false, false, false};
    std::array<bool, max_nodes> input_right{false, true, false, false, false, false, false, false};
    float freeze_target = 0.8f;
    float freeze_ramp_length = 4410.0f; // 100 ms at freeze_ramp_sample_rate
    float freeze_ramp_remaining = 0.0f;
    float freeze_start = 0.8f; // feedback saved when the freeze began
    float partial_freeze_level = 0.95f;
    float freeze_ramp_sample_rate = 44100.0f;
    uint8_t freeze_mode = Off;
    bool frozen = false;
    ConnectionMatrix matrix;
    std::size_t num_nodes = 4;
    std::array<float, max_nodes> pan_positions{};
    std::array<float, max_nodes> pan_left{0.707f, 0.707f, 0.707f, 0.707f,
                                          0.707f, 0.707f, 0.707f, 0.707f};
    std::array<float, max_nodes> pan_right{0.707f, 0.707f, 0.707f, 0.707f,
                                           0.707f, 0.707f, 0.707f, 0.707f};
    float feedback = 0.8f;      // 0 to 1.5 (the owner clamps it)
    float damping = 0.0f;       // 0 to 1 (the owner clamps it)
    float stereo_spread = 0.0f; // 0 to 1
    float normalization = 0.5f; // 1 / sqrt(num_nodes)

    // Allocates the eight delay lines (each capped at 1,920,000 samples) here
    // and never again. The memory comes as untouched zero pages.
    explicit FeedbackNetwork(std::size_t max_delay_samples);

    // 0, 1 and 2 give 2; above 8 gives 8. Rebuilds the mesh and the pan
    // gains only when the count changes.
    void set_num_nodes(std::size_t n);
    void set_stereo_spread(float spread);
    void update_pan_positions();

    // The freeze control, called once per block with the freeze parameter's
    // index; acts only on a change. Unknown indexes count as Off.
    void set_freeze_mode(uint8_t mode);

    // Moves the cutoffs of the first `count` nodes (at most eight) at once, with
    // the results of each filter's set_cutoff; for the owner's per-sample
    // cutoff modulation.
    void set_filter_cutoffs(const float* frequencies, std::size_t count) {
        if (count > max_nodes) count = max_nodes;
        std::array<MultiModeFilter*, max_nodes> filters{};
        for (std::size_t k = 0; k < count; ++k)
            filters[k] = &nodes[k].filter;
        MultiModeFilter::set_cutoffs(filters.data(), frequencies, count);
    }

    // |last output| of each active node, 0 for the inactive ones.
    std::array<float, max_nodes> get_node_levels() const;

    void set_sample_rate(float sample_rate);

    // Clears every node and ends any freeze; every setting stays.
    void reset();

    StereoSample process_with_exciter(float in_left, float in_right, float exciter,
                                      float exciter_spread) {
        // num_nodes is a plain field; never index past the eight nodes.
        const std::size_t n = num_nodes < max_nodes ? num_nodes : max_nodes;
        if (n == 0) return {};

        float ramp = freeze_target;
        if (freeze_ramp_remaining > 0.0f) {
            freeze_ramp_remaining -= 1.0f;
            const float t = 1.0f - freeze_ramp_remaining / freeze_ramp_length;
            ramp = freeze_start + (freeze_target - freeze_start) * (3.0f - 2.0f * t) * (t * t);
        }
        const float gate = freeze_mode == Full ? 0.0f : 1.0f;
        const float fbe = (frozen ? ramp : feedback) * (1.0f - damping);

        // Feedback from the outputs of the previous sample. A full row of
        // eight lets the compiler vectorise it; the extra terms are the zero
        // diagonal (no node feeds itself) and destinations that are not run,
        // so the sums of the active nodes are exactly those of the n × n mesh.
        std::array<float, max_nodes> acc{};
        for (std::size_t i = 0; i < n; ++i) {
            const float source = nodes[i].last_output;
            const auto& row = matrix.gains[i];
            for (std::size_t k = 0; k < max_nodes; ++k)
                acc[k] += (row[k] * source) * fbe;
        }

        const float l = in_left * gate;
        const float r = in_right * gate;
        for (std::size_t k = 0; k < n; ++k) {
            if (input_left[k]) acc[k] += l;
            if (input_right[k]) acc[k] += r;
        }

        // The exciter shares always add up to x.
        const float x = exciter * gate;
        const float inv_n = 1.0f / static_cast<float>(n);
        float first_share;
        float other_share;
        if (exciter_spread <= 0.0f) {
            first_share = x;
            other_share = 0.0f;
        } else if (exciter_spread < 1.0f && n > 1) {
            first_share = x * ((inv_n - 1.0f) * exciter_spread + 1.0f);
            other_share = x * exciter_spread / static_cast<float>(n);
        } else {
            first_share = x / static_cast<float>(n);
            other_share = first_share;
        }

        // The nodes do not hear one another within a sample, so each stage
        // runs across all of them before the next: the processor then overlaps
        // eight independent chains (the waveshaper's above all) instead of
        // waiting on one node's latency after another. Every node still sees
        // exactly the operations of Node::process.
        std::array<float, max_nodes> y{};
        Node* const node = nodes.data();
        // The delay reads gathered first and interpolated together over all
        // eight slots (an idle slot's taps are 0), which vectorises.
        std::array<float, max_nodes> y0{};
        std::array<float, max_nodes> y1{};
        std::array<float, max_nodes> y2{};
        std::array<float, max_nodes> y3{};
        std::array<float, max_nodes> t{};
        for (std::size_t k = 0; k < n; ++k) {
            const InterpolatedDelay::Taps taps =
                node[k].delay.write_and_read(acc[k] + (k == 0 ? first_share : other_share));
            y0[k] = taps.y0;
            y1[k] = taps.y1;
            y2[k] = taps.y2;
            y3[k] = taps.y3;
            t[k] = taps.t;
        }
        for (std::size_t k = 0; k < max_nodes; ++k)
            y[k] = InterpolatedDelay::interpolate(y0[k], y1[k], y2[k], y3[k], t[k]);
        for (std::size_t k = 0; k < n; ++k)
            y[k] = node[k].filter.process(y[k]);
        // The waveshapers over all eight slots at once, active or not (an
        // idle slot's input is 0), as the soft curve in its plain range: loops
        // of fixed length without branches over plain arrays, which vectorise.
        // The nodes outside that case then run their own waveshaper.
        std::array<float, max_nodes> amount{};
        for (std::size_t k = 0; k < max_nodes; ++k)
            amount[k] = node[k].drive.amount;
        std::array<float, max_nodes> gained{};
        for (std::size_t k = 0; k < max_nodes; ++k)
            gained[k] = Drive::pre_gain(amount[k], y[k]);
        std::array<double, max_nodes> curve{};
        for (std::size_t k = 0; k < max_nodes; ++k)
            curve[k] = tanh_detail::of_magnitude(std::fabs(gained[k]));
        std::array<float, max_nodes> shaped{};
        for (std::size_t k = 0; k < max_nodes; ++k)
            shaped[k] =
                Drive::mix(amount[k], y[k], std::copysign(static_cast<float>(curve[k]), gained[k]));
        for (std::size_t k = 0; k < n; ++k)
            y[k] = node[k].drive.plain_soft(gained[k]) ? shaped[k] : node[k].drive.process(y[k]);

        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t k = 0; k < n; ++k) {
            const float out = node[k].finish(y[k]);
            left += pan_left[k] * out;
            right += pan_right[k] * out;
        }
        return {normalization * left, normalization * right};
    }
};

static_assert(Resettable<FeedbackNetwork>);
static_assert(SampleRateDependent<FeedbackNetwork>);

} // namespace quorvin::dsp
