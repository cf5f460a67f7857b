/*
 * Checks the half-second refresh schedule and its tick arithmetic with fixed time points rather
 * than the real clock. due() answers true only when a moment is strictly past the next due time,
 * and each true moves that time on by 500 ms. nextTick() gives the first point of a 100 ms grid
 * strictly after both now and the due time.
 */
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
    // Traced: ticks 0 to 12 each gain 100 ms on the schedule's 500 ms step (6.0 s against 1.0 s
    // closes to 7.2 s against 7.0 s), then 7.6, 8.1 and 8.6 s catch 7.5, 8.0 and 8.5 s: 16 in all.
    EXPECT_EQ(refreshes, 16); // 1.0 s .. 8.5 s in half seconds
}

TEST(LiveSchedule, WakesAtTheFirstTickAfterWhatIsDue) {
    using namespace std::chrono_literals;
    using Clock = LiveSchedule::Clock;
    const auto anchor = Clock::time_point{} + 1h + 37ms; // the tick grid: anchor + k * 100 ms
    struct Case {
        const char* what;
        Clock::duration now;
        Clock::duration due;
        Clock::duration tick;
    };
    const Case cases[] = {
        {"due between ticks", 10ms, 450ms, 500ms},
        {"due on a tick: the next one, as a tick only acts when strictly later", 10ms, 500ms,
         600ms},
        {"due a nanosecond after a tick", 10ms, 500ms + 1ns, 600ms},
        {"overdue: the next tick after now", 730ms, 200ms, 800ms},
        {"now on a tick that has just run", 800ms, 0ms, 900ms},
        {"due before the grid started", 0ms, -5s, 100ms},
        {"a chart due seconds ahead", 2010ms, 9999ms, 10000ms},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LiveSchedule::nextTick(anchor, anchor + c.now, anchor + c.due), anchor + c.tick)
            << c.what;
    }
}
