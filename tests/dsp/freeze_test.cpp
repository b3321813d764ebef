/*
 * Tests the feedback network's freeze control: how set_freeze_mode moves the saved start, the
 * target and the ramp counter, and how the effective feedback then glides from the start to the
 * target along a smoothstep over the ramp. The fixture pins both nodes' previous outputs before
 * every sample and reads back what each node's delay received, so one sample shows both the
 * feedback in use and the input that got through. The expected ramp lengths are 4410 samples at
 * 44.1 kHz and 4800 at 48 kHz.
 */
#include "dsp/network.h"

#include "test_helpers.h"

#include <gtest/gtest.h>

namespace quorvin::dsp {
namespace {

using testing::last_written;

// Two plain nodes (filter off, delay 1). Each probe holds node 1's previous
// output at 1 and node 2's at 0, so node 2 is fed 0.5 × the effective
// feedback, while node 1 is fed the left input and the exciter (1 each)
// through the freeze's input gate.
class FreezeTest : public ::testing::Test {
protected:
    FeedbackNetwork network{64};

    void SetUp() override {
        network.set_sample_rate(44100.0f);
        network.set_num_nodes(2);
        for (auto& node : network.nodes)
            node.filter.mode = MultiModeFilter::Off;
        network.reset();
    }

    struct Probe {
        float feedback; // effective feedback used for this sample
        float inputs;   // what reached node 1 from the left input and the exciter
    };

    Probe step() {
        network.nodes[0].last_output = 1.0f;
        network.nodes[1].last_output = 0.0f;
        network.process_with_exciter(1.0f, 0.0f, 1.0f, 0.0f);
        // Doubling undoes node 2's 0.5 weight, so the value is the glided feedback times (1 −
        // damping); with damping 0.5 a target of 1 reads 0.5.
        return {2.0f * last_written(network.nodes[1].delay), last_written(network.nodes[0].delay)};
    }
};

// Snapshot of the five freeze fields, compared exactly by expect_fields.
struct FreezeFields {
    uint8_t freeze_mode;
    bool frozen;
    float freeze_start;
    float freeze_target;
    float freeze_ramp_remaining;
};

FreezeFields fields_of(const FeedbackNetwork& n) {
    return {n.freeze_mode, n.frozen, n.freeze_start, n.freeze_target, n.freeze_ramp_remaining};
}

void expect_fields(const FeedbackNetwork& n, const FreezeFields& f, const char* row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(n.freeze_mode, f.freeze_mode);
    EXPECT_EQ(n.frozen, f.frozen);
    EXPECT_EQ(n.freeze_start, f.freeze_start);
    EXPECT_EQ(n.freeze_target, f.freeze_target);
    EXPECT_EQ(n.freeze_ramp_remaining, f.freeze_ramp_remaining);
}

TEST_F(FreezeTest, EveryRowOfTheControlTable) {
    network.feedback = 0.6f;
    // Taken before any request, so the Off and unknown-index rows can be checked to change nothing
    // at all.
    const FreezeFields idle = fields_of(network);

    network.set_freeze_mode(FeedbackNetwork::Off);
    expect_fields(network, idle, "not frozen, request Off: nothing");
    network.set_freeze_mode(9);
    expect_fields(network, idle, "unknown index counts as Off");

    struct Engage {
        uint8_t mode;
        float target;
    };
    for (const Engage e :
         {Engage{FeedbackNetwork::Full, 1.0f}, Engage{FeedbackNetwork::WithInput, 1.0f},
          Engage{FeedbackNetwork::Partial, 0.95f}}) {
        // Reset before each engage so every row starts unfrozen; the start is the current feedback
        // 0.6 and the ramp is 4410 samples.
        network.reset();
        network.set_freeze_mode(e.mode);
        expect_fields(network, {e.mode, true, 0.6f, e.target, 4410.0f}, "not frozen, engage");
    }

    // Frozen in Partial; 100 samples of ramp have run.
    for (int n = 0; n < 100; ++n)
        step();
    network.feedback = 0.3f; // the owner's later changes do not move the saved start
    network.set_freeze_mode(FeedbackNetwork::Partial);
    // 4410 − 100 stepped samples leaves 4310: requesting the mode already in force leaves the ramp
    // running.
    expect_fields(network, {FeedbackNetwork::Partial, true, 0.6f, 0.95f, 4310.0f},
                  "frozen in m, request m: nothing");

    network.set_freeze_mode(FeedbackNetwork::Full);
    // The ramp restarts at 4410 but the start stays 0.6, not the owner's newer 0.3.
    expect_fields(network, {FeedbackNetwork::Full, true, 0.6f, 1.0f, 4410.0f},
                  "frozen in p, request another: start kept, ramp restarted");

    network.set_freeze_mode(FeedbackNetwork::Off);
    // Unfreezing sets the target back to the saved start 0.6.
    expect_fields(network, {FeedbackNetwork::Off, false, 0.6f, 0.6f, 4410.0f},
                  "frozen, request Off");

    network.set_freeze_mode(FeedbackNetwork::WithInput);
    network.set_freeze_mode(200);
    EXPECT_FALSE(network.frozen) << "unknown index while frozen unfreezes";
}

TEST_F(FreezeTest, FullFreezeCutsInputsAndGlidesAlongSmoothstep) {
    network.feedback = 0.6f;
    network.damping = 0.5f;
    // Before the freeze both sources reach node 1: left input 1 plus exciter 1.
    EXPECT_EQ(step().inputs, 2.0f);

    network.set_freeze_mode(FeedbackNetwork::Full);
    float previous = 0.0f;
    for (int count = 1; count <= 4420; ++count) {
        const Probe p = step();
        ASSERT_EQ(p.inputs, 0.0f) << count;
        ASSERT_GE(p.feedback, previous) << count;
        previous = p.feedback;
        if (count == 1) {
            // At the first sample t is close to 0, so 0.6 × (1 − 0.5) = 0.3.
            EXPECT_NEAR(p.feedback, 0.3f, 1e-6f);
        }
        if (count == 2205) {
            // 2205 is half of 4410 and smoothstep(0.5) = 0.5: 0.6 + 0.5 × 0.4 = 0.8, times 0.5
            // gives 0.4.
            EXPECT_FLOAT_EQ(p.feedback, (0.6f + 0.5f * 0.4f) * 0.5f);
        }
        if (count == 1000) {
            const float t = 1000.0f / 4410.0f;
            // Smoothstep written out as (3 − 2t)t² with t = 1000/4410.
            EXPECT_FLOAT_EQ(p.feedback, (0.6f + 0.4f * (3.0f - 2.0f * t) * t * t) * 0.5f);
        }
        // From sample 4410 on the ramp is over and the target 1 holds, times 0.5 damping.
        if (count >= 4410) {
            EXPECT_EQ(p.feedback, 0.5f) << count;
        }
        if (count == 4409) {
            EXPECT_LT(p.feedback, 0.5f);
        }
    }
}

TEST_F(FreezeTest, RampStaysOneHundredMillisecondsAt48kHz) {
    network.set_sample_rate(48000.0f);
    // 100 ms at 48 kHz; at the midpoint, sample 2400, 0.2 + 0.5 × 0.8 = 0.6, while WithInput keeps
    // both inputs at 2.
    EXPECT_EQ(network.freeze_ramp_length, 4800.0f);
    network.feedback = 0.2f;
    network.set_freeze_mode(FeedbackNetwork::WithInput);
    for (int count = 1; count <= 4800; ++count) {
        const Probe p = step();
        ASSERT_EQ(p.inputs, 2.0f);
        if (count == 2400) {
            EXPECT_FLOAT_EQ(p.feedback, 0.6f);
        }
        if (count == 4799) {
            EXPECT_LT(p.feedback, 1.0f);
        }
        if (count == 4800) {
            EXPECT_EQ(p.feedback, 1.0f);
        }
    }
}

TEST_F(FreezeTest, SwitchingModesGlidesAgainFromTheSavedStart) {
    network.feedback = 0.5f;
    network.set_freeze_mode(FeedbackNetwork::Full);
    for (int n = 0; n < 5000; ++n)
        step();
    EXPECT_EQ(step().feedback, 1.0f);

    // After the glide has reached 1, the new ramp starts again from the saved 0.5, not from 1, and
    // Partial lets the inputs through again.
    network.set_freeze_mode(FeedbackNetwork::Partial);
    const Probe first = step();
    EXPECT_NEAR(first.feedback, 0.5f, 1e-6f);
    EXPECT_EQ(first.inputs, 2.0f);
    Probe last{};
    // One step plus 4409 more makes 4410, where Partial's target 0.95 is reached exactly.
    for (int n = 0; n < 4409; ++n)
        last = step();
    EXPECT_EQ(last.feedback, 0.95f);
}

TEST_F(FreezeTest, LeavingTheFreezeUsesPlainFeedbackAtOnce) {
    network.feedback = 0.7f;
    network.damping = 0.1f;
    network.set_freeze_mode(FeedbackNetwork::Partial);
    for (int n = 0; n < 200; ++n)
        step();
    network.feedback = 0.4f;
    network.set_freeze_mode(FeedbackNetwork::Off);
    // No ramp on the way out: the owner's current 0.4 is used at once, damped by 0.1.
    EXPECT_EQ(step().feedback, 0.4f * (1.0f - 0.1f));
}

TEST_F(FreezeTest, ResetEndsTheFreezeAndSilencesTheNodes) {
    network.feedback = 0.9f;
    network.set_freeze_mode(FeedbackNetwork::Full);
    for (int n = 0; n < 300; ++n)
        step();
    network.reset();
    EXPECT_FALSE(network.frozen);
    EXPECT_EQ(network.freeze_mode, FeedbackNetwork::Off);
    // After reset the target equals the current feedback 0.9 and no ramp is left, while zero input
    // then gives silence on both channels.
    EXPECT_EQ(network.freeze_target, 0.9f);
    EXPECT_EQ(network.freeze_ramp_remaining, 0.0f);
    for (int n = 0; n < 10; ++n) {
        const StereoSample out = network.process_with_exciter(0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(out.left, 0.0f);
        EXPECT_EQ(out.right, 0.0f);
    }
}

} // namespace
} // namespace quorvin::dsp
