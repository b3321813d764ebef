#pragma once

#include "dsp/interfaces.h"
#include "dsp/network_kernel.h"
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
    // The silence floor, far below anything audible. After a sample at which
    // every active node has been fed nothing louder than this in magnitude
    // for longer than its delay reaches back, and its filter states and
    // output are below it too, the network clears those nodes (as `reset`
    // does, keeping the delay lines' positions). From then on, while the
    // inputs and the exciter bring nothing but zeros, it stays exactly silent
    // and skips its arithmetic; the freeze ramp, the mute slews and the
    // moved settings still follow time.
    static constexpr float silence_floor = 1e-30f;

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

    // Whether the active nodes hold exactly nothing: cleared, or silent since
    // (see silence_floor).
    bool is_silent() const;

    // |last output| of each active node, 0 for the inactive ones.
    std::array<float, max_nodes> get_node_levels() const;

    void set_sample_rate(float sample_rate);

    // Clears every node and ends any freeze; every setting stays.
    void reset();

    // One stereo sample: the inputs and the exciter's sample in, the network's
    // output out. The exciter's share is split between the nodes by
    // `exciter_spread` (0: all to the first node, 1: equal shares).
    StereoSample process_with_exciter(float in_left, float in_right, float exciter,
                                      float exciter_spread) {
        StereoSample out;
        process_block({.in_left = &in_left,
                       .in_right = &in_right,
                       .exciter = &exciter,
                       .out_left = &out.left,
                       .out_right = &out.right,
                       .frames = 1,
                       .exciter_spread = exciter_spread});
        return out;
    }

    // `run.frames` samples at once, exactly as many calls of
    // process_with_exciter would give them (with the cutoffs, delays and
    // feedback moved before each sample where the run gives them), at a
    // fraction of the cost. Returns the samples run: all of them unless an
    // output went past `run.stop_above`.
    // The nodes are read before the run and their running state written back
    // after it; no setting may change during it.
    std::size_t process_block(const NetworkRun& run);

    // What process_block does for a network that is_silent(), fed nothing
    // but zeros, without reading the run's inputs or writing its outputs
    // (which would all be 0): only what moves with time moves, i.e. the
    // freeze ramp, the mute slews, the delay lines' positions and the
    // settings the run moves. For an owner that knows its inputs are silent.
    void pass_silence(const NetworkRun& run);

    // Runs the samples; chosen at construction for this processor. Tests may
    // set another version.
    NetworkKernel kernel = select_network_kernel();

private:
    void load_lanes();
    void store_lanes(const NetworkRun& run);

    NodeLanes lanes_;
    // Silence, per node: see NodeLanes.
    std::array<int32_t, max_nodes> quiet_;
    std::array<int32_t, max_nodes> dirty_{};
};

static_assert(Resettable<FeedbackNetwork>);
static_assert(SampleRateDependent<FeedbackNetwork>);

} // namespace quorvin::dsp
