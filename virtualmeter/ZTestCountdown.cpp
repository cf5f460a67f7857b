#include "ZTestCountdown.h"

namespace virtualmeter {

void ZTestCountdown::configure(int seconds, const QString& result) {
    m_seconds = seconds;
    m_result = result;
}

void ZTestCountdown::setIgnored(int command, bool ignored) {
    if (command == kStart) {
        m_ignoreStart = ignored;
    } else if (command == kStop) {
        m_ignoreStop = ignored;
    }
}

void ZTestCountdown::command(int code, Clock::time_point now, std::map<int, QString>& values) {
    if (code == kStart && !m_ignoreStart) {
        m_running = true;
        m_end = now + std::chrono::seconds(m_seconds);
        values[266] = m_result; // the difference is known early and held
        values[268] = QString::number(m_seconds);
    } else if (code == kStop && !m_ignoreStop) {
        m_running = false;
        values[268] = QStringLiteral("0");
    }
}

void ZTestCountdown::advance(Clock::time_point now, std::map<int, QString>& values) {
    if (!m_running) {
        return;
    }
    // Whole seconds still to go, counted up: 0 only once the countdown is over.
    const auto left = std::chrono::ceil<std::chrono::seconds>(m_end - now);
    if (left.count() <= 0) {
        m_running = false;
        values[268] = QStringLiteral("0");
        values[266] = m_result;
    } else {
        values[268] = QString::number(left.count());
    }
}

} // namespace virtualmeter
