#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace validation {

// The verdict of a Z-Test: the text shown in the window and the text recorded in the log. A run
// that cannot be judged has a result text that says why and no verdict to record.
struct Verdict {
    QString result;
    QString verdict;

    [[nodiscard]] bool judged() const { return !verdict.isEmpty(); }
};

// Value against the meter's failure limit and the fixed warning threshold 0.8; a sensor
// failure overrides both. `sensorFailure` is the status word's bit 32.
[[nodiscard]] Verdict judgeZTest(double value, double limit, bool sensorFailure,
                                 const QString& decimalSeparator);

// What a run heard from the meter. A reading the meter never gave stays empty: a run is judged
// only on what the meter said, never on a starting value of our own.
struct ZTestReadings {
    std::optional<double> value;     // parameter 266, read while the countdown ran
    std::optional<long long> status; // parameter 106, the latest status word read
    std::optional<double> limit;     // parameter 270
};

// Why a run ended without a verdict.
enum class NotCompleted { NoValue, NoStatus, NoLimit, NotStopped, Silent, NotStarted };

// "Z-Test not completed (no value read), not recorded".
[[nodiscard]] QString notCompletedText(NotCompleted reason);
// The result of a run the operator ended with Stop: it is neither judged nor recorded.
[[nodiscard]] QString stoppedText();

// The verdict of a run, or the not-completed text when the value, the status or the limit was
// never read.
[[nodiscard]] Verdict judgeRun(const ZTestReadings& readings, const QString& decimalSeparator);

// "045 s", "1500 s".
[[nodiscard]] QString timeRemainingText(long long seconds);

// The number at a reply's 6th character on, when the reply is longer than six characters and
// that text starts with a number ("NaN" and an empty value field are no number).
[[nodiscard]] bool replyNumber(const QString& reply, double& number);

// The date-time writes that stamp the run into the meter: year (last two digits), month, day,
// hour, minute, second.
[[nodiscard]] QStringList dateTimeWrites(const QDateTime& end);

// Five characters from the 5th of the temperature reply, then " C" or " F" by the unit reply
// (code 1 Celsius, another code Fahrenheit). What the meter did not give reads "----": the
// whole text without a temperature, the unit part without a unit code.
[[nodiscard]] QString temperatureText(const QString& temperatureReply, const QString& unitReply);

// A box's text as recorded: an empty box is a single space, and a TAB or line break pasted into
// it becomes a space, so it stays one field of one record.
[[nodiscard]] QString recordedEntry(const QString& text);

// The record's date ("March 05 2024", the locale's month name) and time ("14:07:31").
[[nodiscard]] QString recordDate(const QDateTime& end, const QLocale& locale);
[[nodiscard]] QString recordTime(const QDateTime& end);

} // namespace validation
