#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace meterlink {
class SerialLink;
}
namespace app {
class Prompt;
}

namespace validation {

// What the operator typed for the record.
struct RecordTexts {
    QString performedBy;
    QString meterTag;
    QString comments;
};

// A poll's news for the window.
struct ZTestProgress {
    std::optional<double> value; // nothing until the meter has given a value
    long long remaining = 1;
    long long first = 0; // the first countdown the meter reported: the run's 100 %
};

// How a run ended, and the record it left.
struct ZTestOutcome {
    enum class End {
        Refused,      // the log path check failed: nothing was sent
        Recorded,     // the record is in the log
        AppendFailed, // the run was judged but its record could not be written
        NotCompleted, // the meter never gave what a verdict needs: nothing recorded
        Stopped,      // the operator pressed Stop: not judged, nothing recorded or stamped
        Abandoned,    // the meter fell silent and the operator ended the run: nothing recorded
        Cancelled,    // the program is closing
    };
    End end = End::Refused;
    QString resultText; // the verdict shown, or why there is none; empty when refused or cancelled
    QString logPath;
    // The record's nine fields as written (Ser.Nb, Date, Time, Verify, PASS/FAIL, Temp,
    // Perform by, TAG, Comments); empty unless the run was judged.
    QStringList fields;

    [[nodiscard]] bool judged() const { return !fields.isEmpty(); }
};

// One validation run as sequential meter exchanges, for a conversation thread: start the
// meter's test, poll its countdown, stamp the date and time, judge, and append the record.
class ZTestRun {
public:
    ZTestRun(meterlink::SerialLink& link, app::Prompt& prompt);

    // After this long without a usable poll reply the operator is asked whether to go on; after
    // this long past Stop with the countdown still running the run gives up.
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }
    // The PC's clock; tests set their own.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The texts for the record. The run takes them once its polling is over, so what is typed
    // while it polls is recorded. Thread-safe.
    void setRecordTexts(const RecordTexts& texts);

    // `started` is called once the log path check has passed, `progress` after every poll.
    ZTestOutcome run(const QString& logPath, const std::function<void()>& started,
                     const std::function<void(const ZTestProgress&)>& progress);

    // The operator pressed Stop: polling goes on until the meter's countdown is over, but no
    // longer than the silence limit; then the run ends without a verdict, a record or a date
    // stamp in the meter. Thread-safe.
    void stop() { m_stopped = true; }
    // Ends a run at its next poll without a record (the program is closing). Thread-safe.
    void cancel() { m_cancelled = true; }

private:
    [[nodiscard]] RecordTexts recordTexts() const;

    meterlink::SerialLink& m_link;
    app::Prompt& m_prompt;
    std::chrono::milliseconds m_silenceLimit{30000};
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    mutable std::mutex m_textsMutex;
    RecordTexts m_texts;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_cancelled{false};
};

} // namespace validation
