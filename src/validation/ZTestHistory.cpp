#include "validation/ZTestHistory.h"

#include "tables/FileHelpers.h"
#include "validation/ValidationLog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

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
                if (!name.isEmpty() &&
                    std::none_of(m_written.begin(), m_written.end(),
                                 [&name](const Name& n) { return n.lower == name; })) {
                    m_written.push_back({name, m});
                }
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
    // Most dates carry the name as the locale writes it, which a plain comparison finds fast;
    // only then is case ignored.
    for (const Name& n : m_written) {
        if (name == n.lower) {
            return n.month;
        }
    }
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

namespace {

// The texts of a log repeat from record to record (the serials, the verdicts, the technicians):
// each is kept once and shared, which saves most of the allocations of a large log.
class TextPool {
public:
    QString text(QStringView view) {
        if (view.isEmpty()) {
            return {};
        }
        if (const auto it = m_texts.constFind(view); it != m_texts.constEnd()) {
            return it.value();
        }
        QString text = view.toString();
        m_texts.insert(QStringView(text), text); // the key views the value's own characters
        return text;
    }

private:
    QHash<QStringView, QString> m_texts;
};

// Fills `r` from a line's nine fields; false when they are no record.
bool parseFields(const QStringView (&fields)[9], const MonthNames& months, TextPool& pool,
                 HistoryRecord& r) {
    const auto date = parseRecordDate(fields[1], months);
    const auto time = parseRecordTime(fields[2]);
    const auto value = recordValue(fields[3]);
    if (!date || !time || !value) {
        return false;
    }
    r.serial = pool.text(fields[0].trimmed());
    r.date = *date;
    r.time = *time;
    r.value = *value;
    r.verdict = pool.text(fields[4]);
    r.temperature = pool.text(fields[5].trimmed());
    r.performedBy = pool.text(fields[6].trimmed());
    r.tag = pool.text(fields[7].trimmed());
    r.comments = pool.text(fields[8].trimmed());
    return true;
}

// Fills `r` from a line; false when the line is no record.
bool parseLine(QStringView line, const MonthNames& months, TextPool& pool, HistoryRecord& r) {
    QStringView fields[9];
    int count = 0;
    for (const QStringView field : line.tokenize(u'\t')) {
        if (count == 9) {
            return false; // more than nine fields
        }
        fields[count++] = field;
    }
    return count == 9 && parseFields(fields, months, pool, r);
}

// Each byte of a log to the character it stands for once decoded and unscrambled, taken once
// from the log's own decoding: both map one byte to one character whatever its neighbours, so
// a line is decoded in one pass into a buffer that is used again for the next.
const std::array<char16_t, 256>& byteCharacters() {
    static const std::array<char16_t, 256> characters = [] {
        QByteArray bytes(256, '\0');
        for (int b = 0; b < 256; ++b) {
            bytes[b] = static_cast<char>(b);
        }
        const QString decoded = unscramble(fromWindows1252(bytes));
        std::array<char16_t, 256> table{};
        for (int b = 0; b < 256 && b < decoded.size(); ++b) {
            table.at(static_cast<std::size_t>(b)) = decoded.at(b).unicode();
        }
        return table;
    }();
    return characters;
}

// Decodes `raw` into `line` and splits it at its tabs on the way; the number of fields, or 10
// when there are more than nine (the fields past the ninth are not kept).
int decodeFields(QByteArrayView raw, QString& line, QStringView (&fields)[9]) {
    const std::array<char16_t, 256>& characters = byteCharacters();
    line.resize(raw.size());
    char16_t* out = reinterpret_cast<char16_t*>(line.data());
    const auto* in = reinterpret_cast<const unsigned char*>(raw.data());
    const qsizetype size = raw.size();
    int count = 0;
    qsizetype fieldStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = characters[in[i]];
        out[i] = c;
        if (c == u'\t') {
            if (count == 9) {
                return 10;
            }
            fields[count++] = QStringView(out + fieldStart, i - fieldStart);
            fieldStart = i + 1;
        }
    }
    if (count == 9) {
        return 10;
    }
    fields[count++] = QStringView(out + fieldStart, size - fieldStart);
    return count;
}

// The records of one read take their texts from one pool, so equal texts share their characters
// and a text's address stands for its content: hashing the addresses groups equal records as
// hashing the texts would, without going over every character again.
std::size_t recordHash(const HistoryRecord& r) {
    return qHashMulti(0, r.serial.constData(), r.date.toJulianDay(), r.time.msecsSinceStartOfDay(),
                      r.value, r.verdict.constData(), r.temperature.constData(),
                      r.performedBy.constData(), r.tag.constData(), r.comments.constData());
}

} // namespace

std::optional<HistoryRecord> parseRecord(QStringView line, const MonthNames& months) {
    TextPool pool;
    HistoryRecord r;
    return parseLine(line, months, pool, r) ? std::optional(std::move(r)) : std::nullopt;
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

namespace {

// Removes the records found before in the same or an earlier log, keeping the first of each.
// Records with the same hash of their fields are compared whole, so two runs are never taken
// for one; sorting the hashes costs less than a hash table for a large log.
int dropCopies(std::vector<HistoryRecord>& records) {
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    keys.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        keys.emplace_back(recordHash(records[i]), i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<bool> copy(records.size(), false);
    int copies = 0;
    for (std::size_t a = 0; a < keys.size();) {
        std::size_t b = a + 1;
        while (b < keys.size() && keys[b].first == keys[a].first) {
            ++b;
        }
        for (std::size_t j = a + 1; j < b; ++j) {
            for (std::size_t k = a; k < j; ++k) {
                if (!copy[keys[k].second] && records[keys[k].second] == records[keys[j].second]) {
                    copy[keys[j].second] = true;
                    ++copies;
                    break;
                }
            }
        }
        a = b;
    }
    if (copies > 0) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!copy[i]) {
                records[kept++] = std::move(records[i]);
            }
        }
        records.resize(kept);
    }
    return copies;
}

} // namespace

History readHistory(const QStringList& paths, const MonthNames& months) {
    History history;
    TextPool pool;
    QString line;
    QStringView fields[9];
    for (const QString& path : paths) {
        LogSource source;
        source.path = path;
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            source.readable = file.error() == QFileDevice::NoError;
            int number = 0;
            const QByteArrayView all(bytes);
            // A record line is some 90 bytes: room for them all at once.
            history.records.reserve(history.records.size() +
                                    static_cast<std::size_t>(bytes.size() / 64) + 1);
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
                const int count = decodeFields(raw, line, fields);
                if (number == 1 && line.startsWith(QLatin1String("Ser.Nb\t"))) {
                    continue; // the header
                }
                history.records.emplace_back();
                if (count != 9 || !parseFields(fields, months, pool, history.records.back())) {
                    history.records.pop_back();
                    source.unreadLines << number;
                    continue;
                }
                ++source.records;
            }
        }
        history.sources.push_back(std::move(source));
    }
    history.duplicates = dropCopies(history.records);
    return history;
}

std::vector<MeterSummary> meters(const History& history) {
    // The newest run of each meter by its date and time as written: a local date-time is made
    // once per meter, not once per record, since each asks the time zone rules.
    struct Newest {
        int runs = 0;
        QDate date;
        QTime time;
    };
    QHash<QString, Newest> bySerial;
    for (const HistoryRecord& r : history.records) {
        Newest& n = bySerial[r.serial];
        ++n.runs;
        if (n.runs == 1 || r.date > n.date || (r.date == n.date && r.time > n.time)) {
            n.date = r.date;
            n.time = r.time;
        }
    }
    std::vector<MeterSummary> list;
    list.reserve(static_cast<std::size_t>(bySerial.size()));
    for (auto it = bySerial.cbegin(); it != bySerial.cend(); ++it) {
        list.push_back({it.key(), it->runs, QDateTime(it->date, it->time)});
    }
    std::sort(list.begin(), list.end(),
              [](const MeterSummary& a, const MeterSummary& b) { return a.serial < b.serial; });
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

MeterIndex indexMeters(const History& history) {
    struct Meter {
        std::vector<std::size_t> records;
        QDate date;
        QTime time;
    };
    QHash<QString, Meter> bySerial;
    for (std::size_t i = 0; i < history.records.size(); ++i) {
        const HistoryRecord& r = history.records[i];
        Meter& m = bySerial[r.serial];
        if (m.records.empty() || r.date > m.date || (r.date == m.date && r.time > m.time)) {
            m.date = r.date;
            m.time = r.time;
        }
        m.records.push_back(i);
    }
    std::vector<QString> serials(bySerial.keyBegin(), bySerial.keyEnd());
    std::sort(serials.begin(), serials.end());
    MeterIndex index;
    index.meters.reserve(serials.size());
    index.records.reserve(serials.size());
    for (const QString& serial : serials) {
        Meter& m = bySerial[serial];
        index.meters.push_back(
            {serial, static_cast<int>(m.records.size()), QDateTime(m.date, m.time)});
        index.records.push_back(std::move(m.records));
    }
    return index;
}

std::vector<HistoryRecord> runsAt(const History& history, const std::vector<std::size_t>& records) {
    std::vector<HistoryRecord> runs;
    runs.reserve(records.size());
    for (const std::size_t i : records) {
        runs.push_back(history.records.at(i));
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
