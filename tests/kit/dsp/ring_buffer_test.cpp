/*
 * Tests a fixed-length delay line whose process() writes the input and returns the sample written
 * delay calls earlier, so delay 0 passes the input straight through. set_delay and resize keep the
 * delay no longer than the buffer, clear and resize zero the contents and restart writing at 0,
 * and directly stored out-of-range fields are checked to keep reads and writes inside.
 */
#include "dsp/ring_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellmor::dsp {
namespace {

std::vector<float> feed(RingBuffer& ring, std::vector<float> inputs) {
    std::vector<float> out;
    for (float x : inputs)
        out.push_back(ring.process(x));
    return out;
}

TEST(RingBuffer, DelaysByItsWholeLengthWhenNew) {
    RingBuffer ring(4);
    EXPECT_EQ(ring.delay, 4u);
    // A new buffer's delay is its length, so with length 4 the first four outputs are zeros.
    EXPECT_EQ(feed(ring, {1, 2, 3, 4, 5, 6}), (std::vector<float>{0, 0, 0, 0, 1, 2}));
}

TEST(RingBuffer, SetDelayIsHeldToTheLength) {
    RingBuffer ring(4);
    ring.set_delay(1);
    EXPECT_EQ(feed(ring, {1, 2, 3, 4, 5, 6}), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    ring.set_delay(10);
    EXPECT_EQ(ring.delay, 4u);
    ring.set_delay(0);
    // Delay 0 returns the sample just written, so output equals input.
    EXPECT_EQ(feed(ring, {7, 8}), (std::vector<float>{7, 8}));

    // A zero-length buffer can only have delay 0 and so passes everything through.
    RingBuffer empty(0);
    EXPECT_EQ(empty.delay, 0u);
    EXPECT_EQ(feed(empty, {1, -2, 3}), (std::vector<float>{1, -2, 3}));
}

TEST(RingBuffer, ADelayChangeKeepsTheContents) {
    RingBuffer ring(4);
    feed(ring, {1, 2, 3});
    ring.set_delay(2);
    // After 1, 2, 3 the delay drops to 2: input 4 returns 2, the sample written two calls before.
    EXPECT_EQ(feed(ring, {4, 5}), (std::vector<float>{2, 3}));
}

TEST(RingBuffer, ClearAndResizeSilenceEverythingAndRestartWriting) {
    RingBuffer ring(4);
    ring.set_delay(3);
    feed(ring, {1, 2, 3, 4, 5});
    ring.clear();
    EXPECT_EQ(ring.write_pos, 0u);
    EXPECT_EQ(ring.delay, 3u);
    // The delay of 3 survives clear, so the 6 reappears on the fourth call.
    EXPECT_EQ(feed(ring, {6, 7, 8, 9}), (std::vector<float>{0, 0, 0, 6}));

    for (std::size_t length : {8u, 2u}) {
        feed(ring, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        ring.resize(length);
        EXPECT_EQ(ring.buffer, std::vector<float>(length, 0.0f)) << length;
        EXPECT_EQ(ring.write_pos, 0u);
    }
    EXPECT_EQ(ring.delay, 2u) << "a shorter buffer pulls the delay down with it";
    ring.resize(6);
    EXPECT_EQ(ring.delay, 2u) << "a longer one leaves it";
}

// The fields are plain: whatever a caller stores, reads and writes stay inside.
TEST(RingBuffer, FieldsSetDirectlyNeverLeaveTheBuffer) {
    RingBuffer ring(4);
    ring.delay = 1000;
    EXPECT_EQ(feed(ring, {1, 2, 3, 4, 5}), (std::vector<float>{0, 0, 0, 0, 1}))
        << "a delay past the length reads as the whole length";
    ring.write_pos = 77;
    ring.delay = 1;
    // Feeding 1 to 5 left the buffer as 5, 2, 3, 4; from write position 0 the 9 overwrites index 0
    // and delay 1 reads index 3, the 4.
    EXPECT_EQ(feed(ring, {9, 10}), (std::vector<float>{4, 9}))
        << "a write position past the end restarts at the first sample";
}

} // namespace
} // namespace pellmor::dsp
