/*
 * Checks EditEchoes, which keeps the values the editor reported for each parameter and decides,
 * for each value the host sends back, whether to drop it, replace it or apply it. value_to_apply
 * returns nothing for an echo of an older report and the editor's exact report for an echo of the
 * latest one. Anything else passes through as it came, including values for a parameter with no
 * reports and for an index past the count. Reports expire by the injected clock, and the two
 * EchoPath values are matched apart.
 */
#include "process/edit_echoes.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <optional>
#include <vector>

namespace fw {
namespace {

// The injected clock: tests write fake_now directly, so whether a report has expired depends only
// on what a test sets here.
int64_t fake_now = 0;
int64_t fake_clock() {
    return fake_now;
}

constexpr double links_max = 268435455.0; // a 28-bit mask as a whole-number parameter

// A host that keeps values as 32-bit floats hands this back.
double single(double value) {
    // The cast rounds to nearest, so 16777217.0, which is 2^24 + 1, comes back as 16777216.0.
    return static_cast<float>(value);
}

struct Arrival {
    double value;
    std::optional<double> applied; // none: dropped as stale
};

// Reports of one parameter, then what the host sends back, in order.
TEST(EditEchoes, EchoesOfOlderEditsAreDroppedTheLatestKeepsTheEditorsValueTheHostsOwnApplies) {
    // Floats near 2^26 are 8 apart, so single(mask) gives 67125248, which is exactly mask - 1.0;
    // the ring case below relies on that.
    const double mask = 67125249.0; // bits 0, 14 and 26: no float holds it
    // Read from the expected results: matching an older report consumes it, while matching the
    // latest keeps it and forgets the older ones, so in the second case 0.3 applies and the later
    // 0.2 counts as the host's own change.
    struct Case {
        const char* name;
        std::vector<double> reports;
        std::vector<Arrival> arrivals;
    } cases[] = {
        {"every echo in order", {0.1, 0.2, 0.3}, {{0.1, {}}, {0.2, {}}, {0.3, 0.3}, {0.1, 0.1}}},
        {"the host sends only the last", {0.1, 0.2, 0.3}, {{0.3, 0.3}, {0.2, 0.2}}},
        {"the host skips some", {0.1, 0.2, 0.3, 0.4}, {{0.2, {}}, {0.4, 0.4}}},
        {"back to an earlier value", {0.5, 0.6, 0.5}, {{0.5, {}}, {0.6, {}}, {0.5, 0.5}}},
        {"the host's own change among the echoes", {0.1, 0.2}, {{0.9, 0.9}, {0.1, {}}, {0.2, 0.2}}},
        {"single-precision echoes match, the latest as reported",
         {0.1, 0.2},
         {{single(0.1), {}}, {single(0.2), 0.2}, {single(0.1), single(0.1)}}},
        {"a normalised mask past 2^24 comes back whole, echoed again too",
         {16777217.0 / links_max, mask / links_max},
         {{single(16777217.0 / links_max), {}},
          {single(mask / links_max), mask / links_max},
          {single(mask / links_max), mask / links_max},
          {single(16777217.0 / links_max), single(16777217.0 / links_max)}}},
        {"so does a mask in whole numbers", {mask}, {{single(mask), mask}}},
        {"the ring's last two round alike: the older is stale, the newer kept",
         {mask, mask - 1.0},
         {{single(mask), {}}, {single(mask), mask - 1.0}}},
        {"nothing reported", {}, {{0.1, 0.1}}},
    };
    for (const Case& c : cases) {
        fake_now = 0;
        // A fresh object for two parameters per case, so no report carries from one case into the
        // next; parameter 1 is the one under test.
        EditEchoes echoes(2, &fake_clock);
        for (double v : c.reports)
            echoes.reported(1, v);
        for (const Arrival& a : c.arrivals) {
            // An empty expectation means the arrival must be dropped; a value means exactly that
            // value must be applied.
            EXPECT_EQ(echoes.value_to_apply(1, a.value), a.applied)
                << c.name << ": " << std::setprecision(17) << a.value;
            // Parameter 0 never had a report, so every arrival there passes through unchanged.
            EXPECT_EQ(echoes.value_to_apply(0, a.value), a.value) << "another parameter";
        }
    }
}

TEST(EditEchoes, EachPathIsMatchedOnItsOwn) {
    fake_now = 0;
    EditEchoes echoes(1, &fake_clock);
    echoes.reported(0, 0.1);
    echoes.reported(0, 0.2);
    // A match on Process consumes only Process's stored reports; the Controller arrivals below
    // still find both 0.1 and 0.2.
    EXPECT_EQ(echoes.value_to_apply(0, 0.1, EchoPath::Process), std::nullopt);
    EXPECT_EQ(echoes.value_to_apply(0, 0.2, EchoPath::Process), 0.2);
    EXPECT_EQ(echoes.value_to_apply(0, 0.1, EchoPath::Controller), std::nullopt);
    EXPECT_EQ(echoes.value_to_apply(0, single(0.2), EchoPath::Controller), 0.2);
}

TEST(EditEchoes, ReportsExpireSoAHostThatNeverEchoesKeepsItsOwnChanges) {
    fake_now = 0;
    // The third argument is a report lifetime in clock units: at 1001 the reports made at 0 are
    // more than 1000 old and forgotten.
    EditEchoes echoes(1, &fake_clock, 1000);
    echoes.reported(0, 0.1);
    echoes.reported(0, 0.2);
    fake_now = 1001;
    EXPECT_EQ(echoes.value_to_apply(0, 0.1), 0.1);
    EXPECT_EQ(echoes.value_to_apply(5, 0.1), 0.1) << "out of range";
}

TEST(EditEchoes, OnlyTheLastReportsOfALongDragAreRemembered) {
    fake_now = 0;
    EditEchoes echoes(1, &fake_clock);
    for (int i = 0; i < 100; ++i)
        echoes.reported(0, i / 100.0);
    // 0.0 is the first of 100 reports and has fallen out of the stored reports, so it passes
    // through; 0.9 is still held but older than the latest, 0.99, so it is dropped.
    EXPECT_EQ(echoes.value_to_apply(0, 0.0), 0.0) << "long forgotten";
    EXPECT_EQ(echoes.value_to_apply(0, 0.9), std::nullopt);
    EXPECT_EQ(echoes.value_to_apply(0, 0.99), 0.99);
}

} // namespace
} // namespace fw
