/*
 * Tests for Node, a processing stage combining a delay, filter, drive, mute, invert and output
 * gain. Each test builds a node, adjusts its stage settings, then feeds process() one sample at a
 * time. It checks the returned values and the node's exposed state, such as last_output, mute_gain
 * and the filter integrators. plain_node reduces the output to the input delayed by one call and
 * scaled by the gains.
 */
#include "dsp/node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvin::dsp {
namespace {

// A node reduced to its delay and gain stages: filter off, no drive, delay 1.
Node plain_node() {
    Node node(64);
    node.filter.mode = MultiModeFilter::Off;
    node.set_sample_rate(48000.0f);
    return node;
}

// The first call returns 0 because nothing has been written to the delay yet. Each later call
// returns the previous call's input.
TEST(Node, PlainNodeReturnsEachInputOneCallLate) {
    Node node = plain_node();
    EXPECT_EQ(node.process(0.5f), 0.0f);
    EXPECT_EQ(node.process(-0.25f), 0.5f);
    EXPECT_EQ(node.process(0.0f), -0.25f);
    EXPECT_EQ(node.last_output, -0.25f);
}

TEST(Node, MuteCoefficientIsFiveMillisecondOnePole) {
    Node node(64);
    // Before any set_sample_rate call the coefficient already equals the 48 kHz value. The numbers
    // fit 1 - exp(-1 / (0.005 * rate)); at 44100 Hz that is 1 - exp(-0.004535), about 0.004525.
    EXPECT_EQ(node.mute_coef, 0.00415802f);
    node.set_sample_rate(44100.0f);
    EXPECT_NEAR(node.mute_coef, 0.0045249f, 1e-7f);
    node.set_sample_rate(48000.0f);
    EXPECT_NEAR(node.mute_coef, 0.0041580f, 1e-7f);
}

TEST(Node, MuteSlewsByOneMinusCoefficientPerSample) {
    Node node = plain_node();
    for (int n = 0; n < 4; ++n)
        node.process(1.0f);
    ASSERT_EQ(node.last_output, 1.0f);

    // The input is held at 1, so the output tracks mute_gain directly. On the first muted sample
    // it is 1 * (1 - 0.004158) = 0.995842, and each later sample shrinks by the same factor.
    node.mute = true;
    float previous = node.last_output;
    for (int n = 0; n < 200; ++n) {
        const float out = node.process(1.0f);
        EXPECT_FLOAT_EQ(out, previous * (1.0f - node.mute_coef)) << n;
        previous = out;
    }

    node.mute = false;
    // After unmuting, the gap between mute_gain and 1 shrinks geometrically at the same rate.
    float distance = 1.0f - node.mute_gain;
    for (int n = 0; n < 200; ++n) {
        node.process(1.0f);
        const float now = 1.0f - node.mute_gain;
        EXPECT_NEAR(now, distance * (1.0f - node.mute_coef), 1e-6f) << n;
        distance = now;
    }
}

TEST(Node, ResetJumpsMuteGainToItsTargetAndClearsState) {
    Node node = plain_node();
    node.filter.mode = MultiModeFilter::BandPass;
    node.delay.set_delay_samples(3.0f);
    node.filter.set_cutoff(800.0f);
    node.drive.amount = 0.4f;
    for (int n = 0; n < 100; ++n)
        node.process(n % 5 == 0 ? 1.0f : 0.0f);
    node.mute = true;
    node.process(1.0f);

    // Because mute is still set, reset moves mute_gain straight to 0 without slewing. It zeroes
    // the runtime state but leaves the stage settings alone.
    node.reset();
    EXPECT_EQ(node.mute_gain, 0.0f);
    EXPECT_EQ(node.last_output, 0.0f);
    EXPECT_EQ(node.filter.ic1eq, 0.0f);
    EXPECT_EQ(node.filter.ic2eq, 0.0f);
    EXPECT_EQ(node.delay.write_pos, 0u);
    // Settings stay.
    EXPECT_EQ(node.delay.delay_samples, 3.0f);
    EXPECT_EQ(node.filter.cutoff, 800.0f);
    EXPECT_EQ(node.drive.amount, 0.4f);
    // Muted from the very first sample, whatever arrives.
    for (int n = 0; n < 50; ++n)
        EXPECT_EQ(node.process(1.0f), 0.0f) << n;

    node.mute = false;
    node.reset();
    EXPECT_EQ(node.mute_gain, 1.0f);
}

TEST(Node, InvertNegatesTheProcessedOutput) {
    Node straight(64);
    Node inverted(64);
    // The two nodes differ only in invert, so any difference in their outputs comes from that
    // flag.
    for (Node* node : {&straight, &inverted}) {
        node->set_sample_rate(48000.0f);
        node->delay.set_delay_samples(2.0f);
        node->drive.amount = 0.6f;
    }
    inverted.invert = true;
    for (int n = 0; n < 64; ++n) {
        const float x = std::sin(0.3f * static_cast<float>(n));
        const float a = straight.process(x);
        const float b = inverted.process(x);
        // Exact equality requires the sign flip to come after every other stage. last_output must
        // also hold the flipped value.
        EXPECT_EQ(b, -a);
        EXPECT_EQ(inverted.last_output, -a);
    }
}

TEST(Node, OutputGainIsNeverNegative) {
    struct Case {
        float gain;
        float factor;
    };
    // Negative and NaN gains give silence, while positive gains scale linearly. For example, with
    // gain 2 the 0.75 input comes back one call later as 1.5.
    for (const Case c :
         {Case{-3.0f, 0.0f}, Case{0.0f, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
          Case{2.0f, 2.0f}, Case{0.5f, 0.5f}}) {
        Node node = plain_node();
        node.set_output_gain(c.gain);
        node.process(0.75f);
        EXPECT_EQ(node.process(0.0f), 0.75f * c.factor) << c.gain;
    }
}

} // namespace
} // namespace quorvin::dsp
