#include "validation/ZTestHistory.h"

#include "tables/FileHelpers.h"
#include "validation/ValidationLog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace validation {

namespace {

// Digits only, as a whole; -1 when the text is empty, too long or holds anything else.
int digitsValue(QStringView text, int maxDigits) {
    if (text.isEmpty() || text.size() > maxDigits) {
        return -1;
    }
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool newerFirst(const HistoryRecord& a, const HistoryRecord& b) {
    return a.date != b.date ? a.date > b.date : a.time > b.time;
}

} // namespace

VerdictKind verdictKind(const QString& verdict) {
    // "Z-Test FAIL  " (two spaces) is the sensor-failure verdict; the others end in one space.
    if (verdict.startsWith(QLatin1String("Z-Test FAIL  "))) {
        return VerdictKind::SensorFailure;
    }
    const QString v = verdict.trimmed();
    if (v == QLatin1String("Z-Test PASS")) {
        return VerdictKind::Pass;
    }
    if (v == QLatin1String("Z-Test WARNING")) {
        return VerdictKind::Warning;
    }
    if (v == QLatin1String("Z-Test FAIL")) {
        return VerdictKind::Fail;
    }
    return VerdictKind::Other;
}

QDateTime HistoryRecord::when() const {
    return QDateTime(date, time);
}

MonthNames::MonthNames(const QList<QLocale>& locales) {
    QList<QLocale> all{QLocale::c()};
    all += locales;
    for (const QLocale& locale : all) {
        for (int m = 1; m <= 12; ++m) {
            for (const QString& name : {locale.monthName(m, QLocale::LongFormat),
                                        locale.standaloneMonthName(m, QLocale::LongFormat)}) {
                const QString lower = name.toLower();
                const bool known =
                    std::any_of(m_names.begin(), m_names.end(),
                                [&lower](const Name& n) { return n.lower == lower; });
                // The first language to name a month keeps it: English before the others.
                if (!lower.isEmpty() && !known) {
                    m_names.push_back({lower, m});
                }
            }
        }
    }
}

MonthNames MonthNames::usual() {
    QList<QLocale> locales{QLocale::system()};
    if (QLocale() != QLocale::system()) {
        locales << QLocale();
    }
    return MonthNames(locales);
}

int MonthNames::month(QStringView name) const {
    for (const Name& n : m_names) {
        if (name.compare(n.lower, Qt::CaseInsensitive) == 0) {
            return n.month;
        }
    }
    return 0;
}

std::optional<QDate> parseRecordDate(QStringView text, const MonthNames& months) {
    // "mmmm dd yyyy": the month name may hold spaces of its own in some languages, so the day
    // and the year are taken from the end.
    const QStringView t = text.trimmed();
    const qsizetype lastSpace = t.lastIndexOf(u' ');
    if (lastSpace < 0) {
        return std::nullopt;
    }
    const QStringView front = t.first(lastSpace).trimmed();
    const qsizetype daySpace = front.lastIndexOf(u' ');
    if (daySpace < 0) {
        return std::nullopt;
    }
    const int year = digitsValue(t.sliced(lastSpace + 1), 4);
    const int day = digitsValue(front.sliced(daySpace + 1), 2);
    const int month = months.month(front.first(daySpace).trimmed());
    if (year < 1000 || day < 1 || month == 0) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QTime> parseRecordTime(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.size() != 8 || t[2] != u':' || t[5] != u':') {
        return std::nullopt;
    }
    const QTime time(digitsValue(t.sliced(0, 2), 2), digitsValue(t.sliced(3, 2), 2),
                     digitsValue(t.sliced(6, 2), 2));
    return time.isValid() ? std::optional(time) : std::nullopt;
}

std::optional<double> recordValue(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty() || t.size() > 32) {
        return std::nullopt;
    }
    char buffer[32];
    qsizetype commas = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u',') {
            ++commas;
            buffer[i] = '.';
        } else if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-') {
            buffer[i] = static_cast<char>(c);
        } else {
            return std::nullopt; // "nan", "1e5", a grouping space: not what a record holds
        }
    }
    // A decimal comma only in the record's own shape: digits, the comma, exactly two digits.
    if (commas > 1 || (commas == 1 && (t.size() < 4 || t[t.size() - 3] != u','))) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = buffer + t.size();
    const auto [ptr, ec] = std::from_chars(buffer, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<HistoryRecord> parseRecord(QStringView line, const MonthNames& months) {
    QStringView fields[9];
    int count = 0;
    for (const QStringView field : line.tokenize(u'\t')) {
        if (count == 9) {
            return std::nullopt; // more than nine fields
        }
        fields[count++] = field;
    }
    if (count != 9) {
        return std::nullopt;
    }
    const auto date = parseRecordDate(fields[1], months);
    const auto time = parseRecordTime(fields[2]);
    const auto value = recordValue(fields[3]);
    if (!date || !time || !value) {
        return std::nullopt;
    }
    HistoryRecord r;
    r.serial = fields[0].trimmed().toString();
    r.date = *date;
    r.time = *time;
    r.value = *value;
    r.verdict = fields[4].toString();
    r.temperature = fields[5].trimmed().toString();
    r.performedBy = fields[6].trimmed().toString();
    r.tag = fields[7].trimmed().toString();
    r.comments = fields[8].trimmed().toString();
    return r;
}

int History::unreadLines() const {
    int n = 0;
    for (const LogSource& s : sources) {
        n += static_cast<int>(s.unreadLines.size());
    }
    return n;
}

QString History::unreadText() const {
    const int n = unreadLines();
    if (n == 0) {
        return {};
    }
    QStringList parts;
    for (const LogSource& s : sources) {
        if (s.unreadLines.isEmpty()) {
            continue;
        }
        QStringList numbers;
        for (const int line : s.unreadLines) {
            numbers << QString::number(line);
        }
        parts << QStringLiteral("%1 line%2 %3")
                     .arg(QFileInfo(s.path).fileName(),
                          s.unreadLines.size() == 1 ? QString() : QStringLiteral("s"),
                          numbers.join(QStringLiteral(", ")));
    }
    return QStringLiteral("%1 %2 could not be read: %3")
        .arg(QString::number(n), n == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
             parts.join(QStringLiteral("; ")));
}

QStringList History::unreadableFiles() const {
    QStringList files;
    for (const LogSource& s : sources) {
        if (!s.readable) {
            files << s.path;
        }
    }
    return files;
}

History readHistory(const QStringList& paths, const MonthNames& months) {
    History history;
    // The same record in two logs is the same line, unscrambled.
    QSet<QString> seen;
    for (const QString& path : paths) {
        LogSource source;
        source.path = path;
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
            source.readable = true;
            const QByteArray bytes = file.readAll();
            source.readable = file.error() == QFileDevice::NoError;
            int number = 0;
            const QByteArrayView all(bytes);
            for (qsizetype start = 0; start < all.size();) {
                qsizetype end = all.indexOf('\n', start);
                if (end < 0) {
                    end = all.size();
                }
                QByteArrayView raw = all.sliced(start, end - start);
                start = end + 1;
                ++number;
                if (raw.endsWith('\r')) {
                    raw.chop(1);
                }
                if (raw.trimmed().isEmpty()) {
                    // The empty lines after the header, or the end of the file.
                    continue;
                }
                const QString line = unscramble(fromWindows1252(raw.toByteArray()));
                if (number == 1 && line.startsWith(QLatin1String("Ser.Nb\t"))) {
                    continue; // the header
                }
                std::optional<HistoryRecord> record = parseRecord(line, months);
                if (!record) {
                    source.unreadLines << number;
                    continue;
                }
                ++source.records;
                if (seen.contains(line)) {
                    ++history.duplicates;
                    continue;
                }
                seen.insert(line);
                history.records.push_back(std::move(*record));
            }
        }
        history.sources.push_back(std::move(source));
    }
    return history;
}

std::vector<MeterSummary> meters(const History& history) {
    std::map<QString, MeterSummary> bySerial;
    for (const HistoryRecord& r : history.records) {
        MeterSummary& m = bySerial[r.serial];
        m.serial = r.serial;
        ++m.runs;
        const QDateTime when = r.when();
        if (!m.last.isValid() || when > m.last) {
            m.last = when;
        }
    }
    std::vector<MeterSummary> list;
    list.reserve(bySerial.size());
    for (auto& [serial, m] : bySerial) {
        list.push_back(std::move(m));
    }
    return list;
}

std::vector<HistoryRecord> runsOf(const History& history, const QString& serial) {
    std::vector<HistoryRecord> runs;
    for (const HistoryRecord& r : history.records) {
        if (r.serial == serial) {
            runs.push_back(r);
        }
    }
    std::stable_sort(runs.begin(), runs.end(), newerFirst);
    return runs;
}

namespace {

QString limitKey(const QString& serial) {
    // A serial is the meter's text: encoded, so a "/" in it is no settings group.
    return QStringLiteral("Z-Test Limits/") + QString::fromLatin1(QUrl::toPercentEncoding(
                                                  serial.isEmpty() ? QStringLiteral("-") : serial));
}

} // namespace

std::optional<double> storedLimit(QSettings& settings, const QString& serial) {
    bool ok = false;
    const double limit = QLocale::c().toDouble(settings.value(limitKey(serial)).toString(), &ok);
    return ok && std::isfinite(limit) && limit > 0 ? std::optional(limit) : std::nullopt;
}

void storeLimit(QSettings& settings, const QString& serial, double limit) {
    settings.setValue(limitKey(serial), QLocale::c().toString(limit, 'g', 10));
}

QByteArray historyCsv(const std::vector<HistoryRecord>& runs) {
    using tables::csvField;
    QString csv = QStringLiteral(
        "Serial,Date,Time,Z-Test value,Verdict,Temperature,Performed by,Tag,Comments\r\n");
    for (const HistoryRecord& r : runs) {
        csv += csvField(r.serial) + u',' + r.date.toString(Qt::ISODate) + u',' +
               r.time.toString(QStringLiteral("HH:mm:ss")) + u',' +
               QString::number(r.value, 'f', 2) + u',' + csvField(r.verdict.trimmed()) + u',' +
               csvField(r.temperature) + u',' + csvField(r.performedBy) + u',' + csvField(r.tag) +
               u',' + csvField(r.comments) + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

QByteArray metersCsv(const std::vector<MeterSummary>& list) {
    QString csv = QStringLiteral("Serial,Runs,Last date,Last time\r\n");
    for (const MeterSummary& m : list) {
        csv += tables::csvField(m.serial) + u',' + QString::number(m.runs) + u',' +
               m.last.date().toString(Qt::ISODate) + u',' +
               m.last.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

} // namespace validation
