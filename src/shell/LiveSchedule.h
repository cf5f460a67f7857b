#pragma once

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

private:
    Clock::time_point m_next{};
};

} // namespace shell
