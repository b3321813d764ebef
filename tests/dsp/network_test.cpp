/*
 * Checks how FeedbackNetwork builds its mesh, clamps its node count, pans, splits the exciter and
 * routes inputs, then checks that every way of running it matches a literal per-sample recipe bit
 * for bit. Most tests build two identical networks from one lambda. They drive one through
 * process_with_exciter, process_block or pass_silence on a chosen kernel, replay the same inputs
 * and per-sample settings on the other through literal_sample or reference_sample, and compare
 * with exact equality. A linear congruential generator supplies reproducible noise. Later tests
 * cover the silence floor: where the lines are cleared and outputs become exact zeros, how silent
 * stretches are skipped, and that sound resumes identically.
 */
#include "dsp/network.h"

#include "network_recipe.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace quorvin::dsp {
namespace {

using testing::last_written;
using testing::literal_sample;

// Small lines keep these tests fast; the routing does not depend on the length.
constexpr std::size_t line_length = 4096;

// Every version of the network's kernel; one the processor lacks runs as the
// widest it has.
constexpr KernelIsa every_isa[] = {KernelIsa::Baseline, KernelIsa::Avx2, KernelIsa::Avx512};

// Every node reduced to a one-sample delay so that what a node is fed shows
// up unchanged in its delay line and, one call later, at its output.
FeedbackNetwork plain_network(std::size_t node_count) {
    FeedbackNetwork network(line_length);
    network.set_sample_rate(48000.0f);
    network.set_num_nodes(node_count);
    // Spread 0 centres every node, so both pan gains of each node are 1/sqrt(2) and the left and
    // right outputs come out equal.
    network.set_stereo_spread(0.0f);
    for (auto& node : network.nodes)
        node.filter.mode = MultiModeFilter::Off;
    // Reset comes after the settings, so the returned network starts from zeroed lines.
    network.reset();
    return network;
}

TEST(FeedbackNetwork, CutoffSetBackAfterARunMovedItTakesItsCoefficientsAgain) {
    // A sounding run that moves every cutoff up, then each set back to where it was: the
    // filters have the coefficients of the cutoff set back, on every processor path.
    for (const KernelIsa isa : every_isa) {
        FeedbackNetwork network(line_length);
        network.kernel = network_kernel(isa);
        network.set_sample_rate(48000.0f);
        for (auto& node : network.nodes) {
            node.filter.set_resonance(0.5f);
            node.filter.set_cutoff(1000.0f);
        }
        constexpr std::size_t frames = 4;
        const float in[frames] = {0.5f, 0.25f, 0.0f, 0.0f};
        float out_l[frames];
        float out_r[frames];
        // Holds max_nodes cutoffs per frame for all four frames. All of them are 4000, so every
        // node's cutoff moves from 1000 to 4000 during the run.
        std::array<float, frames * FeedbackNetwork::max_nodes> cutoffs;
        cutoffs.fill(4000.0f);
        network.process_block({.in_left = in,
                               .in_right = in,
                               .exciter = in,
                               .out_left = out_l,
                               .out_right = out_r,
                               .frames = frames,
                               .exciter_spread = 1.0f,
                               .cutoffs = cutoffs.data()});
        // Guards the premise: unless the run really moved the cutoff, setting it back to 1000
        // would prove nothing.
        ASSERT_EQ(network.nodes[0].filter.cutoff, 4000.0f);
        // A fresh filter given the same rate, resonance and cutoff directly supplies the expected
        // coefficients.
        MultiModeFilter own;
        own.set_sample_rate(48000.0f);
        own.set_resonance(0.5f);
        own.set_cutoff(1000.0f);
        for (std::size_t k = 0; k < network.num_nodes; ++k) {
            MultiModeFilter& filter = network.nodes[k].filter;
            filter.set_cutoff(1000.0f);
            // The coefficients are compared exactly, so the test fails if set_cutoff(1000) leaves
            // any of them at the value computed for 4000.
            for (auto field : {&MultiModeFilter::k, &MultiModeFilter::a1, &MultiModeFilter::a2,
                               &MultiModeFilter::a3})
                EXPECT_EQ(filter.*field, own.*field) << "node " << k;
        }
    }
}

TEST(FeedbackNetwork, StartsWithFourNodesInASixthMesh) {
    FeedbackNetwork network(line_length);
    // The array always has eight slots, and only the first num_nodes of them run.
    EXPECT_EQ(network.nodes.size(), 8u);
    EXPECT_EQ(network.num_nodes, 4u);
    // 0.5 is 1 / sqrt(4), the 1/sqrt(m) normalization for the four starting nodes.
    EXPECT_EQ(network.normalization, 0.5f);
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 8; ++j) {
            // 1/6 is the half-gain mesh for four nodes, 0.5 / (4 − 1), so each active row sums to
            // 0.5. The diagonal and every entry touching an inactive node are 0.
            const float expected = (i != j && i < 4 && j < 4) ? 1.0f / 6.0f : 0.0f;
            EXPECT_EQ(network.matrix.gains[i][j], expected) << i << "," << j;
        }
    }
}

TEST(FeedbackNetwork, SetNumNodesClampsAndBuildsAHalfGainMesh) {
    struct Case {
        std::size_t requested;
        std::size_t active;
    };
    for (const Case c :
         {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{5, 5}, Case{8, 8}, Case{12, 8}}) {
        FeedbackNetwork network(line_length);
        network.set_num_nodes(c.requested);
        const std::size_t m = c.active;
        EXPECT_EQ(network.num_nodes, m) << c.requested;
        // For example, 5 active nodes give 1 / sqrt(5), about 0.447.
        EXPECT_FLOAT_EQ(network.normalization, 1.0f / std::sqrt(static_cast<float>(m)));
        // The off-diagonal gain is 0.5 / (m − 1): 2 nodes give 0.5, 5 give 0.125 and 8 give about
        // 0.0714. Each active row therefore holds m − 1 such gains summing to 0.5.
        const float gain = 0.5f / static_cast<float>(m - 1);
        for (std::size_t i = 0; i < 8; ++i) {
            float row_sum = 0.0f;
            for (std::size_t j = 0; j < 8; ++j) {
                const float expected = (i != j && i < m && j < m) ? gain : 0.0f;
                EXPECT_EQ(network.matrix.gains[i][j], expected) << c.requested;
                row_sum += network.matrix.gains[i][j];
            }
            // Inactive rows are all zero, so only active rows are held to the 0.5 sum.
            if (i < m) {
                EXPECT_FLOAT_EQ(row_sum, 0.5f);
            }
        }
    }
}

TEST(FeedbackNetwork, RepeatingTheNodeCountLeavesTheMatrixAlone) {
    FeedbackNetwork network(line_length);
    network.set_num_nodes(4);
    // 4 is the starting count: the 1/6 mesh survives, and so does a hand edit.
    EXPECT_EQ(network.matrix.gains[0][1], 1.0f / 6.0f);
    // Changing the count rebuilds the mesh for six nodes, and the hand edit below comes after that
    // rebuild.
    network.set_num_nodes(6);
    network.matrix.gains[2][3] = 0.42f;
    // Setting the same count again must not rebuild, so the hand-set 0.42 survives.
    network.set_num_nodes(6);
    EXPECT_EQ(network.matrix.gains[2][3], 0.42f);
}

TEST(FeedbackNetwork, PanGainsAtSpreadZeroAndOne) {
    FeedbackNetwork network(line_length);
    network.set_num_nodes(3);
    // At spread 0 every node sits at the centre, where both gains are 1/sqrt(2).
    network.set_stereo_spread(0.0f);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(network.pan_left[k], 0.70710677f);
        EXPECT_FLOAT_EQ(network.pan_right[k], 0.70710677f);
    }
    // With three nodes at spread 1, the positions are −1, 0 and 1: hard left, centre and hard
    // right.
    network.set_stereo_spread(1.0f);
    EXPECT_EQ(network.pan_positions[0], -1.0f);
    EXPECT_EQ(network.pan_left[0], 1.0f);
    EXPECT_EQ(network.pan_right[0], 0.0f);
    EXPECT_EQ(network.pan_positions[1], 0.0f);
    EXPECT_FLOAT_EQ(network.pan_left[1], 0.70710677f);
    EXPECT_EQ(network.pan_positions[2], 1.0f);
    // The hard-right node's left gain is a tiny negative float rather than exact 0, so it is
    // checked within 1e-12.
    EXPECT_NEAR(network.pan_left[2], -4.371139e-8f, 1e-12f);
    EXPECT_EQ(network.pan_right[2], 1.0f);

    // Spreads outside [0, 1] are clamped: 7 becomes 1 and −1 becomes 0.
    network.set_stereo_spread(7.0f);
    EXPECT_EQ(network.stereo_spread, 1.0f);
    network.set_stereo_spread(-1.0f);
    EXPECT_EQ(network.stereo_spread, 0.0f);
    network.set_stereo_spread(1.0f);
    // NaN is taken as 0, coming after a spread of 1, and the pan gains are recomputed for it, so
    // nodes[0]'s left gain returns to the centre's 1/sqrt(2).
    network.set_stereo_spread(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(network.stereo_spread, 0.0f);
    EXPECT_FLOAT_EQ(network.pan_left[0], 0.70710677f);
}

TEST(FeedbackNetwork, TwoNodesMixToTheCentreOrToTheSides) {
    // Node 1 takes the left input, node 2 the right; each answers one call later.
    {
        FeedbackNetwork network = plain_network(2);
        // Feedback 0 keeps the mesh out, so the second call's output holds only what the first
        // call fed in.
        network.feedback = 0.0f;
        network.process_with_exciter(1.0f, 0.5f, 0.0f, 0.0f);
        const StereoSample out = network.process_with_exciter(0.0f, 0.0f, 0.0f, 0.0f);
        // At spread 0 each pan gain is 1/sqrt(2), and so is the normalization for two nodes. Each
        // input therefore reaches each side at half strength: 0.5 · (1 + 0.5) = 0.75.
        EXPECT_FLOAT_EQ(out.left, 0.5f * (1.0f + 0.5f));
        EXPECT_EQ(out.left, out.right);
    }
    {
        FeedbackNetwork network = plain_network(2);
        // Spread 1 places nodes[0] hard left and nodes[1] hard right.
        network.set_stereo_spread(1.0f);
        network.feedback = 0.0f;
        network.process_with_exciter(1.0f, 0.5f, 0.0f, 0.0f);
        const StereoSample out = network.process_with_exciter(0.0f, 0.0f, 0.0f, 0.0f);
        const float norm = 1.0f / std::sqrt(2.0f);
        // Left: node 1 only, plus node 2 at its tiny negative cos(π/2) gain.
        EXPECT_NEAR(out.left, norm * 1.0f, 1e-7f);
        // The right side holds only nodes[1]'s 0.5 at full gain times 1/sqrt(2), so nodes[0] adds
        // nothing there.
        EXPECT_FLOAT_EQ(out.right, norm * 0.5f);
    }
}

TEST(FeedbackNetwork, ExciterSharesAlwaysAddUpToTheExciterSample) {
    struct Case {
        std::size_t nodes;
        float spread;
        float first;
        float others;
    };
    // Each row gives the node count, the spread, nodes[0]'s share and every other node's share of
    // an exciter sample of 1. Spreads at or below 0 act like 0, and spreads at or above 1 act like
    // 1. For example, 8 nodes at 0.5 give (1/8 − 1)·0.5 + 1 = 0.5625 to nodes[0] and 0.5/8 =
    // 0.0625 to each of the other seven.
    const Case cases[] = {
        {4, 0.5f, 0.625f, 0.125f},   {4, 0.0f, 1.0f, 0.0f},   {8, 0.0f, 1.0f, 0.0f},
        {4, -2.0f, 1.0f, 0.0f},      {4, 1.0f, 0.25f, 0.25f}, {4, 3.0f, 0.25f, 0.25f},
        {8, 0.5f, 0.5625f, 0.0625f},
    };
    for (const Case& c : cases) {
        FeedbackNetwork network = plain_network(c.nodes);
        // Only the exciter is non-zero, so each node's newest delay write is its share alone.
        network.process_with_exciter(0.0f, 0.0f, 1.0f, c.spread);
        float total = 0.0f;
        for (std::size_t k = 0; k < c.nodes; ++k) {
            const float share = last_written(network.nodes[k].delay);
            EXPECT_FLOAT_EQ(share, k == 0 ? c.first : c.others)
                << c.nodes << " nodes, spread " << c.spread << ", node " << k;
            total += share;
        }
        // Whatever the spread, the shares add back up to the exciter sample of 1.
        EXPECT_FLOAT_EQ(total, 1.0f);
    }
}

TEST(FeedbackNetwork, FeedbackUsesPreviousOutputsScaledByDamping) {
    FeedbackNetwork network = plain_network(3);
    network.feedback = 0.8f;
    network.damping = 0.25f;
    const float previous[3] = {1.0f, 2.0f, 4.0f};
    // The previous outputs are set by hand, and the mesh reads these values rather than anything
    // stored in the lines.
    for (std::size_t k = 0; k < 3; ++k)
        network.nodes[k].last_output = previous[k];
    network.process_with_exciter(0.5f, -0.5f, 0.0f, 0.0f);

    // The effective feedback is 0.8 · (1 − 0.25) = 0.6.
    const float fbe = 0.8f * (1.0f - 0.25f);
    const float gain = 0.25f; // 0.5 / (3 - 1)
    // nodes[0] takes the outputs of nodes[1] and nodes[2] plus the left input: 0.25 · 0.6 · (2 +
    // 4) + 0.5 = 1.4. Its own output is left out.
    EXPECT_FLOAT_EQ(last_written(network.nodes[0].delay),
                    gain * 2.0f * fbe + gain * 4.0f * fbe + 0.5f);
    // nodes[1] takes the outputs of nodes[0] and nodes[2] plus the right input: 0.25 · 0.6 · 5 −
    // 0.5 = 0.25.
    EXPECT_FLOAT_EQ(last_written(network.nodes[1].delay),
                    gain * 1.0f * fbe + gain * 4.0f * fbe - 0.5f);
    // By default nodes[2] takes neither input, so it gets feedback only: 0.25 · 0.6 · 3 = 0.45.
    EXPECT_FLOAT_EQ(last_written(network.nodes[2].delay), gain * 1.0f * fbe + gain * 2.0f * fbe);
}

// The literal per-sample recipe, one node after the other through
// Node::process: the network may schedule its work differently, but every
// sample must come out bit for bit the same.
StereoSample reference_sample(FeedbackNetwork& network, float in_l, float in_r, float e,
                              float spread) {
    // Unlike literal_sample, this never touches the freeze ramp or gates the inputs, and it always
    // uses the middle exciter formula. In exact arithmetic that formula gives nodes[0] everything
    // at spread 0 and e/n to each node at spread 1.
    const std::size_t n = network.num_nodes;
    const float fbe = network.feedback * (1.0f - network.damping);
    float acc[8] = {};
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
            if (k != i) acc[k] += (network.matrix.gains[i][k] * network.nodes[i].last_output) * fbe;
        }
    }
    // Input routing follows the network's own input_left and input_right flags and is added after
    // the mesh sums.
    for (std::size_t k = 0; k < n; ++k) {
        if (network.input_left[k]) acc[k] += in_l;
        if (network.input_right[k]) acc[k] += in_r;
    }
    const float nf = static_cast<float>(n);
    float left = 0.0f;
    float right = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        // Processing and panning each node in one pass is still the same arithmetic as
        // literal_sample, because every mesh sum was already finished above from the outputs
        // before this sample.
        const float share = k == 0 ? e * ((1.0f / nf - 1.0f) * spread + 1.0f) : e * spread / nf;
        const float y = network.nodes[k].process(acc[k] + share);
        left += network.pan_left[k] * y;
        right += network.pan_right[k] * y;
    }
    return {network.normalization * left, network.normalization * right};
}

TEST(FeedbackNetwork, SamplesEqualTheNodeByNodeRecipeExactly) {
    struct Case {
        std::size_t nodes;
        float spread;
    };
    // Three nodes at spread 0.4, and eight nodes at spreads 1 and 0.25. The exciter spread passed
    // with each sample is 0.5 in every case.
    for (const Case c : {Case{3, 0.4f}, Case{8, 1.0f}, Case{8, 0.25f}}) {
        // Called twice to make two networks with identical settings: one driven through the
        // network and one through reference_sample.
        auto build = [&] {
            FeedbackNetwork network(line_length);
            network.set_sample_rate(44100.0f);
            network.set_num_nodes(c.nodes);
            network.set_stereo_spread(c.spread);
            // Feedback 1.1 is above 1, but damping 0.15 brings the effective mesh gain down to 1.1
            // · 0.85 = 0.935.
            network.feedback = 1.1f;
            network.damping = 0.15f;
            for (std::size_t k = 0; k < 8; ++k) {
                Node& node = network.nodes[k];
                // Delays below 2 read the sample written in the same call.
                node.delay.set_delay_samples(k == 1 ? 1.0f : k == 2 ? 1.5f : 17.3f * (k + 1));
                node.filter.mode = static_cast<uint8_t>(k % 5); // Off included
                node.filter.set_cutoff(300.0f + 900.0f * static_cast<float>(k));
                node.filter.set_resonance(0.15f * static_cast<float>(k));
                // drive_type cycles through four values, and node 3 has a drive amount of 0.
                node.drive.drive_type = static_cast<uint8_t>(k % 4);
                node.drive.amount = k == 3 ? 0.0f : 0.12f * static_cast<float>(k + 1);
                node.set_output_gain(0.6f + 0.1f * static_cast<float>(k));
                // Nodes 1, 4 and 7 invert. Node 5 starts muted and is released halfway, so its
                // mute slew runs in both networks.
                node.invert = k % 3 == 1;
                node.mute = k == 5;
            }
            network.reset();
            return network;
        };
        FeedbackNetwork network = build();
        FeedbackNetwork reference = build();
        // A linear congruential generator whose top 24 bits, scaled by 2^-24 and shifted, give
        // left-input noise in [−0.5, 0.5). Both networks receive the same values.
        uint32_t noise = 1;
        for (int s = 0; s < 3000; ++s) {
            noise = noise * 1103515245u + 12345u;
            const float in_l = static_cast<float>(noise >> 8) * 0x1p-24f - 0.5f;
            const float in_r = 0.3f * std::sin(0.05f * static_cast<float>(s));
            // An exciter impulse every 700 samples restarts the sound.
            const float e = s % 700 == 0 ? 1.0f : 0.0f;
            // Unmuting both networks at the same sample keeps them in step.
            if (s == 1500) network.nodes[5].mute = reference.nodes[5].mute = false;
            const StereoSample got = network.process_with_exciter(in_l, in_r, e, 0.5f);
            const StereoSample want = reference_sample(reference, in_l, in_r, e, 0.5f);
            // Exact float equality, so any change in the order of operations inside the network
            // fails here.
            ASSERT_EQ(got.left, want.left) << c.nodes << " nodes, sample " << s;
            ASSERT_EQ(got.right, want.right) << c.nodes << " nodes, sample " << s;
        }
        // After 3000 samples the last outputs of all eight nodes must still agree.
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(network.nodes[k].last_output, reference.nodes[k].last_output) << k;
    }
}

TEST(FeedbackNetwork, SamplesFollowTheRecipeThroughFreezeSpreadAndRouting) {
    auto build = [] {
        FeedbackNetwork network(line_length);
        network.set_sample_rate(48000.0f);
        network.set_num_nodes(8);
        network.set_stereo_spread(0.6f);
        network.feedback = 0.9f;
        network.damping = 0.2f;
        // Hand-chosen routing: nodes 0 and 6 take only the left input, nodes 1 and 5 only the
        // right, node 2 takes both and the rest take neither.
        network.input_left = {true, false, true, false, false, false, true, false};
        network.input_right = {false, true, true, false, false, true, false, false};
        for (std::size_t k = 0; k < 8; ++k) {
            Node& node = network.nodes[k];
            node.delay.set_delay_samples(k == 0 ? 1.25f : 11.7f * static_cast<float>(k + 1));
            node.filter.mode = static_cast<uint8_t>((k + 2) % 5);
            node.filter.set_resonance(0.1f * static_cast<float>(k));
            node.drive.drive_type = static_cast<uint8_t>(k % 4);
            node.drive.amount = 0.1f * static_cast<float>(k);
            node.invert = k == 4;
        }
        network.reset();
        return network;
    };
    FeedbackNetwork network = build();
    FeedbackNetwork reference = build();
    // Block starts and what the owner changes there: freeze engaged, switched,
    // repeated, left and re-engaged mid-ramp; node count and spread moved.
    struct Change {
        int at;
        uint8_t freeze;
        std::size_t nodes;
        float spread;
    };
    // Each row sets a freeze mode, node count and spread at its sample. The value 7 is not one of
    // the named modes.
    const Change changes[] = {
        {0, FeedbackNetwork::Off, 8, 0.6f},          {300, FeedbackNetwork::Full, 8, 0.6f},
        {900, FeedbackNetwork::Partial, 5, 1.0f},    {1500, FeedbackNetwork::Partial, 5, 0.0f},
        {2100, FeedbackNetwork::WithInput, 8, 0.3f}, {7500, FeedbackNetwork::Off, 8, 0.3f},
        {7600, FeedbackNetwork::Full, 2, 0.3f},      {9000, 7, 3, 0.9f},
        {9800, FeedbackNetwork::Partial, 8, 0.45f},
    };
    // Spreads below 0, at 0, inside (0, 1), at 1 and above 1, so every branch of the exciter split
    // runs. Each spread lasts 450 samples, then the list cycles.
    const float exciter_spreads[] = {-0.5f, 0.0f, 0.3f, 0.999f, 1.0f, 1.7f};
    uint32_t noise = 7;
    std::size_t next = 0;
    for (int s = 0; s < 11000; ++s) {
        if (next < std::size(changes) && changes[next].at == s) {
            const Change& c = changes[next++];
            // Both networks get the same changes, in the same order, at the same sample.
            for (FeedbackNetwork* net : {&network, &reference}) {
                // Feedback steps down with each change: 0.9 − 0.05 = 0.85 after the first and 0.45
                // after the ninth.
                net->feedback = 0.9f - 0.05f * static_cast<float>(next);
                net->set_num_nodes(c.nodes);
                net->set_stereo_spread(c.spread);
                net->set_freeze_mode(c.freeze);
            }
        }
        // Every node's cutoff moves each sample, as the LFO's cutoff target does.
        float cutoffs[8];
        for (std::size_t k = 0; k < 8; ++k) {
            cutoffs[k] = 500.0f * static_cast<float>(k + 1) *
                         (1.5f + std::sin(0.002f * static_cast<float>(s) + static_cast<float>(k)));
            // The reference takes the cutoffs node by node through set_cutoff, while the network
            // takes them as one array through set_filter_cutoffs. The comparison holds the two
            // ways equal.
            reference.nodes[k].filter.set_cutoff(cutoffs[k]);
        }
        network.set_filter_cutoffs(cutoffs, 8);

        noise = noise * 1103515245u + 12345u;
        const float in_l = static_cast<float>(noise >> 8) * 0x1p-24f - 0.5f;
        const float in_r = 0.25f * std::sin(0.03f * static_cast<float>(s));
        // An impulse of 1, followed by −0.5 on the next sample, every 450 samples.
        const float e = s % 450 == 0 ? 1.0f : (s % 450 == 1 ? -0.5f : 0.0f);
        const float spread = exciter_spreads[(s / 450) % std::size(exciter_spreads)];
        const StereoSample got = network.process_with_exciter(in_l, in_r, e, spread);
        const StereoSample want = literal_sample(reference, in_l, in_r, e, spread);
        ASSERT_EQ(got.left, want.left) << "sample " << s;
        ASSERT_EQ(got.right, want.right) << "sample " << s;
        // The freeze ramp must count down identically, sample by sample.
        ASSERT_EQ(network.freeze_ramp_remaining, reference.freeze_ramp_remaining) << s;
    }
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(network.nodes[k].last_output, reference.nodes[k].last_output) << k;
    // The last change is Partial, so the run ends frozen.
    EXPECT_TRUE(network.frozen);
}

// Blocks of any length (some cut short by a loud output), with cutoffs, delays and feedback moved
// every sample or not, on the processor's fast path and on the path every x86-64 runs: the same
// samples as the literal recipe, bit for bit. Short delays make the network go sample by sample,
// long ones let it take many samples stage by stage, and moving delays cross between the two. Loud
// stretches drive the soft curve past its saturation, quiet ones keep it below its linear
// threshold, and a reset midway makes the lines read their forgotten samples
// as 0; the lines wrap several times.
TEST(FeedbackNetwork, BlocksEqualTheRecipeOnEveryProcessorPath) {
    // `all_on`: every filter on and no waveshaper bypassed, which the
    // network runs without their selections. `zero_rate`: one filter at a
    // rate of 0, whose tangent's argument is not a number, so that the
    // moving cutoffs take the checked way.
    struct Case {
        // With short_delays, delays go down to 1 sample; without it, every delay is at least 131.5
        // samples.
        bool short_delays, all_on, zero_rate;
    };
    for (const auto& [short_delays, all_on, zero_rate] :
         {Case{true, false, false}, Case{false, false, false}, Case{true, true, false},
          Case{false, true, false}, Case{false, false, true}}) {
        for (const KernelIsa isa : every_isa) {
            // Short delays are 1, then 2.75, then 9.3·k², which runs from 37.2 for k = 2 to 455.7
            // for k = 7. Long delays are 131.5 + 211.7·k, up to 1613.4. All fit inside the
            // 4096-sample lines.
            auto base_delay = [short_delays](std::size_t k) {
                if (short_delays)
                    return k == 0 ? 1.0f : k == 1 ? 2.75f : 9.3f * static_cast<float>(k * k);
                return 131.5f + 211.7f * static_cast<float>(k);
            };
            auto build = [&] {
                FeedbackNetwork network(line_length);
                network.set_sample_rate(48000.0f);
                network.set_num_nodes(8);
                network.set_stereo_spread(0.8f);
                network.feedback = 1.2f;
                network.damping = 0.05f;
                for (std::size_t k = 0; k < 8; ++k) {
                    Node& node = network.nodes[k];
                    node.delay.set_delay_samples(base_delay(k));
                    // Off and an unknown mode unless all on.
                    node.filter.mode = static_cast<uint8_t>(all_on ? k % 4 : k % 6);
                    node.filter.set_cutoff(200.0f + 1500.0f * static_cast<float>(k));
                    node.filter.set_resonance(0.12f * static_cast<float>(k));
                    node.drive.drive_type =
                        k < 4 ? uint8_t{Drive::Soft} : static_cast<uint8_t>(k % 5);
                    node.drive.amount = all_on   ? 0.1f + 0.13f * static_cast<float>(k)
                                        : k == 2 ? 0.0005f
                                                 : 0.13f * static_cast<float>(k);
                    node.set_output_gain(0.7f + 0.1f * static_cast<float>(k));
                    node.invert = k % 2 == 1;
                    node.mute = k == 6;
                }
                // Only nodes[3] gets a rate of 0, and the reset after it applies to both networks
                // alike.
                if (zero_rate) network.nodes[3].filter.set_sample_rate(0.0f);
                network.reset();
                return network;
            };
            FeedbackNetwork network = build();
            // Only the tested network takes the chosen kernel; the reference runs each node
            // through Node::process inside literal_sample.
            network.kernel = network_kernel(isa);
            FeedbackNetwork reference = build();
            uint32_t noise = 3;
            auto next = [&noise] {
                noise = noise * 1103515245u + 12345u;
                return noise >> 8;
            };
            constexpr int total = 16000;
            bool was_reset = false;
            for (int s = 0; s < total;) {
                // Block lengths run from 1 to 300, cut to whatever remains of the 16000 samples.
                const int frames = std::min<int>(1 + static_cast<int>(next() % 300), total - s);
                // Each stretch of 2000 samples moves something else every sample.
                const int phase = (s / 2000) % 4;
                // Both networks are reset once, at the first block that starts at or after sample
                // 8000.
                if (s >= 8000 && !was_reset) {
                    network.reset();
                    reference.reset();
                    was_reset = true;
                }
                // Blocks starting from sample 11000 up to 11499 run five nodes, and all others run
                // eight. The count is set before every block on both networks.
                const std::size_t nodes = s >= 11000 && s < 11500 ? 5 : 8;
                network.set_num_nodes(nodes);
                reference.set_num_nodes(nodes);
                std::vector<float> in_l(frames), in_r(frames), e(frames), feedbacks(frames);
                // Per-frame settings hold eight entries per frame at index 8·i + k, whatever the
                // active count.
                std::vector<float> cutoffs(8 * frames), delays(8 * frames);
                std::vector<float> out_l(frames), out_r(frames);
                for (int i = 0; i < frames; ++i) {
                    const int t = s + i;
                    // Loudness changes every 700 samples, cycling through 40, 1e-4 and 0.5.
                    const float loudness = (t / 700) % 3 == 0   ? 40.0f
                                           : (t / 700) % 3 == 1 ? 1e-4f
                                                                : 0.5f;
                    in_l[i] = loudness * (static_cast<float>(next()) * 0x1p-24f - 0.5f);
                    in_r[i] = loudness * std::sin(0.021f * static_cast<float>(t));
                    e[i] = t % 333 == 0 ? 1.0f : 0.0f;
                    feedbacks[i] = 0.8f + 0.5f * std::sin(0.001f * static_cast<float>(t));
                    for (std::size_t k = 0; k < 8; ++k) {
                        const float wobble = std::sin(0.003f * static_cast<float>(t) + k);
                        cutoffs[8 * i + k] = 300.0f * static_cast<float>(k + 1) * (1.2f + wobble);
                        // Into the clamps as well: below 1, past the line and NaN.
                        delays[8 * i + k] = t % 97 == 0   ? -3.0f
                                            : t % 89 == 0 ? 1e9f
                                            : t % 83 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                          : base_delay(k) * (1.0f + 0.5f * wobble);
                    }
                }
                // Some stretches stop after any sample louder than 0.2.
                const int done = static_cast<int>(network.process_block(
                    {.in_left = in_l.data(),
                     .in_right = in_r.data(),
                     .exciter = e.data(),
                     .out_left = out_l.data(),
                     .out_right = out_r.data(),
                     .frames = static_cast<std::size_t>(frames),
                     .exciter_spread = 0.35f,
                     .cutoffs = phase == 1 || phase == 3 ? cutoffs.data() : nullptr,
                     .delays = phase == 2 ? delays.data() : nullptr,
                     .feedbacks = phase == 3 ? feedbacks.data() : nullptr,
                     .stop_above = (s / 500) % 3 == 1 ? 0.2f : HUGE_VALF}));
                // At least one frame is always done, so the outer loop always advances.
                ASSERT_GE(done, 1);
                ASSERT_LE(done, frames);
                // An early stop must come from the last done sample being loud. Because the check
                // is a negated ≤, a NaN there also counts as loud.
                if (done < frames) {
                    ASSERT_FALSE(std::fabs(out_l[done - 1]) <= 0.2f &&
                                 std::fabs(out_r[done - 1]) <= 0.2f);
                }
                // The reference replays only the frames actually done. It applies each frame's
                // settings, to the active nodes only, before computing that frame.
                for (int i = 0; i < done; ++i) {
                    for (std::size_t k = 0; k < nodes; ++k) {
                        if (phase == 1 || phase == 3)
                            reference.nodes[k].filter.set_cutoff(cutoffs[8 * i + k]);
                        if (phase == 2)
                            reference.nodes[k].delay.set_delay_samples(delays[8 * i + k]);
                    }
                    if (phase == 3) reference.feedback = feedbacks[i];
                    const StereoSample want =
                        literal_sample(reference, in_l[i], in_r[i], e[i], 0.35f);
                    ASSERT_EQ(out_l[i], want.left)
                        << "sample " << s + i << ", phase " << phase
                        << (short_delays ? ", short" : ", long") << " delays, path "
                        << static_cast<int>(isa) << (all_on ? ", all on" : "")
                        << (zero_rate ? ", a rate of 0" : "");
                    ASSERT_EQ(out_r[i], want.right)
                        << "sample " << s + i << ", phase " << phase
                        << (short_delays ? ", short" : ", long") << " delays, path "
                        << static_cast<int>(isa) << (all_on ? ", all on" : "")
                        << (zero_rate ? ", a rate of 0" : "");
                }
                // The next block starts right after the stop. The frames after it were never run
                // and are generated afresh with new noise.
                s += done;
            }
            // After the run the whole node state must agree: last output, filter integrator,
            // coefficient, cutoff, mute slew, write position and clamped delay.
            for (std::size_t k = 0; k < 8; ++k) {
                const Node& got = network.nodes[k];
                const Node& want = reference.nodes[k];
                EXPECT_EQ(got.last_output, want.last_output) << k;
                EXPECT_EQ(got.filter.ic1eq, want.filter.ic1eq) << k;
                EXPECT_EQ(got.filter.a1, want.filter.a1) << k;
                EXPECT_EQ(got.filter.cutoff, want.filter.cutoff) << k;
                EXPECT_EQ(got.mute_gain, want.mute_gain) << k;
                EXPECT_EQ(got.delay.write_pos, want.delay.write_pos) << k;
                EXPECT_EQ(got.delay.delay_samples, want.delay.delay_samples) << k;
            }
            EXPECT_EQ(network.feedback, reference.feedback);
        }
    }
}

// The kernel finishes eight samples at once; a stop or a silence clear can
// fall on any of them. A network run in blocks stops and clears exactly where
// one run sample by sample does, on every processor path, with the mute slews
// settled or moving, through freezes, and with each range of exciter spread.
// Long blocks run in several pieces each; a line that comes round to where
// it was last cleared within one piece is read whole in the next, not as if
// its older samples were still from before the clearing.
TEST(FeedbackNetwork, LongBlocksReadLinesRightOnceTheyComeRound) {
    // With blocks of 1152 samples (nine pieces of 128) the lines come round
    // at the last sample of a piece.
    for (const int frames : {1000, 1152}) {
        for (const KernelIsa isa : every_isa) {
            auto build = [&] {
                FeedbackNetwork network(line_length);
                network.set_sample_rate(48000.0f);
                network.set_num_nodes(8);
                network.set_stereo_spread(0.5f);
                network.feedback = 0.9f;
                for (std::size_t k = 0; k < 8; ++k) {
                    Node& node = network.nodes[k];
                    // Delays run from 150 to 2329.1 samples, all under the 4096-sample line.
                    node.delay.set_delay_samples(150.0f + 311.3f * static_cast<float>(k));
                    node.filter.set_cutoff(3000.0f);
                    node.drive.drive_type = Drive::Soft;
                    node.drive.amount = 0.5f;
                }
                network.reset();
                return network;
            };
            FeedbackNetwork network = build();
            network.kernel = network_kernel(isa);
            FeedbackNetwork reference = build();
            // The exciter stays 0 throughout, so the sound comes from the two inputs.
            std::vector<float> in_l(frames), in_r(frames), e(frames, 0.0f);
            std::vector<float> out_l(frames), out_r(frames);
            uint32_t noise = 5;
            // At least three line lengths are run, so each line wraps several times: 13 blocks of
            // 1000 frames or 11 blocks of 1152.
            for (int s = 0; s < 3 * static_cast<int>(line_length); s += frames) {
                for (int i = 0; i < frames; ++i) {
                    noise = noise * 1103515245u + 12345u;
                    in_l[i] = static_cast<float>(noise >> 8) * 0x1p-24f - 0.5f;
                    in_r[i] = 0.25f * std::sin(0.01f * static_cast<float>(s + i));
                }
                network.process_block({.in_left = in_l.data(),
                                       .in_right = in_r.data(),
                                       .exciter = e.data(),
                                       .out_left = out_l.data(),
                                       .out_right = out_r.data(),
                                       .frames = static_cast<std::size_t>(frames),
                                       .exciter_spread = 0.0f});
                // After each block the reference replays it sample by sample through the recipe,
                // with the same zero exciter and spread.
                for (int i = 0; i < frames; ++i) {
                    const StereoSample want =
                        literal_sample(reference, in_l[i], in_r[i], 0.0f, 0.0f);
                    ASSERT_EQ(out_l[i], want.left) << "sample " << s + i << " of blocks of "
                                                   << frames << ", path " << static_cast<int>(isa);
                    ASSERT_EQ(out_r[i], want.right) << "sample " << s + i << " of blocks of "
                                                    << frames << ", path " << static_cast<int>(isa);
                }
            }
        }
    }
}

TEST(FeedbackNetwork, BlocksStopAndClearWhereSingleSamplesDo) {
    struct Case {
        std::size_t nodes;
        float stop_above;
        bool slews_and_freezes;
        float spread;
    };
    // Three cases: eight nodes that never stop; a low threshold with mute and freeze changes at
    // spread 1; and five nodes with a threshold at spread 0.
    for (const Case c : {Case{8, HUGE_VALF, false, 0.6f}, Case{8, 0.004f, true, 1.0f},
                         Case{5, 0.01f, false, 0.0f}}) {
        for (const KernelIsa isa : every_isa) {
            auto build = [&] {
                FeedbackNetwork network(line_length);
                network.set_sample_rate(48000.0f);
                network.set_num_nodes(c.nodes);
                network.set_stereo_spread(0.7f);
                network.feedback = 0.2f;
                network.damping = 0.1f;
                for (std::size_t k = 0; k < 8; ++k) {
                    Node& node = network.nodes[k];
                    // Longer than a block, so that each block runs in one piece.
                    node.delay.set_delay_samples(131.0f + 17.5f * static_cast<float>(k));
                    node.filter.mode = static_cast<uint8_t>(k % 5);
                    node.filter.set_cutoff(500.0f + 900.0f * static_cast<float>(k));
                    node.drive.drive_type = static_cast<uint8_t>(k % 3);
                    node.drive.amount = 0.3f;
                    node.invert = k % 2 == 1;
                    network.input_left[k] = k % 3 != 1;
                    network.input_right[k] = k % 2 == 0;
                }
                network.reset();
                // Both networks use the chosen kernel, so each path is compared against its own
                // single-sample run.
                network.kernel = network_kernel(isa);
                return network;
            };
            FeedbackNetwork blocks = build();
            FeedbackNetwork single = build();
            uint32_t noise = 7;
            auto next = [&noise] {
                noise = noise * 1103515245u + 12345u;
                return noise >> 8;
            };
            // Where in its block each clear fell, eight by eight.
            bool cleared_at[8] = {};
            int stops = 0;
            constexpr int total = 60000;
            constexpr int sound_every = 5000;
            for (int s = 0; s < total;) {
                // Blocks of 1 to 128 samples.
                const int frames = std::min<int>(1 + static_cast<int>(next() % 128), total - s);
                // On about one block in eight, nodes[1]'s mute flips and freeze mode 0, 1 or 2 is
                // chosen, identically for both networks.
                if (c.slews_and_freezes && next() % 8 == 0) {
                    const bool mute = !blocks.nodes[1].mute;
                    const auto freeze = static_cast<uint8_t>(next() % 3);
                    for (FeedbackNetwork* network : {&blocks, &single}) {
                        network->nodes[1].mute = mute;
                        network->set_freeze_mode(freeze);
                    }
                }
                std::vector<float> in_l(frames), in_r(frames), e(frames);
                std::vector<float> out_l(frames), out_r(frames);
                for (int i = 0; i < frames; ++i) {
                    const int t = s + i;
                    // Each 5000-sample cycle starts with an impulse and 300 samples at level 0.05,
                    // followed by silence.
                    const int phase = t % sound_every;
                    const float level = phase < 300 ? 0.05f : 0.0f;
                    in_l[i] = level * std::sin(0.05f * static_cast<float>(t));
                    // A stretch below the floor that is not 0: cleared again
                    // and again, each time as soon as the writes have been
                    // quiet for longer than the reads reach back.
                    if (phase >= 2500 && phase < 3500) in_l[i] = 1e-33f;
                    in_r[i] = level * (static_cast<float>(next()) * 0x1p-24f - 0.5f);
                    e[i] = t % sound_every == 0 ? 1.0f : 0.0f;
                }
                const int done = static_cast<int>(
                    blocks.process_block({.in_left = in_l.data(),
                                          .in_right = in_r.data(),
                                          .exciter = e.data(),
                                          .out_left = out_l.data(),
                                          .out_right = out_r.data(),
                                          .frames = static_cast<std::size_t>(frames),
                                          .exciter_spread = c.spread,
                                          .stop_above = c.stop_above}));
                ASSERT_GE(done, 1);
                if (done < frames) ++stops;
                for (int i = 0; i < done; ++i) {
                    // A change in the line's origin during this call marks a clear.
                    const std::size_t origin = single.nodes[0].delay.origin();
                    const StereoSample want =
                        single.process_with_exciter(in_l[i], in_r[i], e[i], c.spread);
                    // Records where in the block, modulo 8, the clear fell.
                    if (single.nodes[0].delay.origin() != origin) cleared_at[i % 8] = true;
                    // Written as a negated ≤, so a NaN output also counts as a stop.
                    const bool stopped_here = !(std::fabs(want.left) <= c.stop_above &&
                                                std::fabs(want.right) <= c.stop_above);
                    // The stop flag is checked on every sample except the last of a block that ran
                    // to its end, where a stop and a full block cannot be told apart.
                    if (i < done - 1 || done < frames) {
                        ASSERT_EQ(stopped_here, i == done - 1) << s + i;
                    }
                    // memcmp compares bit patterns, so +0 against −0 fails here.
                    ASSERT_EQ(std::memcmp(&out_l[i], &want.left, sizeof(float)), 0) << s + i;
                    ASSERT_EQ(std::memcmp(&out_r[i], &want.right, sizeof(float)), 0) << s + i;
                }
                s += done;
                // After every block the node states and the freeze ramp must match.
                for (std::size_t k = 0; k < 8; ++k) {
                    const Node& got = blocks.nodes[k];
                    const Node& want = single.nodes[k];
                    ASSERT_EQ(got.last_output, want.last_output) << s << " " << k;
                    ASSERT_EQ(got.filter.ic1eq, want.filter.ic1eq) << s << " " << k;
                    ASSERT_EQ(got.filter.ic2eq, want.filter.ic2eq) << s << " " << k;
                    ASSERT_EQ(got.mute_gain, want.mute_gain) << s << " " << k;
                    ASSERT_EQ(got.delay.write_pos, want.delay.write_pos) << s << " " << k;
                }
                ASSERT_EQ(blocks.freeze_ramp_remaining, single.freeze_ramp_remaining);
            }
            const int positions = static_cast<int>(std::count(cleared_at, cleared_at + 8, true));
            // Clears must have landed on at least four of the eight positions within a block.
            EXPECT_GE(positions, 4) << "clears fell on too few places in the eight";
            if (c.stop_above < HUGE_VALF) {
                // Any finite threshold must have cut at least 20 blocks short.
                EXPECT_GE(stops, 20);
            }
        }
    }
}

// The silence is cleared at the first sample where every node's writes have
// been below the floor for longer than its read reaches back (the delay and
// four taps) and its output is below the floor too: here, with the input
// falling below the floor at sample `loud`, at sample loud + 24. Up to then
// the samples are the recipe's, after it exact zeros where the recipe keeps
// a residue. The same for runs of any length, on every processor path.
TEST(FeedbackNetwork, SilenceIsClearedOnceTheWritesAreQuietLongerThanTheReadsReach) {
    // Every delay is 20 samples; 80 samples cover the clear and the zeros after it.
    constexpr float delay = 20.0f;
    constexpr int total = 80;
    for (const KernelIsa isa : every_isa) {
        // The loud part ends anywhere from sample 10 to 26, so the clear moves through samples 34
        // to 50 and meets each block size at different alignments.
        for (int loud = 10; loud < 27; ++loud) {
            for (const int block : {1, 3, 8, 13, 17}) {
                auto build = [&] {
                    FeedbackNetwork network = plain_network(2);
                    network.feedback = 0.0f;
                    for (auto& node : network.nodes)
                        node.delay.set_delay_samples(delay);
                    network.kernel = network_kernel(isa);
                    return network;
                };
                FeedbackNetwork network = build();
                FeedbackNetwork reference = build();
                std::vector<float> in_l(total), zeros(total, 0.0f), out_l(total), out_r(total);
                for (int t = 0; t < total; ++t)
                    in_l[t] = t < loud ? 0.5f : 1e-33f;
                for (int s = 0; s < total; s += block) {
                    network.process_block(
                        {.in_left = in_l.data() + s,
                         .in_right = zeros.data() + s,
                         .exciter = zeros.data() + s,
                         .out_left = out_l.data() + s,
                         .out_right = out_r.data() + s,
                         .frames = static_cast<std::size_t>(std::min(block, total - s)),
                         .exciter_spread = 0.0f});
                }
                // For example, loud = 10 gives a clear at sample 10 + 20 + 4 = 34.
                const int cleared = loud + static_cast<int>(delay) + 4;
                for (int t = 0; t < total; ++t) {
                    const StereoSample want = literal_sample(reference, in_l[t], 0.0f, 0.0f, 0.0f);
                    if (t <= cleared) {
                        ASSERT_EQ(out_l[t], want.left) << t << ", block " << block;
                    } else {
                        ASSERT_NE(want.left, 0.0f) << t;
                        // A bit pattern of 0 demands +0.0, so −0.0 fails.
                        ASSERT_EQ(std::bit_cast<uint32_t>(out_l[t]), 0u)
                            << t << ", block " << block;
                    }
                }
            }
        }
    }
}

TEST(FeedbackNetwork, InactiveNodesKeepTheirStateAndResume) {
    FeedbackNetwork network = plain_network(8);
    for (auto& node : network.nodes)
        node.delay.set_delay_samples(300.0f);
    network.feedback = 0.9f;
    for (int n = 0; n < 200; ++n)
        network.process_with_exciter(0.0f, 0.0f, n == 0 ? 1.0f : 0.0f, 1.0f);

    struct Snapshot {
        std::size_t write_pos;
        float last_output;
        float newest;
    };
    Snapshot before[8];
    // Snapshots of nodes 4 to 7, which become inactive next.
    for (std::size_t k = 4; k < 8; ++k)
        before[k] = {network.nodes[k].delay.write_pos, network.nodes[k].last_output,
                     last_written(network.nodes[k].delay)};
    const auto levels_before = network.get_node_levels();

    // Dropping to four nodes makes the other four report a level of 0, while the active four read
    // as before.
    network.set_num_nodes(4);
    const auto levels = network.get_node_levels();
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(levels[k], k < 4 ? levels_before[k] : 0.0f);
    // 150 samples of non-zero input and exciter at full spread reach only the four active nodes.
    for (int n = 0; n < 150; ++n)
        network.process_with_exciter(0.3f, 0.3f, 0.3f, 1.0f);
    for (std::size_t k = 4; k < 8; ++k) {
        // An unchanged write position shows that the inactive lines did not advance.
        EXPECT_EQ(network.nodes[k].delay.write_pos, before[k].write_pos);
        EXPECT_EQ(network.nodes[k].last_output, before[k].last_output);
        EXPECT_EQ(last_written(network.nodes[k].delay), before[k].newest);
    }

    // Back at eight nodes, the exciter share written at sample 0 leaves node 8
    // at its 301st write: 200 writes were made before the pause.
    network.set_num_nodes(8);
    // With feedback 0, only the stored impulse can reach nodes[7]'s output.
    network.feedback = 0.0f;
    float node8 = 0.0f;
    // nodes[7] must read 0 before each of the 101 calls and 0.125 after the last one, which is its
    // 301st write counting the 200 made before the pause.
    for (int n = 0; n < 101; ++n) {
        EXPECT_EQ(node8, 0.0f) << n;
        network.process_with_exciter(0.0f, 0.0f, 0.0f, 0.0f);
        node8 = network.nodes[7].last_output;
    }
    EXPECT_FLOAT_EQ(node8, 1.0f / 8.0f);
}

TEST(FeedbackNetwork, NodeLevelsAreMagnitudesOfActiveNodes) {
    FeedbackNetwork network = plain_network(3);
    network.nodes[0].last_output = -0.5f;
    network.nodes[1].last_output = 0.25f;
    network.nodes[2].last_output = -1.0f;
    network.nodes[3].last_output = 0.9f; // inactive
    // Levels are the absolute values of the active nodes' last outputs. nodes[3] holds 0.9 but
    // reads 0 because it is inactive.
    const auto levels = network.get_node_levels();
    EXPECT_EQ(levels[0], 0.5f);
    EXPECT_EQ(levels[1], 0.25f);
    EXPECT_EQ(levels[2], 1.0f);
    for (std::size_t k = 3; k < 8; ++k)
        EXPECT_EQ(levels[k], 0.0f);
}

TEST(FeedbackNetwork, NodeCountWrittenDirectlyStaysInsideTheEightNodes) {
    FeedbackNetwork network = plain_network(8);
    // The first call writes every node's 1/8 share of the exciter at spread 1.
    network.process_with_exciter(1.0f, 1.0f, 1.0f, 1.0f);
    // A count of 0 written straight into the field gives an all-zero sample.
    network.num_nodes = 0;
    const StereoSample none = network.process_with_exciter(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(none.left, 0.0f);
    EXPECT_EQ(none.right, 0.0f);
    // A count of 20 written straight into the field must give a finite sample. nodes[7] then
    // reports 0.125, the exciter share from the first call, so it ran as an active node.
    network.num_nodes = 20;
    const StereoSample out = network.process_with_exciter(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(out.left) && std::isfinite(out.right));
    EXPECT_EQ(network.get_node_levels()[7], 0.125f);
}

TEST(FeedbackNetwork, NonFiniteInputIsClearedByReset) {
    FeedbackNetwork network(line_length);
    network.set_sample_rate(48000.0f);
    network.set_num_nodes(8);
    for (auto& node : network.nodes) {
        node.delay.set_delay_samples(37.0f);
        node.drive.amount = 0.5f;
    }
    // NaN on the left and infinity on the right are fed in.
    network.process_with_exciter(NAN, INFINITY, 0.0f, 0.0f);
    bool any_non_finite = false;
    for (int n = 0; n < 500; ++n) {
        const StereoSample out = network.process_with_exciter(0.1f, 0.1f, 0.0f, 0.0f);
        any_non_finite |= !std::isfinite(out.left) || !std::isfinite(out.right);
    }
    // The non-finite values must show in the output within the next 500 samples.
    EXPECT_TRUE(any_non_finite);

    // Reset must zero every sample of every line, inactive nodes included; after that, silence
    // gives exact zeros.
    network.reset();
    for (const auto& node : network.nodes) {
        for (std::size_t i = 0; i < node.delay.buffer.size(); ++i)
            ASSERT_EQ(node.delay.sample(i), 0.0f);
    }
    for (int n = 0; n < 500; ++n) {
        const StereoSample out = network.process_with_exciter(0.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(out.left, 0.0f);
        ASSERT_EQ(out.right, 0.0f);
    }
}

// A dying sound is cleared once everything in the network is below the
// silence floor: up to then the samples are the recipe's, after it they are
// exactly 0 (not a residue that never dies away) and the network skips its
// arithmetic while the freeze ramp, the mute slews, the delay positions and
// the moved settings keep pace with a network that computes the zeros. A new
// sound then plays exactly as it does in that network.
TEST(FeedbackNetwork, SoundBelowTheSilenceFloorIsClearedAndThenSkipped) {
    auto build = [] {
        FeedbackNetwork network(line_length);
        network.set_sample_rate(48000.0f);
        // Five active nodes, with nodes[3] starting muted.
        network.set_num_nodes(5);
        network.feedback = 0.6f;
        for (std::size_t k = 0; k < 8; ++k) {
            Node& node = network.nodes[k];
            node.delay.set_delay_samples(37.5f + 21.0f * static_cast<float>(k));
            node.filter.mode = static_cast<uint8_t>(k % 5);
            node.filter.set_cutoff(800.0f + 400.0f * static_cast<float>(k));
            node.drive.drive_type = static_cast<uint8_t>(k % 4);
            node.drive.amount = 0.2f;
            node.invert = k % 2 == 0;
            node.mute = k == 3;
        }
        network.reset();
        return network;
    };
    FeedbackNetwork network = build();
    FeedbackNetwork reference = build();
    const std::size_t n = network.num_nodes;

    // The sound dies away sample by sample; the moment of the clear shows in
    // the lines, which forget what they held and start again where they are.
    int cleared_at = -1;
    // Runs sample by sample for at most 20 seconds at 48 kHz, stopping at the first clear.
    for (int s = 0; s < 48000 * 20 && cleared_at < 0; ++s) {
        const float e = s == 0 ? 1.0f : 0.0f;
        const StereoSample got = network.process_with_exciter(0.0f, 0.0f, e, 0.0f);
        const StereoSample want = literal_sample(reference, 0.0f, 0.0f, e, 0.0f);
        // A non-zero origin on nodes[0]'s line marks the clear.
        if (network.nodes[0].delay.origin() != 0) {
            cleared_at = s;
            // At the clear, the recipe's outputs already sum to less than 1e-28 across both sides.
            ASSERT_LT(std::fabs(want.left) + std::fabs(want.right), 1e-28f);
            // The reference is given the same clear by hand on the active nodes: filter states and
            // last output zeroed, lines forgotten.
            for (std::size_t k = 0; k < n; ++k) {
                Node& node = reference.nodes[k];
                node.filter.ic1eq = node.filter.ic2eq = node.last_output = 0.0f;
                node.delay.forget();
            }
        } else {
            ASSERT_EQ(got.left, want.left) << s;
            ASSERT_EQ(got.right, want.right) << s;
        }
    }
    ASSERT_GT(cleared_at, 0) << "the sound never went below the floor";
    EXPECT_LT(cleared_at, 48000) << "a second of decay reaches the floor";

    // Silence, in blocks: the network skips, the reference computes zeros.
    // The owner meanwhile releases a mute, starts a freeze and moves delays,
    // cutoffs and feedback every sample.
    network.nodes[3].mute = reference.nodes[3].mute = false;
    network.set_freeze_mode(FeedbackNetwork::Partial);
    reference.set_freeze_mode(FeedbackNetwork::Partial);
    std::vector<float> zeros(200, 0.0f), out_l(200), out_r(200), delays(8 * 200), cutoffs(8 * 200),
        feedbacks(200);
    // 40 blocks of 200 samples, 8000 in all.
    for (int block = 0; block < 40; ++block) {
        for (int i = 0; i < 200; ++i) {
            const float t = static_cast<float>(block * 200 + i);
            // Feedback rises by 0.001 per sample, reaching 0.5 + 7.999 = 8.499 at the last sample;
            // the outputs must still be zeros.
            feedbacks[i] = 0.5f + 0.001f * t;
            for (std::size_t k = 0; k < 8; ++k) {
                // Delays grow by 0.01 per sample from 40 + k, and cutoffs by 1 Hz per sample from
                // 300 + 50·k.
                delays[8 * i + k] = 40.0f + 0.01f * t + static_cast<float>(k);
                cutoffs[8 * i + k] = 300.0f + t + 50.0f * static_cast<float>(k);
            }
        }
        network.process_block({.in_left = zeros.data(),
                               .in_right = zeros.data(),
                               .exciter = zeros.data(),
                               .out_left = out_l.data(),
                               .out_right = out_r.data(),
                               .frames = 200,
                               .exciter_spread = 0.0f,
                               .cutoffs = cutoffs.data(),
                               .delays = delays.data(),
                               .feedbacks = feedbacks.data()});
        // The reference replays each sample's delays, cutoffs and feedback before computing it,
        // for the active nodes only.
        for (int i = 0; i < 200; ++i) {
            for (std::size_t k = 0; k < n; ++k) {
                reference.nodes[k].delay.set_delay_samples(delays[8 * i + k]);
                reference.nodes[k].filter.set_cutoff(cutoffs[8 * i + k]);
            }
            reference.feedback = feedbacks[i];
            const StereoSample want = literal_sample(reference, 0.0f, 0.0f, 0.0f, 0.0f);
            ASSERT_EQ(out_l[i], 0.0f);
            ASSERT_EQ(out_r[i], 0.0f);
            // A bitwise comparison, so the recipe must also give +0.0 rather than −0.0.
            ASSERT_EQ(std::memcmp(&want.left, &out_l[i], sizeof(float)), 0);
        }
    }
    // Skipped, not computed: the lines were passed over, not written.
    EXPECT_EQ(network.nodes[0].delay.origin(), network.nodes[0].delay.write_pos);
    EXPECT_EQ(network.freeze_ramp_remaining, reference.freeze_ramp_remaining);
    EXPECT_EQ(network.feedback, reference.feedback);
    for (std::size_t k = 0; k < 8; ++k) {
        const Node& got = network.nodes[k];
        const Node& want = reference.nodes[k];
        EXPECT_EQ(got.mute_gain, want.mute_gain) << k;
        // signbit tells +0 from −0, which EXPECT_EQ treats as equal.
        EXPECT_EQ(std::signbit(got.last_output), std::signbit(want.last_output)) << k;
        EXPECT_EQ(got.last_output, want.last_output) << k;
        EXPECT_EQ(got.delay.write_pos, want.delay.write_pos) << k;
        EXPECT_EQ(got.delay.delay_samples, want.delay.delay_samples) << k;
        EXPECT_EQ(got.filter.cutoff, want.filter.cutoff) << k;
        EXPECT_EQ(got.filter.a1, want.filter.a1) << k;
    }

    // A new sound plays exactly alike.
    for (int s = 0; s < 3000; ++s) {
        const float e = s == 0 ? 1.0f : 0.0f;
        const float in = s < 100 ? 0.3f : 0.0f;
        const StereoSample got = network.process_with_exciter(in, -in, e, 0.0f);
        const StereoSample want = literal_sample(reference, in, -in, e, 0.0f);
        ASSERT_EQ(got.left, want.left) << s;
        ASSERT_EQ(got.right, want.right) << s;
    }
}

// A silent network passed over any number of samples at once, more than a line holds or an
// int counts included, ends where that many samples would leave its lines, and a sound then
// plays exactly as in a network that passed over them in pieces.
TEST(FeedbackNetwork, SilencePassedOverInOneGoEndsWhereThatManySamplesWould) {
    // 2^31 + 4097 frames: more than a signed 32-bit int can hold, and many times the line length.
    constexpr std::size_t frames = (std::size_t{1} << 31) + 4097;
    auto build = [] {
        FeedbackNetwork network(4099); // a length that divides no power of two
        network.set_sample_rate(48000.0f);
        network.set_num_nodes(4);
        for (std::size_t k = 0; k < 4; ++k)
            network.nodes[k].delay.set_delay_samples(17.0f + static_cast<float>(k));
        network.reset();
        return network;
    };
    auto silence = [](std::size_t count) {
        // A run that carries no buffers, only a frame count and spread 0.
        return NetworkRun{.in_left = nullptr,
                          .in_right = nullptr,
                          .exciter = nullptr,
                          .out_left = nullptr,
                          .out_right = nullptr,
                          .frames = count,
                          .exciter_spread = 0.0f};
    };
    FeedbackNetwork network = build();
    FeedbackNetwork pieces = build();
    // The freshly reset network must report silence before it is passed over.
    ASSERT_TRUE(network.is_silent());
    network.pass_silence(silence(frames));
    // Pieces of a length that divides neither the count nor the line.
    constexpr std::size_t piece = 99'991;
    std::size_t left = frames;
    // Whole pieces are passed first, then the remainder.
    for (; left >= piece; left -= piece)
        pieces.pass_silence(silence(piece));
    pieces.pass_silence(silence(left));
    for (std::size_t k = 0; k < 4; ++k) {
        const InterpolatedDelay& line = network.nodes[k].delay;
        // The write position lands at frames modulo the buffer size, the same place the pieces
        // leave it.
        EXPECT_EQ(line.write_pos, frames % line.buffer.size()) << k;
        EXPECT_EQ(line.write_pos, pieces.nodes[k].delay.write_pos) << k;
    }
    for (int s = 0; s < 2000; ++s) {
        const float e = s == 0 ? 1.0f : 0.0f;
        // An impulse at spread 0.5 gives every node a share: 0.625 to nodes[0] and 0.125 to each
        // of the others.
        const StereoSample got = network.process_with_exciter(0.0f, 0.0f, e, 0.5f);
        const StereoSample want = pieces.process_with_exciter(0.0f, 0.0f, e, 0.5f);
        ASSERT_EQ(got.left, want.left) << s;
        ASSERT_EQ(got.right, want.right) << s;
    }
    // Guards against the two runs matching trivially because nothing ever sounded.
    EXPECT_TRUE(network.nodes[0].last_output != 0.0f) << "the sound never reached the output";
}

} // namespace
} // namespace quorvin::dsp
