/*
 * Checks EditGestures, which turns the editor's stream of parameter sets into begin and end events
 * for the host. touch returns true only when it opens a gesture for that index. end_idle runs on
 * the editor's timer and ends the gestures whose sets have stopped, while end_all ends every open
 * one, as when the window closes. Ends reach the caller through a callback, one index at a time
 * and in index order. replay moves the injected clock to each step's at_ms times ms before acting,
 * so every begin and end is logged at the step's own time.
 */
#include "process/edit_gestures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw {
namespace {

int64_t fake_now = 0;
int64_t fake_clock() {
    return fake_now;
}

constexpr int64_t ms = 1'000'000;

// One step of a run: at `at_ms`, a set of parameter `index`, the editor's timer, or the window
// closing. A set is made by a frame, and the tick that ran the frame comes after it.
struct Step {
    enum Kind { Set, Tick, Close } kind;
    int64_t at_ms;
    std::size_t index = 0;
};

// Replays `steps` against gestures that end after 100 ms without a set; the log names each
// begin ("b") and end ("e") with its parameter and the time it happened.
std::string replay(const std::vector<Step>& steps) {
    fake_now = 0;
    // Three parameters, indices 0 to 2, so index 3 in the last case is out of range; 100 * ms is
    // the quiet time after which end_idle may end a gesture.
    EditGestures gestures(3, &fake_clock, 100 * ms);
    std::string log;
    const auto note = [&](char what, std::size_t index, int64_t at) {
        if (!log.empty()) log += ' ';
        log += what + std::to_string(index) + "@" + std::to_string(at);
    };
    for (const Step& step : steps) {
        // The clock moves before the step runs, so touch and the end callbacks both see the step's
        // time.
        fake_now = step.at_ms * ms;
        const auto end = [&](std::size_t i) { note('e', i, step.at_ms); };
        switch (step.kind) {
        case Step::Set:
            // A begin is logged only when touch opens a gesture; a set on an open one returns
            // false and only keeps it alive.
            if (gestures.touch(step.index)) note('b', step.index, step.at_ms);
            break;
        case Step::Tick:
            gestures.end_idle(end);
            break;
        case Step::Close:
            gestures.end_all(end);
            break;
        }
    }
    return log;
}

TEST(EditGestures, EachRunOfSetsIsOneGestureEndedOnTheTimerOnceTheSetsStop) {
    using S = Step;
    // Read from the logs: a tick ends a gesture only if no set came since the previous tick and
    // the last set is at least 100 ms old. In the slow-frames case the tick at 250 keeps the
    // gesture although the last set was at 15, because that set came after the tick at 0. The tick
    // at 420 ends it, 155 ms after the set at 265.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* log;
    } cases[] = {
        {"a drag held: a set every frame, each tick after it",
         {{S::Set, 0},
          {S::Tick, 0},
          {S::Set, 15},
          {S::Tick, 15},
          {S::Set, 30},
          {S::Tick, 30},
          {S::Tick, 45},
          {S::Tick, 129},
          {S::Tick, 130},
          {S::Tick, 145}},
         "b0@0 e0@130"},
        {"a click: one set", {{S::Set, 0, 1}, {S::Tick, 99}, {S::Tick, 100}}, "b1@0 e1@100"},
        {"sets resumed after the end begin a new gesture",
         {{S::Set, 0}, {S::Tick, 0}, {S::Tick, 100}, {S::Set, 101}, {S::Tick, 101}, {S::Tick, 201}},
         "b0@0 e0@100 b0@101 e0@201"},
        {"a late timer: a set just before the tick keeps the gesture",
         {{S::Set, 0}, {S::Set, 250}, {S::Tick, 250}, {S::Tick, 349}, {S::Tick, 350}},
         "b0@0 e0@350"},
        {"parameters keep their own times, and end in index order",
         {{S::Set, 0, 2},
          {S::Tick, 0},
          {S::Set, 50, 0},
          {S::Tick, 50},
          {S::Set, 60, 2},
          {S::Tick, 60},
          {S::Tick, 150},
          {S::Tick, 400}},
         "b2@0 b0@50 e0@150 e2@400"},
        {"slow frames that set keep the gesture, however long they took",
         {{S::Set, 0},
          {S::Tick, 0},
          {S::Set, 15},
          {S::Tick, 250},
          {S::Set, 265},
          {S::Tick, 400},
          {S::Tick, 420}},
         "b0@0 e0@420"},
        {"closing ends every open gesture at once",
         {{S::Set, 0, 1}, {S::Set, 5, 0}, {S::Close, 10}, {S::Tick, 500}},
         "b1@0 b0@5 e0@10 e1@10"},
        {"a parameter it does not know is ignored", {{S::Set, 0, 3}, {S::Close, 1}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replay(c.steps), c.log) << c.name;
}

// The end callback reopens the same index through touch, so end_all must have closed it before
// calling back; touch then returns true and the gesture stays open.
TEST(EditGestures, AnEndThatSetsAgainOpensANewGesture) {
    fake_now = 0;
    EditGestures gestures(1, &fake_clock, 100 * ms);
    ASSERT_TRUE(gestures.touch(0));
    int begins = 0;
    gestures.end_all([&](std::size_t i) { begins += gestures.touch(i) ? 1 : 0; });
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(gestures.is_open(0));
    // Only the reopened gesture is counted, not the one end_all closed.
    EXPECT_EQ(gestures.open_count(), 1u);
}

} // namespace
} // namespace fw
