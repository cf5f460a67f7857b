#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

namespace meterlink {
class SerialLink;
}
namespace app {
class Prompt;
}

namespace validation {

// What the operator typed for the record, and where the log goes.
struct ZTestEntries {
    QString performedBy;
    QString meterTag;
    QString comments;
    QString logPath;
};

// A poll's news for the window.
struct ZTestProgress {
    double value = 0;
    long long remaining = 1;
    long long first = 0; // the first countdown the meter reported: the run's 100 %
};

struct ZTestOutcome {
    enum class End {
        Refused,      // the log path check failed: nothing was sent
        Recorded,     // the record is in the log
        AppendFailed, // the run ended but its record could not be written
        Abandoned,    // the meter fell silent and the operator ended the run
        Cancelled,    // the program is closing
    };
    End end = End::Refused;
    QString resultText;   // empty when no verdict was reached
    QStringList fields;   // the record's nine fields
    ZTestEntries entries; // as recorded: empty boxes became a single space
};

// One validation run as sequential meter exchanges, for a conversation thread: start the
// meter's test, poll its countdown, stamp the date and time, judge, and append the record.
class ZTestRun {
public:
    ZTestRun(meterlink::SerialLink& link, app::Prompt& prompt);

    // After this long without a usable poll reply the operator is asked whether to go on.
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }
    // The PC's clock; tests set their own.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // `started` is called once the log path check has passed, `progress` after every poll.
    ZTestOutcome run(const ZTestEntries& entries, const std::function<void()>& started,
                     const std::function<void(const ZTestProgress&)>& progress);

    // Ends a run at its next poll without a record (the program is closing). Thread-safe.
    void cancel() { m_cancelled = true; }

private:
    meterlink::SerialLink& m_link;
    app::Prompt& m_prompt;
    std::chrono::milliseconds m_silenceLimit{30000};
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    std::atomic<bool> m_cancelled{false};
};

} // namespace validation
