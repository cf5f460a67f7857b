#pragma once

#include <algorithm>
#include <chrono>

namespace shell {

// The half-second schedule of the live readings. It advances by exactly one interval per
// refresh and is not pulled up to the present, so after a stall refreshes come at every tick
// until the schedule has caught up.
class LiveSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kDisplayInterval = std::chrono::milliseconds(500);

    void start(Clock::time_point now) { m_next = now + kDisplayInterval; }

    // True when a refresh is due at `now`; the schedule then moves on by one interval.
    [[nodiscard]] bool due(Clock::time_point now) {
        if (now <= m_next) {
            return false;
        }
        m_next += kDisplayInterval;
        return true;
    }

    [[nodiscard]] Clock::time_point next() const { return m_next; }

    // The live loop acts on a 100 ms tick started at `anchor`, but only wakes for the ticks
    // where something has fallen due: the first tick strictly later than both `due` and `now`.
    // A tick where nothing is due would do nothing, so the outcome is the same as waking on
    // every one.
    static constexpr auto kTick = std::chrono::milliseconds(100);
    [[nodiscard]] static Clock::time_point nextTick(Clock::time_point anchor, Clock::time_point now,
                                                    Clock::time_point due) {
        const Clock::time_point after = std::max({due, now, anchor});
        return anchor + kTick * ((after - anchor) / kTick + 1);
    }

private:
    Clock::time_point m_next{};
};

} // namespace shell
