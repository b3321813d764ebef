/*
 * Checks fw::Smoother, which moves a value toward a target over a number of steps worked out from
 * a sample rate and a smoothing time, in the none, exponential and logarithmic styles. The tests
 * pin the exact values of each style, the rounding of the step count, jumps where no glide is
 * possible, and retargeting or resetting mid-glide. Taking a block through next_block must give,
 * bit for bit, the values and state that single next() calls give. A last test sets targets from a
 * second thread while blocks are read and checks that the glide ends on the last target set.
 */
#include <params/smoother.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace {

// Takes the samples one next() call at a time, the reference that the block tests compare against.
std::vector<float> run(fw::Smoother& smoother, int samples) {
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
        out.push_back(smoother.next());
    return out;
}

TEST(Smoother, ExponentialFollowsItsCoefficientAndLandsOnTheTarget) {
    fw::Smoother smoother(fw::Smoothing::exponential(1.0f), 0.0f);
    // The step counts here and below fit round(rate * time / 1000): 10000 * 1 / 1000 = 10.
    smoother.set_target(10000.0f, 1.0f); // 10 steps
    ASSERT_EQ(smoother.steps_left(), 10);

    // The coefficient that leaves 1e-4 of the distance after 10 steps; each step computes current
    // * c + target * (1 - c).
    const float c = static_cast<float>(std::pow(0.0001, 1.0 / 10.0));
    float expected = 0.0f;
    const auto values = run(smoother, 12);
    for (int i = 0; i < 9; ++i) {
        expected = expected * c + 1.0f * (1.0f - c);
        EXPECT_FLOAT_EQ(values[i], expected) << i;
    }
    // The last step of the glide lands exactly on the target instead of approaching it, and the
    // value then holds there.
    EXPECT_EQ(values[9], 1.0f);
    EXPECT_EQ(values[11], 1.0f);
    EXPECT_FALSE(smoother.is_smoothing());
}

TEST(Smoother, LogarithmicMultipliesByAFixedRatio) {
    fw::Smoother smoother(fw::Smoothing::logarithmic(0.4f), 100.0f);
    // 10000 * 0.4 / 1000 = 4 steps, and (1600 / 100)^(1/4) = 2, so each step doubles the value.
    smoother.set_target(10000.0f, 1600.0f); // 4 steps, ratio 2
    const auto values = run(smoother, 5);
    EXPECT_FLOAT_EQ(values[0], 200.0f);
    EXPECT_FLOAT_EQ(values[1], 400.0f);
    EXPECT_FLOAT_EQ(values[2], 800.0f);
    EXPECT_EQ(values[3], 1600.0f);
    EXPECT_EQ(values[4], 1600.0f);
}

TEST(Smoother, StepCountRoundsAndNonPositiveCountsJump) {
    fw::Smoother smoother(fw::Smoothing::exponential(50.0f), 0.5f);
    smoother.set_target(44100.0f, 1.0f);
    // 44100 * 50 / 1000 = 2205.
    EXPECT_EQ(smoother.steps_left(), 2205);

    // A rate of 0 gives no steps, so the value jumps straight to the target.
    smoother.set_target(0.0f, 0.25f); // sample rate not known yet
    EXPECT_FALSE(smoother.is_smoothing());
    EXPECT_EQ(smoother.next(), 0.25f);

    fw::Smoother none(fw::Smoothing::none(), 0.0f);
    none.set_target(48000.0f, 0.75f);
    EXPECT_EQ(none.next(), 0.75f);
}

TEST(Smoother, LogarithmicJumpsWhereNoRatioExists) {
    // From zero or across zero a ratio would give NaN or stay stuck; the value jumps instead.
    struct Case {
        float from, to;
    };
    for (const Case c : {Case{0.0f, 100.0f}, {100.0f, 0.0f}, {-5.0f, 5.0f}}) {
        fw::Smoother smoother(fw::Smoothing::logarithmic(30.0f), c.from);
        smoother.set_target(48000.0f, c.to);
        EXPECT_EQ(smoother.next(), c.to) << c.from << " -> " << c.to;
        EXPECT_FALSE(smoother.is_smoothing());
    }
}

TEST(Smoother, NewTargetMidGlideStartsFromTheCurrentValue) {
    fw::Smoother smoother(fw::Smoothing::logarithmic(1.0f), 100.0f);
    smoother.set_target(2000.0f, 1600.0f); // 2 steps
    EXPECT_FLOAT_EQ(smoother.next(), 400.0f);
    // The new glide starts from 400, not from 100: sqrt(100 / 400) = 0.5 over the 2 steps.
    smoother.set_target(2000.0f, 100.0f); // ratio 0.5 from 400
    EXPECT_FLOAT_EQ(smoother.next(), 200.0f);
    EXPECT_EQ(smoother.next(), 100.0f);

    smoother.set_target(2000.0f, 1600.0f);
    // A reset drops the glide in progress and holds the given value.
    smoother.reset(42.0f);
    EXPECT_EQ(smoother.next(), 42.0f);
}

// One block of `count` values from `blocked` against as many single steps of `stepped`: the
// same values and the same state after them, bit for bit.
::testing::AssertionResult block_equals_steps(fw::Smoother& blocked, fw::Smoother& stepped,
                                              std::vector<float>& values, uint32_t count) {
    // Equality is checked on the raw bits, so even 0.0 against -0.0 counts as a mismatch.
    blocked.next_block(values.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        const float want = stepped.next();
        if (std::bit_cast<uint32_t>(values[i]) != std::bit_cast<uint32_t>(want))
            return ::testing::AssertionFailure()
                   << "step " << i << ": " << values[i] << " instead of " << want;
    }
    // The step count and the current value must match as well, or later blocks would drift apart.
    if (blocked.steps_left() != stepped.steps_left() ||
        std::bit_cast<uint32_t>(blocked.current()) != std::bit_cast<uint32_t>(stepped.current()))
        return ::testing::AssertionFailure() << "the state after the block differs";
    return ::testing::AssertionSuccess();
}

TEST(Smoother, BlocksGiveExactlyWhatSingleStepsGive) {
    // Blocks shorter and longer than the glide, empty ones, retargets and resets between
    // blocks, in both styles; the reference takes one step at a time.
    for (const fw::Smoothing smoothing :
         {fw::Smoothing::exponential(1.0f), fw::Smoothing::logarithmic(1.0f)}) {
        fw::Smoother stepped(smoothing, 0.5f);
        fw::Smoother blocked(smoothing, 0.5f);
        std::mt19937 random(5);
        std::vector<float> values(300);
        for (int block = 0; block < 400; ++block) {
            const uint32_t roll = random() % 8;
            // About one block in eight retargets; a reset happens only on a multiple of 50 that
            // also rolls 1.
            if (roll == 0) {
                const float target = 0.1f + static_cast<float>(random() % 100) * 0.03f;
                stepped.set_target(37000.0f, target); // 37 steps
                blocked.set_target(37000.0f, target);
            } else if (roll == 1 && block % 50 == 0) {
                stepped.reset(0.7f);
                blocked.reset(0.7f);
            }
            // One block in four is 0 to 2 samples long, so empty and one-sample blocks occur
            // often.
            const uint32_t count = random() % 4 == 0 ? random() % 3 : random() % 300;
            ASSERT_TRUE(block_equals_steps(blocked, stepped, values, count)) << "block " << block;
        }
    }
}

TEST(Smoother, RandomGlidesInBlocksGiveWhatSingleStepsGive) {
    // Glides of random length (none, one step and many) toward random targets of either sign
    // and 0, retargeted mid-glide, in blocks of any size, in every style.
    std::mt19937 random(11);
    const float targets[] = {0.0f, -1.0f, 1e-6f, 0.5f, 3.0f, -250.0f, 20000.0f};
    for (const fw::Smoothing smoothing :
         {fw::Smoothing::none(), fw::Smoothing::exponential(0.3f),
          fw::Smoothing::exponential(20.0f), fw::Smoothing::logarithmic(0.05f),
          fw::Smoothing::logarithmic(7.0f)}) {
        fw::Smoother stepped(smoothing, 1.0f);
        fw::Smoother blocked(smoothing, 1.0f);
        std::vector<float> values(1200);
        for (int block = 0; block < 600; ++block) {
            if (random() % 3 == 0) {
                const float rate = random() % 2 == 0 ? 44100.0f : 96000.0f;
                // Scales by 1 to 1.999, so a zero target stays zero and the sign of the others is
                // kept.
                const float target = targets[random() % std::size(targets)] *
                                     (1.0f + static_cast<float>(random() % 1000) * 1e-3f);
                stepped.set_target(rate, target);
                blocked.set_target(rate, target);
            }
            const uint32_t count = random() % 4 == 0 ? random() % 3 : random() % 1200;
            ASSERT_TRUE(block_equals_steps(blocked, stepped, values, count)) << "block " << block;
        }
    }
}

TEST(Smoother, BlocksTakeTargetsSetFromAnotherThread) {
    // Whenever a target lands, the glide that follows ends on the last one set.
    fw::Smoother smoother(fw::Smoothing::exponential(1.0f), 1.0f);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            smoother.set_target(48000.0f, i % 2 == 0 ? 2.0f : 1.0f);
        smoother.set_target(48000.0f, 3.0f);
        done.store(true);
    });
    // Every value lies between the targets (up to rounding).
    std::vector<float> values(64);
    float lowest = 1.0f;
    float highest = 1.0f;
    // The done flag is read before the block, so at least one block always runs after the final
    // target of 3 was set.
    for (bool finished = false; !finished;) {
        finished = done.load();
        smoother.next_block(values.data(), 64);
        for (const float value : values) {
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    writer.join();
    // At most 640 more samples, against the 48 steps of a 1 ms glide at 48000.
    for (int i = 0; i < 10 && smoother.is_smoothing(); ++i)
        smoother.next_block(values.data(), 64);
    EXPECT_EQ(smoother.next(), 3.0f);
    // The value starts at 1 and every target lies in 1..3, so any value outside that band, beyond
    // rounding, means a torn update.
    EXPECT_GE(lowest, 0.99999f);
    EXPECT_LE(highest, 3.00001f);
}

} // namespace
