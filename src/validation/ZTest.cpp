/*
 * Judges a Z-Test run from the meter's readings and builds the texts and requests around it. These
 * are the verdict pair, the reasons a run was not completed, the remaining-time and temperature
 * texts, the date and time writes sent to the meter, and the fields a record holds. judgeRun
 * checks the readings in the order value, status, limit, and only then hands them to judgeZTest,
 * whose thresholds decide pass, warning or fail.
 */
#include "validation/ZTest.h"

#include "link/Protocol.h"
#include "tables/NumberFormat.h"
#include "validation/ValidationLog.h"

#include <array>
#include <cmath>

namespace validation {

Verdict judgeZTest(double value, double limit, bool sensorFailure,
                   const QString& decimalSeparator) {
    const QString shown = tables::MaskFormat(value, u"0.##", decimalSeparator);
    // A sensor failure wins over any value, and its texts carry no number.
    if (sensorFailure) {
        return {QStringLiteral("Z-Test FAIL  (Sensor failure)"), QStringLiteral("Z-Test FAIL  ")};
    }
    // Compared on the absolute value before the warning test: with limit 1.5, both 1.5 and -1.6
    // fail, and -1.2 is a warning since 1.2 > 0.8.
    if (std::abs(value) >= limit) {
        return {QStringLiteral("Z-Test Fail (") + shown + u')', QStringLiteral("Z-Test FAIL ")};
    }
    if (std::abs(value) > 0.8) {
        return {QStringLiteral("Z-Test Warning (") + shown + u')',
                QStringLiteral("Z-Test WARNING ")};
    }
    // Exactly 0.8 still passes, as the warning test is strict.
    return {QStringLiteral("Z-Test Pass (") + shown + u')', QStringLiteral("Z-Test PASS ")};
}

QString notCompletedText(NotCompleted reason) {
    // In the order of NotCompleted.
    static constexpr std::array<const char*, 6> kWhy = {"no value read", "no status read",
                                                        "no limit read", "meter did not stop",
                                                        "meter silent",  "meter did not start"};
    // at throws std::out_of_range for any reason value of 6 or more, so NotCompleted and kWhy must
    // grow together.
    return QStringLiteral("Z-Test not completed (%1), not recorded")
        .arg(QLatin1String(kWhy.at(static_cast<std::size_t>(reason))));
}

QString stoppedText() {
    return QStringLiteral("Z-Test stopped, not recorded");
}

Verdict judgeRun(const ZTestReadings& readings, const QString& decimalSeparator) {
    if (!readings.value) {
        return {notCompletedText(NotCompleted::NoValue), {}};
    }
    if (!readings.status) {
        return {notCompletedText(NotCompleted::NoStatus), {}};
    }
    // The status bit of value 32 flags a sensor failure.
    const bool sensorFailure = (*readings.status & 32) != 0;
    if (!readings.limit && !sensorFailure) { // a sensor failure needs no limit
        return {notCompletedText(NotCompleted::NoLimit), {}};
    }
    // The 0 limit reaches judgeZTest only with a sensor failure, which returns before the limit is
    // compared.
    return judgeZTest(*readings.value, readings.limit.value_or(0), sensorFailure, decimalSeparator);
}

QString timeRemainingText(long long seconds) {
    return tables::MaskFormat(static_cast<double>(seconds), u"000") + QStringLiteral(" s");
}

bool replyNumber(const QString& reply, double& number) {
    // Replies of six characters or fewer are refused before valueAtSixth runs. number is left
    // unchanged whenever false is returned.
    if (reply.size() <= 6) {
        return false;
    }
    const std::optional<double> read = tables::LeadingNumberIfAny(meterlink::valueAtSixth(reply));
    if (read) {
        number = *read;
    }
    return read.has_value();
}

QStringList dateTimeWrites(const QDateTime& end) {
    const QDate d = end.date();
    const QTime t = end.time();
    using meterlink::Parameter;
    using meterlink::plainSetRequest;
    // The year is sent without its first two digits, and the six requests are listed from year to
    // second.
    return {plainSetRequest(Parameter::ZTestYear, QString::number(d.year()).mid(2)),
            plainSetRequest(Parameter::ZTestMonth, d.month()),
            plainSetRequest(Parameter::ZTestDay, d.day()),
            plainSetRequest(Parameter::ZTestHour, t.hour()),
            plainSetRequest(Parameter::ZTestMinute, t.minute()),
            plainSetRequest(Parameter::ZTestSecond, t.second())};
}

QString temperatureText(const QString& temperatureReply, const QString& unitReply) {
    const QString notRead = QStringLiteral("----");
    // No reply, or one whose value is "NaN" or no number, is no temperature.
    if (!tables::LeadingNumberIfAny(meterlink::valueAtSixth(temperatureReply))) {
        return notRead;
    }
    QString unit = notRead;
    if (const auto code = tables::LeadingNumberIfAny(meterlink::valueAtSixth(unitReply))) {
        // Unit code 1 gives C and any other number gives F. An unreadable unit reply leaves "----"
        // after the value.
        unit = *code == 1 ? QStringLiteral("C") : QStringLiteral("F");
    }
    // The shown value is the five characters from index 4 of the reply, as the meter sent them.
    return temperatureReply.mid(4, 5) + u' ' + unit;
}

QString recordedEntry(const QString& text) {
    // An empty entry is recorded as one space, so the field is never empty.
    return text.isEmpty() ? QStringLiteral(" ") : recordField(text);
}

QString recordDate(const QDateTime& end, const QLocale& locale) {
    // MMMM gives the month's full name in the given locale, so the same date reads differently
    // under different locales.
    return locale.toString(end.date(), QStringLiteral("MMMM dd yyyy"));
}

QString recordTime(const QDateTime& end) {
    return end.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace validation
