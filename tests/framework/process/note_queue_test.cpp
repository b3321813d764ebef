/*
 * Checks NoteQueue, a fixed-capacity queue that hands note events back sorted by timing and, at
 * equal timing, in push order. pop_due releases only the events due by a given sample. push
 * refuses events once capacity is reached. advance drops the events inside a processed piece and
 * shifts the rest so they count from the piece's end.
 */
#include "process/note_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Velocity 1.0 and the last field 0 in every event; only the kind, the timing and the key vary.
fw::NoteEvent note(fw::NoteEventKind kind, uint32_t timing, uint8_t key) {
    return {kind, timing, key, 1.0f, 0};
}

TEST(NoteQueue, KeepsTimeOrderAndArrivalOrderAtEqualTimes) {
    using enum fw::NoteEventKind;
    fw::NoteQueue queue;
    queue.push(note(NoteOn, 20, 1));
    queue.push(note(NoteOn, 5, 2));
    queue.push(note(NoteOff, 20, 3)); // same time as key 1: must follow it
    queue.push(note(NoteOn, 0, 4));

    std::vector<uint8_t> keys;
    fw::NoteEvent event;
    while (queue.pop(event))
        keys.push_back(event.note);
    // Expected: 4 at 0, then 2 at 5, then 1 and 3, both at 20, in the order they were pushed.
    EXPECT_EQ(keys, (std::vector<uint8_t>{4, 2, 1, 3}));
    EXPECT_EQ(queue.peek(), nullptr);
}

TEST(NoteQueue, PopDueReleasesOnlyEventsUpToTheSample) {
    fw::NoteQueue queue;
    queue.push(note(fw::NoteEventKind::NoteOn, 10, 60));
    fw::NoteEvent event;
    // Timing 10 is not due at sample 9 but is due at exactly 10, so the bound is inclusive.
    EXPECT_FALSE(queue.pop_due(9, event));
    EXPECT_TRUE(queue.pop_due(10, event));
    EXPECT_EQ(event.note, 60);
    EXPECT_FALSE(queue.pop_due(100, event));
}

TEST(NoteQueue, RefusesEventsWhenFullAndStaysUsable) {
    fw::NoteQueue queue;
    for (size_t i = 0; i < fw::NoteQueue::capacity; ++i)
        ASSERT_TRUE(queue.push(note(fw::NoteEventKind::NoteOn, 0, 1)));
    // A refused push leaves the size at capacity, and clear makes room again.
    EXPECT_FALSE(queue.push(note(fw::NoteEventKind::NoteOn, 0, 2)));
    EXPECT_EQ(queue.size(), fw::NoteQueue::capacity);
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.push(note(fw::NoteEventKind::NoteOn, 0, 3)));
}

TEST(NoteQueue, LongRunsOfInterleavedPushAndPopNeverOverflow) {
    // The queue never empties here, so the read position keeps moving forward.
    fw::NoteQueue queue;
    queue.push(note(fw::NoteEventKind::NoteOn, 0, 0));
    fw::NoteEvent event;
    for (uint32_t i = 1; i < 5 * fw::NoteQueue::capacity; ++i) {
        ASSERT_TRUE(queue.push(note(fw::NoteEventKind::NoteOn, i, static_cast<uint8_t>(i))));
        ASSERT_TRUE(queue.pop(event));
        // Each pop returns the event pushed one round earlier, since its timing is the lowest
        // held.
        ASSERT_EQ(event.timing, i - 1);
    }
    EXPECT_EQ(queue.size(), 1u);
}

TEST(NoteQueue, AdvanceDropsEventsOfTheProcessedPieceAndRebasesTheRest) {
    using enum fw::NoteEventKind;
    fw::NoteQueue queue;
    for (uint32_t t : {0u, 15u, 16u, 40u})
        queue.push(note(NoteOn, t, static_cast<uint8_t>(t)));
    // advance(16) drops timings 0 and 15, which fall inside the processed 16 samples; 16 becomes 0
    // and 40 becomes 24.
    queue.advance(16);
    std::vector<uint32_t> timings;
    fw::NoteEvent event;
    while (queue.pop(event))
        timings.push_back(event.timing);
    EXPECT_EQ(timings, (std::vector<uint32_t>{0, 24}));
    queue.advance(8);
    EXPECT_TRUE(queue.empty());
}

} // namespace
