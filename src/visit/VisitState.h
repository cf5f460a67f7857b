#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace visit {

// The files of a visit folder.
inline constexpr char kStateFile[] = "visit.json";
inline constexpr char kAsFoundFile[] = "as-found.json";
inline constexpr char kAsFoundReadingsFile[] = "as-found-readings.csv";
inline constexpr char kAsLeftFile[] = "as-left.json";
inline constexpr char kAsLeftReadingsFile[] = "as-left-readings.csv";
inline constexpr char kChangesFile[] = "changes.csv";
inline constexpr char kTraceFile[] = "trace.txt";
inline constexpr char kReportFile[] = "report.pdf";
inline constexpr char kSumsFile[] = "SHA256SUMS";

// How far a visit has come: as found recorded, as left recorded, report made.
enum class Stage { Found, Left, Finished };

// A file of the folder as the visit wrote it. The trace grows until the visit ends, so its
// digest is known only then.
struct FileEntry {
    QString name;
    QString sha256; // lower-case hex; empty while the file still grows
    qint64 size = 0;
};

struct AlarmSeen {
    QString text;
    QDateTime first;
};

// A Z-Test run that ended while the visit was open.
struct ZTestNote {
    QDateTime time;
    bool judged = false;
    bool recorded = false; // its record is in the validation log
    QString verdict;       // the record's texts as written; empty when not judged
    QString value;
    QString date;
    QString clock;
    QString result; // the result shown, or why the run has no verdict
    QString logPath;
};

// A certificate or a data-log workbook the program made while the visit was open, and its copy
// in the folder (empty until copied).
struct FileNote {
    QDateTime time;
    QString source;
    QString copy;
};

// The trace's first write error: nothing the link said after it reached trace.txt.
struct TraceStop {
    QDateTime time;
    QString error;
};

// The visit as its state file keeps it: written whole after every change, so a visit that a
// crash interrupted is continued from what it says.
struct VisitState {
    QString model;
    QString serial;
    QString firmware;
    QString technician;
    QString site;
    QString program;
    QDateTime started; // as found
    QDateTime asLeft;
    QDateTime ended; // the report
    Stage stage = Stage::Found;
    std::vector<FileEntry> files;
    std::vector<AlarmSeen> alarms;
    std::vector<ZTestNote> zTests;
    std::vector<FileNote> certificates;
    std::vector<FileNote> workbooks;
    std::optional<TraceStop> traceStopped; // the trace has a gap from then on
};

[[nodiscard]] QByteArray toJson(const VisitState& state);
// Reads a state file; on failure `error` says what is wrong.
[[nodiscard]] std::optional<VisitState> fromJson(const QByteArray& json, QString& error);

// The state file of `folder`; a missing or damaged one says so.
[[nodiscard]] std::optional<VisitState> readState(const QString& folder, QString& error);
// Writes the state file whole or not at all.
[[nodiscard]] bool writeState(const QString& folder, const VisitState& state);

// True for a name the visit may give one of its files: a plain name of the folder (ASCII
// letters, digits, "-", "_" and "." only, not starting with "."), never a path. A state file
// that names anything else is refused, so nothing it says reaches outside the folder.
[[nodiscard]] bool isPlainFileName(const QString& name);
// The names the visit writes itself (the state file, the configurations, the readings, the
// changes, the trace, the report and SHA256SUMS): no copy of another file takes one of them.
[[nodiscard]] bool isVisitFileName(const QString& name);

// Notes a file the visit wrote, replacing an earlier entry of the same name.
void setFile(VisitState& state, const FileEntry& entry);
[[nodiscard]] const FileEntry* fileEntry(const VisitState& state, const QString& name);
// Notes the alarms seen at `now`; true when one of them is new to the visit.
bool noteAlarms(VisitState& state, const QStringList& alarms, const QDateTime& now);

// "<serial>_<yyyy-mm-dd_hhmm>": the name of a new visit's folder, fit for every file system.
[[nodiscard]] QString folderName(const QString& serial, const QDateTime& start);

// Local date and time as the visit's files and report write it: 2024-03-05 14:07 +01:00.
[[nodiscard]] QString timeText(const QDateTime& time);

} // namespace visit
