#include "process/edit_echoes.h"

#include <gtest/gtest.h>

#include <vector>

namespace fw {
namespace {

int64_t fake_now = 0;
int64_t fake_clock() {
    return fake_now;
}

struct Arrival {
    double value;
    bool stale;
};

// Reports of one parameter, then what the host sends back, in order.
TEST(EditEchoes, EchoesOfOlderEditsAreStaleTheLatestAndTheHostsOwnAreNot) {
    struct Case {
        const char* name;
        std::vector<double> reports;
        std::vector<Arrival> arrivals;
    } cases[] = {
        {"every echo in order",
         {0.1, 0.2, 0.3},
         {{0.1, true}, {0.2, true}, {0.3, false}, {0.1, false}}},
        {"the host sends only the last", {0.1, 0.2, 0.3}, {{0.3, false}, {0.2, false}}},
        {"the host skips some", {0.1, 0.2, 0.3, 0.4}, {{0.2, true}, {0.4, false}}},
        {"back to an earlier value", {0.5, 0.6, 0.5}, {{0.5, true}, {0.6, true}, {0.5, false}}},
        {"the host's own change among the echoes",
         {0.1, 0.2},
         {{0.9, false}, {0.1, true}, {0.2, false}}},
        {"single-precision echoes match", {0.1, 0.2}, {{double(0.1f), true}, {0.2, false}}},
        {"nothing reported", {}, {{0.1, false}}},
    };
    for (const Case& c : cases) {
        fake_now = 0;
        EditEchoes echoes(2, &fake_clock);
        for (double v : c.reports)
            echoes.reported(1, v);
        for (const Arrival& a : c.arrivals) {
            EXPECT_EQ(echoes.is_stale_echo(1, a.value), a.stale) << c.name << ": " << a.value;
            EXPECT_FALSE(echoes.is_stale_echo(0, a.value)) << "another parameter";
        }
    }
}

TEST(EditEchoes, EachPathIsMatchedOnItsOwn) {
    fake_now = 0;
    EditEchoes echoes(1, &fake_clock);
    echoes.reported(0, 0.1);
    echoes.reported(0, 0.2);
    EXPECT_TRUE(echoes.is_stale_echo(0, 0.1, EchoPath::Process));
    EXPECT_FALSE(echoes.is_stale_echo(0, 0.2, EchoPath::Process));
    EXPECT_TRUE(echoes.is_stale_echo(0, 0.1, EchoPath::Controller));
    EXPECT_FALSE(echoes.is_stale_echo(0, 0.2, EchoPath::Controller));
}

TEST(EditEchoes, ReportsExpireSoAHostThatNeverEchoesKeepsItsOwnChanges) {
    fake_now = 0;
    EditEchoes echoes(1, &fake_clock, 1000);
    echoes.reported(0, 0.1);
    echoes.reported(0, 0.2);
    fake_now = 1001;
    EXPECT_FALSE(echoes.is_stale_echo(0, 0.1));
    EXPECT_FALSE(echoes.is_stale_echo(5, 0.1)) << "out of range";
}

TEST(EditEchoes, OnlyTheLastReportsOfALongDragAreRemembered) {
    fake_now = 0;
    EditEchoes echoes(1, &fake_clock);
    for (int i = 0; i < 100; ++i)
        echoes.reported(0, i / 100.0);
    EXPECT_FALSE(echoes.is_stale_echo(0, 0.0)) << "long forgotten";
    EXPECT_TRUE(echoes.is_stale_echo(0, 0.9));
    EXPECT_FALSE(echoes.is_stale_echo(0, 0.99));
}

} // namespace
} // namespace fw
