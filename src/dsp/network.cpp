/*
 * Runs a set of nodes, each with a delay, filter, drive and mute, and a connection matrix of gains
 * between them, with settings for node count, stereo panning, freeze and sample rate. A block
 * either takes the silent path, which only moves positions, ramps and settings forward, or copies
 * every node's state into the lanes_ arrays, hands them to kernel, and copies the results back.
 * quiet_ and dirty_ are per-node bookkeeping that lives between blocks and travels through those
 * copies. A change of node count rebuilds the pan gains and the matrix together, and a freeze is a
 * ramp from the saved feedback toward a target.
 */
#include "dsp/network.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace quorvin::dsp {

// Zeroes every gain first; then, for n of at least two (capped at max_nodes), every node gets
// `gain` from every other node while the diagonal stays 0, so no node feeds itself. With n of 0 or
// 1 the matrix stays all zero.
void ConnectionMatrix::set_full_mesh(std::size_t n, float gain) {
    for (auto& row : gains)
        row.fill(0.0f);
    if (n <= 1) return;
    n = std::min(n, max_nodes);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (i != j) gains[i][j] = gain;
        }
    }
}

// All max_nodes nodes are built here with the same delay capacity, so a later change of node count
// never builds or frees one. The mesh matches set_num_nodes' formula for four nodes: 0.5 / (4 - 1)
// = 1/6.
FeedbackNetwork::FeedbackNetwork(std::size_t max_delay_samples) {
    quiet_.fill(NodeLanes::long_quiet);
    nodes.reserve(max_nodes);
    for (std::size_t i = 0; i < max_nodes; ++i)
        nodes.emplace_back(max_delay_samples);
    matrix.set_full_mesh(4, 1.0f / 6.0f);
}

// Takes at most max_nodes and at least 2 (0, 1 and 2 all give 2). An unchanged count returns
// before anything is recomputed. Otherwise normalization becomes 1/sqrt(m) and each off-diagonal
// gain 0.5 / (m - 1), so every row of the matrix sums to 0.5: for m = 4, normalization 0.5 and
// gains of 1/6.
void FeedbackNetwork::set_num_nodes(std::size_t n) {
    std::size_t m = std::min(n, max_nodes);
    if (m < 3) m = 2;
    if (m == num_nodes) return;
    num_nodes = m;
    normalization = 1.0f / std::sqrt(static_cast<float>(m));
    update_pan_positions();
    matrix.set_full_mesh(m, 0.5f / static_cast<float>(std::max<std::size_t>(m - 1, 1)));
}

// NaN becomes 0; the pan gains follow at once for the current node count.
void FeedbackNetwork::set_stereo_spread(float spread) {
    stereo_spread = clamp_or_low(spread, 0.0f, 1.0f);
    update_pan_positions();
}

// Spreads the nodes evenly from -spread to +spread and turns each position into equal-power gains
// at angle (position + 1) × pi/4, so left² + right² = 1. For three nodes at spread 1: positions
// -1, 0 and 1, giving about (1, 0), (0.7071, 0.7071) and (0, 1). Entries past the node count keep
// their old values.
void FeedbackNetwork::update_pan_positions() {
    const std::size_t n = std::min(num_nodes, max_nodes);
    if (n <= 1) {
        pan_positions[0] = 0.0f;
        pan_left[0] = 0.70710677f;
        pan_right[0] = 0.70710677f;
        return;
    }
    constexpr float quarter_pi = std::numbers::pi_v<float> / 4.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const float position =
            (static_cast<float>(k) / static_cast<float>(n - 1) * 2.0f - 1.0f) * stereo_spread;
        const float angle = (position + 1.0f) * quarter_pi;
        pan_positions[k] = position;
        pan_left[k] = std::cos(angle);
        pan_right[k] = std::sin(angle);
    }
}

void FeedbackNetwork::set_freeze_mode(uint8_t mode) {
    // Any mode above Partial counts as Off.
    if (mode > Partial) mode = Off;
    // Leaving a freeze points the target back at the feedback saved when it began and restarts the
    // ramp; Off while not frozen changes nothing.
    if (mode == Off) {
        if (!frozen) return;
        freeze_mode = Off;
        frozen = false;
        freeze_target = freeze_start;
        freeze_ramp_remaining = freeze_ramp_length;
        return;
    }
    if (frozen && mode == freeze_mode) return;
    // A switch between freeze modes keeps the feedback saved when the
    // freeze began and glides from it again toward the new target.
    if (!frozen) freeze_start = feedback;
    freeze_mode = mode;
    frozen = true;
    // Partial glides toward partial_freeze_level, every other freeze mode toward 1.
    freeze_target = mode == Partial ? partial_freeze_level : 1.0f;
    freeze_ramp_remaining = freeze_ramp_length;
}

// Entries past the running nodes stay 0.
std::array<float, FeedbackNetwork::max_nodes> FeedbackNetwork::get_node_levels() const {
    std::array<float, max_nodes> levels{};
    for (std::size_t k = 0; k < num_nodes && k < max_nodes; ++k)
        levels[k] = std::fabs(nodes[k].last_output);
    return levels;
}

// A running node counts as silent only when it is not dirty and both integrators and its last
// output are exactly 0; -0 passes too, since it compares equal to 0.
bool FeedbackNetwork::is_silent() const {
    for (std::size_t k = 0; k < num_nodes && k < max_nodes; ++k) {
        const Node& node = nodes[k];
        if (dirty_[k] != 0 || node.filter.ic1eq != 0.0f || node.filter.ic2eq != 0.0f ||
            node.last_output != 0.0f)
            return false;
    }
    return true;
}

void FeedbackNetwork::set_sample_rate(float sample_rate) {
    for (auto& node : nodes)
        node.set_sample_rate(sample_rate);
    // Keeps the ramp at 100 ms; a running ramp's remaining count is not rescaled.
    freeze_ramp_length = freeze_ramp_length / freeze_ramp_sample_rate * sample_rate;
    freeze_ramp_sample_rate = sample_rate;
}

namespace {

// Whether the run brings nothing in: every input and exciter sample 0. On
// the bits, so that the scan vectorises.
bool all_zero(const NetworkRun& run) {
    // Masking off the sign bit lets -0 count as zero, while any other bit, NaN included, marks the
    // run as bringing something in.
    constexpr uint32_t magnitude = 0x7fffffffu;
    uint32_t bits = 0;
    for (std::size_t s = 0; s < run.frames; ++s)
        bits |=
            (std::bit_cast<uint32_t>(run.in_left[s]) | std::bit_cast<uint32_t>(run.in_right[s]) |
             std::bit_cast<uint32_t>(run.exciter[s])) &
            magnitude;
    return bits == 0;
}

} // namespace

// Returns the frames done: all of them on the silent path, otherwise what kernel reports.
std::size_t FeedbackNetwork::process_block(const NetworkRun& run) {
    // A silent network, fed nothing but zeros, stays exactly silent: its
    // arithmetic is skipped.
    if (run.frames > 0 && is_silent() && all_zero(run)) {
        pass_silence(run);
        std::fill_n(run.out_left, run.frames, 0.0f);
        std::fill_n(run.out_right, run.frames, 0.0f);
        return run.frames;
    }
    // load_lanes fills the lanes_ given to kernel and store_lanes copies them back into the nodes,
    // so each step reads what the one before it left.
    load_lanes();
    const std::size_t done = kernel(*this, lanes_, run);
    store_lanes(run);
    return done;
}

void FeedbackNetwork::pass_silence(const NetworkRun& run) {
    const std::size_t n = std::min(num_nodes, max_nodes);
    const std::size_t frames = run.frames;
    if (n == 0 || frames == 0) return;
    // One step per frame, stopping once the count is no longer positive: from 2.5 over four frames
    // it goes 1.5, 0.5, -0.5.
    for (std::size_t s = 0; s < frames && freeze_ramp_remaining > 0.0f; ++s)
        freeze_ramp_remaining -= 1.0f;
    // Only the last sample's settings matter to a network that stays silent.
    const std::size_t end = frames - 1;
    if (run.feedbacks != nullptr) feedback = run.feedbacks[end];
    // Per-frame settings hold max_nodes entries per frame, so the last frame's row starts at end ×
    // max_nodes.
    if (run.cutoffs != nullptr) set_filter_cutoffs(run.cutoffs + end * max_nodes, n);
    for (std::size_t k = 0; k < n; ++k) {
        Node& node = nodes[k];
        // A step that leaves the slew's bits where they were leaves them
        // there for good.
        const float target = node.mute ? 0.0f : 1.0f;
        for (std::size_t s = 0; s < frames; ++s) {
            // A one-pole slew of mute_coef per frame toward the target.
            const float moved = node.mute_gain + (target - node.mute_gain) * node.mute_coef;
            if (std::bit_cast<uint32_t>(moved) == std::bit_cast<uint32_t>(node.mute_gain)) break;
            node.mute_gain = moved;
        }
        // What a node outputs for silence: 0 with its polarity's sign.
        node.last_output = node.invert ? -0.0f : 0.0f;
        InterpolatedDelay& delay = node.delay;
        if (run.delays != nullptr) delay.set_delay_samples(run.delays[end * max_nodes + k]);
        // The position moves on; what it passes over reads as 0.
        const std::size_t length = delay.buffer.size();
        // The remainder is taken only when the block reaches the buffer length, so one subtraction
        // always finishes the wrap: length 100, position 90 and 25 frames give 115, then 15.
        std::size_t position = delay.write_pos + (frames < length ? frames : frames % length);
        if (position >= length) position -= length;
        delay.restore_position(position, position, false);
        // Grows by the block's frames and saturates at long_quiet, so it cannot overflow.
        quiet_[k] = static_cast<int32_t>(std::min<std::size_t>(
            static_cast<std::size_t>(quiet_[k]) + frames, NodeLanes::long_quiet));
    }
}

// Copies every node, running or not, into lanes_, where each quantity sits in one array indexed by
// node.
void FeedbackNetwork::load_lanes() {
    NodeLanes& l = lanes_;
    for (std::size_t k = 0; k < max_nodes; ++k) {
        Node& node = nodes[k];
        InterpolatedDelay& delay = node.delay;
        l.line[k] = delay.buffer.data();
        l.length[k] = static_cast<int32_t>(delay.buffer.size());
        l.delay[k] = delay.delay_samples;
        l.write_pos[k] = static_cast<int32_t>(delay.write_pos);
        l.origin[k] = static_cast<int32_t>(delay.origin());
        l.quiet[k] = quiet_[k];
        l.dirty[k] = dirty_[k];
        l.wrapped[k] = delay.wrapped() ? 1 : 0;

        MultiModeFilter& filter = node.filter;
        l.a1[k] = filter.a1;
        l.a2[k] = filter.a2;
        l.a3[k] = filter.a3;
        l.k[k] = filter.k;
        l.ic1[k] = filter.ic1eq;
        l.ic2[k] = filter.ic2eq;
        // Unknown modes are off; the low-pass is the remaining default.
        const uint8_t mode = filter.mode;
        // Each mode becomes a mask of all ones or zeros to choose on the bits; every mode from Off
        // upward sets filter_off.
        const auto mask = [](bool on) { return on ? ~uint32_t{0} : uint32_t{0}; };
        l.low_pass[k] = mask(mode == MultiModeFilter::LowPass);
        l.high_pass[k] = mask(mode == MultiModeFilter::HighPass);
        l.band_pass[k] = mask(mode == MultiModeFilter::BandPass);
        l.band_reject[k] = mask(mode == MultiModeFilter::BandReject);
        l.filter_off[k] = mask(mode >= MultiModeFilter::Off);
        l.sample_rate[k] = filter.sample_rate;
        l.resonance[k] = filter.resonance;
        l.cutoff[k] = filter.cutoff;
        // Refreshes the filter's stored 1/rate where the rate has changed since it was last
        // computed.
        l.reciprocal_rate[k] = filter.reciprocal_rate();

        l.drive[k] = node.drive;
        l.amount[k] = node.drive.amount;

        l.output_gain[k] = node.output_gain;
        l.mute_coef[k] = node.mute_coef;
        l.mute_target[k] = node.mute ? 0.0f : 1.0f;
        l.mute_gain[k] = node.mute_gain;
        // The sign bit alone where the polarity is inverted, zero otherwise.
        l.sign_flip[k] = node.invert ? 0x80000000u : 0u;
        l.last_output[k] = node.last_output;
    }
}

void FeedbackNetwork::store_lanes(const NetworkRun& run) {
    const NodeLanes& l = lanes_;
    // Only the nodes that ran; the others keep everything.
    const std::size_t n = std::min(num_nodes, max_nodes);
    for (std::size_t k = 0; k < n; ++k) {
        Node& node = nodes[k];
        node.delay.restore_position(static_cast<std::size_t>(l.write_pos[k]),
                                    static_cast<std::size_t>(l.origin[k]), l.wrapped[k] != 0);
        quiet_[k] = l.quiet[k];
        dirty_[k] = l.dirty[k];
        node.filter.ic1eq = l.ic1[k];
        node.filter.ic2eq = l.ic2[k];
        // Delay times and cutoffs go back only when the run carried them; otherwise the node's own
        // values stand.
        if (run.delays != nullptr) node.delay.delay_samples = l.delay[k];
        if (run.cutoffs != nullptr)
            node.filter.take_coefficients(l.cutoff[k], {l.k[k], l.a1[k], l.a2[k], l.a3[k]});
        node.mute_gain = l.mute_gain[k];
        node.last_output = l.last_output[k];
    }
}

// Ends any freeze without a ramp: the remaining count goes to 0, whereas set_freeze_mode(Off)
// restarts it.
void FeedbackNetwork::reset() {
    for (auto& node : nodes)
        node.reset();
    quiet_.fill(NodeLanes::long_quiet);
    dirty_.fill(0);
    freeze_mode = Off;
    frozen = false;
    freeze_target = freeze_start;
    freeze_ramp_remaining = 0.0f;
}

} // namespace quorvin::dsp
