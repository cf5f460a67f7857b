/*
 * Runs a simulated Z-Test countdown and writes its progress into a parameter map the caller owns.
 * configure sets the next test's length and result, command starts or stops it, and advance,
 * called with the current time, updates the seconds left and ends the test when time runs out.
 */
#include "ZTestCountdown.h"

namespace virtualmeter {

void ZTestCountdown::configure(int seconds, const QString& result) {
    m_seconds = seconds;
    m_result = result;
}

namespace {

using meterlink::MeterCommand;

const int kResult = meterlink::number(meterlink::Parameter::zroPdiff);
const int kSecondsLeft = meterlink::number(meterlink::Parameter::ZroTimer);

} // namespace

void ZTestCountdown::setIgnored(MeterCommand command, bool ignored) {
    if (command == MeterCommand::StartZTest) {
        m_ignoreStart = ignored;
    } else if (command == MeterCommand::StopZTest) {
        m_ignoreStop = ignored;
    }
}

void ZTestCountdown::command(MeterCommand command, Clock::time_point now,
                             std::map<int, QString>& values) {
    if (command == MeterCommand::StartZTest && !m_ignoreStart) {
        m_running = true;
        // The end time is fixed here, so a configure call during a running test changes only the
        // next test.
        m_end = now + std::chrono::seconds(m_seconds);
        values[kResult] = m_result; // the difference is known early and held
        values[kSecondsLeft] = QString::number(m_seconds);
    } else if (command == MeterCommand::StopZTest && !m_ignoreStop) {
        m_running = false;
        values[kSecondsLeft] = QStringLiteral("0");
    }
}

void ZTestCountdown::advance(Clock::time_point now, std::map<int, QString>& values) {
    if (!m_running) {
        return;
    }
    // Whole seconds still to go, counted up: 0 only once the countdown is over.
    const auto left = std::chrono::ceil<std::chrono::seconds>(m_end - now);
    // With 0.4 s to go, ceil still shows 1. Once the end is reached or passed, the test finishes.
    if (left.count() <= 0) {
        m_running = false;
        values[kSecondsLeft] = QStringLiteral("0");
        values[kResult] = m_result;
    } else {
        values[kSecondsLeft] = QString::number(left.count());
    }
}

} // namespace virtualmeter
