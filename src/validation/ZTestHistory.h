#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace validation {

// What a run's verdict text says, for the marks of a chart and the colour of a row.
enum class VerdictKind { Pass, Warning, Fail, SensorFailure, Other };
[[nodiscard]] VerdictKind verdictKind(const QString& verdict);

// One validation record read back from a log: the nine fields, with its date, time and value
// read. The texts are kept as recorded (the verdict without its trailing spaces).
struct HistoryRecord {
    QString serial;
    QDate date; // the run's end, local date and time of the PC that ran it
    QTime time;
    double value = 0;
    QString verdict;
    QString temperature;
    QString performedBy;
    QString tag;
    QString comments;

    [[nodiscard]] QDateTime when() const;
    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

// The month names a record's date may carry: the English ones, and those of every locale given
// (full and stand-alone forms), compared without case.
class MonthNames {
public:
    explicit MonthNames(const QList<QLocale>& locales);
    // English and the desktop's language (and the program's default locale, when set apart).
    [[nodiscard]] static MonthNames usual();
    // 1 to 12, or 0 when the name is no month of these languages.
    [[nodiscard]] int month(QStringView name) const;

private:
    struct Name {
        QString lower;
        int month = 0;
    };
    std::vector<Name> m_names;
    std::vector<Name> m_written; // the names as the locales write them
};

// A record's date ("March 05 2024") and time ("14:07:31"); nothing when it does not read.
[[nodiscard]] std::optional<QDate> parseRecordDate(QStringView text, const MonthNames& months);
[[nodiscard]] std::optional<QTime> parseRecordTime(QStringView text);
// The record's Z-Test value ("0.42", "-1.50"), read in the "C" locale. The record writes it
// with two decimals and no grouping, in the decimal point of the PC that ran the test, so
// "0,42" is the same value; anything else does not read.
[[nodiscard]] std::optional<double> recordValue(QStringView text);

// The record of one unscrambled log line; nothing when it has not exactly nine fields or its
// date, time or value does not read.
[[nodiscard]] std::optional<HistoryRecord> parseRecord(QStringView line, const MonthNames& months);

// What was read from one log file.
struct LogSource {
    QString path;
    bool readable = false;
    int records = 0;        // records read, those also found in an earlier log included
    QList<int> unreadLines; // line numbers (from 1) of lines that are no record
};

// One or more logs read together. A record found in several logs (a log copied from another
// laptop) counts once.
struct History {
    std::vector<HistoryRecord> records; // in the order first read
    std::vector<LogSource> sources;
    int duplicates = 0;

    [[nodiscard]] int unreadLines() const;
    // "3 lines could not be read: log.txt lines 5, 9, 12"; empty when every line read.
    [[nodiscard]] QString unreadText() const;
    // The logs that could not be opened.
    [[nodiscard]] QStringList unreadableFiles() const;
};

// Reads the logs through the validation log's own decoding. The header line and empty lines
// are no records and are not counted as unread.
[[nodiscard]] History readHistory(const QStringList& paths, const MonthNames& months);

// A meter found in the logs.
struct MeterSummary {
    QString serial;
    int runs = 0;
    QDateTime last;
};

// The meters, by serial.
[[nodiscard]] std::vector<MeterSummary> meters(const History& history);
// One meter's runs, newest first.
[[nodiscard]] std::vector<HistoryRecord> runsOf(const History& history, const QString& serial);

// The meters, by serial, and where each one's records lie in the history, found in one pass: a
// window lists the meters and shows any one's runs without going over every record again.
struct MeterIndex {
    std::vector<MeterSummary> meters;
    std::vector<std::vector<std::size_t>> records; // per meter, in the history's order
};
[[nodiscard]] MeterIndex indexMeters(const History& history);
// The runs at `records` (one meter's, from its index), newest first.
[[nodiscard]] std::vector<HistoryRecord> runsAt(const History& history,
                                                const std::vector<std::size_t>& records);

// The last failure limit read from a meter, kept by serial in the settings, so its chart and
// trend keep the limit when that meter is not connected.
[[nodiscard]] std::optional<double> storedLimit(QSettings& settings, const QString& serial);
void storeLimit(QSettings& settings, const QString& serial, double limit);

// The runs as CSV: UTF-8, a header row, ISO dates, "." decimals, every text field through the
// program's CSV rule. Lines end with CR LF.
[[nodiscard]] QByteArray historyCsv(const std::vector<HistoryRecord>& runs);
// The meters as CSV, the same way.
[[nodiscard]] QByteArray metersCsv(const std::vector<MeterSummary>& list);

} // namespace validation
