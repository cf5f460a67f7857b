#include "validation/ZTest.h"

#include "tables/NumberFormat.h"

#include <cmath>

namespace validation {

Verdict judgeZTest(double value, double limit, bool sensorFailure,
                   const QString& decimalSeparator) {
    const QString shown = tables::MaskFormat(value, u"0.##", decimalSeparator);
    if (sensorFailure) {
        return {QStringLiteral("Z-Test FAIL  (Sensor failure)"), QStringLiteral("Z-Test FAIL  ")};
    }
    if (std::abs(value) >= limit) {
        return {QStringLiteral("Z-Test Fail (") + shown + u')', QStringLiteral("Z-Test FAIL ")};
    }
    if (std::abs(value) > 0.8) {
        return {QStringLiteral("Z-Test Warning (") + shown + u')',
                QStringLiteral("Z-Test WARNING ")};
    }
    return {QStringLiteral("Z-Test Pass (") + shown + u')', QStringLiteral("Z-Test PASS ")};
}

QString timeRemainingText(long long seconds) {
    return tables::MaskFormat(static_cast<double>(seconds), u"000") + QStringLiteral(" s");
}

bool replyNumber(const QString& reply, double& number) {
    if (reply.size() <= 6) {
        return false;
    }
    number = tables::LeadingNumber(QStringView(reply).mid(5));
    return true;
}

QStringList dateTimeWrites(const QDateTime& end) {
    const QDate d = end.date();
    const QTime t = end.time();
    return {QStringLiteral("S 257 ") + QString::number(d.year()).mid(2) + u'\r',
            QStringLiteral("S 258 %1\r").arg(d.month()),
            QStringLiteral("S 259 %1\r").arg(d.day()),
            QStringLiteral("S 260 %1\r").arg(t.hour()),
            QStringLiteral("S 261 %1\r").arg(t.minute()),
            QStringLiteral("S 262 %1\r").arg(t.second())};
}

QString temperatureText(const QString& temperatureReply, const QString& unitReply) {
    const bool celsius = unitReply.size() >= 6 && unitReply.at(5) == u'1';
    return temperatureReply.mid(4, 5) + (celsius ? QStringLiteral(" C") : QStringLiteral(" F"));
}

QString recordedEntry(const QString& text) {
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

QString recordDate(const QDateTime& end, const QLocale& locale) {
    return locale.toString(end.date(), QStringLiteral("MMMM dd yyyy"));
}

QString recordTime(const QDateTime& end) {
    return end.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace validation
