#pragma once

#include "link/MeterParameters.h"

#include <QString>

#include <chrono>
#include <map>

namespace virtualmeter {

// The meter's Z-Test: "S 57 173" starts a countdown on parameter 268 that ends with the result
// on 266, "S 57 174" stops it. Either command can be ignored, as by a meter that takes the
// write but does not act on it.
class ZTestCountdown {
public:
    using Clock = std::chrono::steady_clock;

    // The next test counts down from `seconds` and ends with `result`.
    void configure(int seconds, const QString& result);
    void setIgnored(meterlink::MeterCommand command, bool ignored);

    // A start or stop command, applied to the meter's parameter values.
    void command(meterlink::MeterCommand command, Clock::time_point now,
                 std::map<int, QString>& values);
    // Brings the countdown on 268 (and the result on 266 at its end) up to `now`.
    void advance(Clock::time_point now, std::map<int, QString>& values);

private:
    bool m_running = false;
    Clock::time_point m_end;
    int m_seconds = 30;
    QString m_result = QStringLiteral("0.42");
    bool m_ignoreStart = false;
    bool m_ignoreStop = false;
};

} // namespace virtualmeter
