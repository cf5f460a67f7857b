#include "shell/LiveSchedule.h"

#include <gtest/gtest.h>

using shell::LiveSchedule;

TEST(LiveSchedule, AdvancesByHalfSecondsAndCatchesUpAfterAStall) {
    using namespace std::chrono_literals;
    LiveSchedule schedule;
    const auto t0 = LiveSchedule::Clock::time_point{} + 1h;
    schedule.start(t0);
    EXPECT_FALSE(schedule.due(t0 + 400ms));
    EXPECT_FALSE(schedule.due(t0 + 500ms)); // strictly later
    EXPECT_TRUE(schedule.due(t0 + 600ms));
    EXPECT_EQ(schedule.next(), t0 + 1000ms);

    // A 5 s stall: every 100 ms tick refreshes until the schedule is past the present again.
    auto now = t0 + 6000ms;
    int refreshes = 0;
    for (int tick = 0; tick < 30; ++tick, now += 100ms) {
        refreshes += schedule.due(now) ? 1 : 0;
        if (tick < 10) {
            EXPECT_EQ(refreshes, tick + 1) << "tick " << tick;
        }
    }
    EXPECT_GT(schedule.next(), now - 100ms);
    EXPECT_EQ(refreshes, 16); // 1.0 s .. 8.5 s in half seconds
}
