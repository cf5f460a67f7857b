#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace validation {

// The verdict of a Z-Test: the text shown in the window and the text recorded in the log.
struct Verdict {
    QString result;
    QString verdict;
};

// Value against the meter's failure limit and the fixed warning threshold 0.8; a sensor
// failure overrides both. `sensorFailure` is the status word's bit 32.
[[nodiscard]] Verdict judgeZTest(double value, double limit, bool sensorFailure,
                                 const QString& decimalSeparator);

// "045 s", "1500 s".
[[nodiscard]] QString timeRemainingText(long long seconds);

// The number at a reply's 6th character on, when the reply is longer than six characters.
[[nodiscard]] bool replyNumber(const QString& reply, double& number);

// The date-time writes that stamp the run into the meter: year (last two digits), month, day,
// hour, minute, second.
[[nodiscard]] QStringList dateTimeWrites(const QDateTime& end);

// Five characters from the 5th of the temperature reply, then " C" or " F" by the unit reply.
[[nodiscard]] QString temperatureText(const QString& temperatureReply, const QString& unitReply);

// A box's text as recorded: an empty box is a single space.
[[nodiscard]] QString recordedEntry(const QString& text);

// The record's date ("March 05 2024", the locale's month name) and time ("14:07:31").
[[nodiscard]] QString recordDate(const QDateTime& end, const QLocale& locale);
[[nodiscard]] QString recordTime(const QDateTime& end);

} // namespace validation
