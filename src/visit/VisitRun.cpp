/*
 * Carries a service visit through its steps in one folder. beginVisit writes the as-found files,
 * then recordAsLeft writes the as-left files and changes, while the trace, certificates and
 * workbooks are added along the way, and finishVisit checks, seals and makes the report. Each step
 * takes the VisitState and returns it in a StepResult. The data files are written before the state
 * file that names them. Unfinished visits are kept in the settings as a newline-separated list of
 * canonical folder paths, added on begin and removed once the report is made.
 */
#include "visit/VisitRun.h"

#include "app/AppInfo.h"
#include "config/ConfigTransfer.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "link/TraceFile.h"
#include "visit/Changes.h"
#include "visit/Report.h"
#include "visit/VisitFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <iterator>

namespace visit {

namespace {

// The settings key is "Service Visit/Open"; its value is the newline-joined list of open folders.
const QString kSection = QStringLiteral("Service Visit");
const QString kOpenKey = QStringLiteral("Open");

// Hands back the state it is given, so the caller keeps the state as it was before the step.
StepResult failed(VisitState state, const QString& error) {
    return {false, error, std::move(state)};
}

// Writes the step's files; the state names each one written.
bool writeFiles(const QString& folder, VisitState& state,
                const std::vector<std::pair<QString, QByteArray>>& files, QString& error) {
    // The files come first and the state file last. If the third file fails, the first two stay on
    // disk but the state file is not rewritten, so it still names only what it named before.
    for (const auto& [name, data] : files) {
        const std::optional<FileEntry> entry = writeFolderFile(folder, name, data);
        if (!entry) {
            error = QStringLiteral("%1 cannot be written in %2.").arg(name, folder);
            return false;
        }
        setFile(state, *entry);
    }
    if (!writeState(folder, state)) {
        error =
            QStringLiteral("%1 cannot be written in %2.").arg(QLatin1String(kStateFile), folder);
        return false;
    }
    return true;
}

QStringList openVisits() {
    // SkipEmptyParts turns a missing or empty value into an empty list.
    return QSettings()
        .value(kSection + u'/' + kOpenKey)
        .toString()
        .split(u'\n', Qt::SkipEmptyParts);
}

void setOpenVisits(const QStringList& folders) {
    QSettings settings;
    // An empty list removes the key rather than storing an empty string.
    if (folders.isEmpty()) {
        settings.remove(kSection + u'/' + kOpenKey);
    } else {
        settings.setValue(kSection + u'/' + kOpenKey, folders.join(u'\n'));
    }
}

// Writes SHA256SUMS with the digest the ending state file has, then that state file: from now
// on the state's digest is fixed, and a report made again checks the state file against it.
bool sealState(const QString& folder, const VisitState& state, QString& error) {
    // The digest is taken from the same JSON bytes written below, so SHA256SUMS and the state file
    // agree. If the state file cannot be written, the new SHA256SUMS is removed again, so it never
    // fixes a state that was not written.
    const QByteArray json = toJson(state);
    std::vector<FileEntry> files = state.files;
    files.push_back(
        {QLatin1String(kStateFile),
         QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex()),
         json.size()});
    if (!writeFolderFile(folder, QLatin1String(kSumsFile), sha256Sums(files))) {
        error = QStringLiteral("%1 cannot be written in %2.").arg(QLatin1String(kSumsFile), folder);
        return false;
    }
    if (!writeFolderFile(folder, QLatin1String(kStateFile), json)) {
        QFile::remove(QDir(folder).filePath(QLatin1String(kSumsFile)));
        error =
            QStringLiteral("%1 cannot be written in %2.").arg(QLatin1String(kStateFile), folder);
        return false;
    }
    return true;
}

QString canonical(const QString& folder) {
    // Resolving to one canonical path lets the same folder, reached by different paths, match one
    // entry. A folder that does not exist has no canonical path and falls back to its absolute
    // path.
    const QString path = QFileInfo(folder).canonicalFilePath();
    return path.isEmpty() ? QFileInfo(folder).absoluteFilePath() : path;
}

} // namespace

MeterRecord readMeterRecord(meterlink::ParameterAccess& params) {
    MeterRecord record;
    record.config = config::readMeterConfig(params, record.error);
    if (record.config) {
        // The snapshot is read only after the configuration was read in full.
        record.snapshot = readSnapshot(params.serialLink());
    }
    return record;
}

std::optional<QString> readMeterSerial(meterlink::SerialLink& link) {
    QString reply;
    if (!link.SendCommand(meterlink::readRequest(34), reply)) {
        return std::nullopt;
    }
    // The reply's value field is trimmed, so a meter without a serial gives an empty string rather
    // than nothing.
    return meterlink::valueField(reply).trimmed();
}

QString otherMeter(const std::optional<QString>& connected, const VisitState& state) {
    if (!connected) {
        return QStringLiteral("The meter does not answer, so it cannot be told whether it is the "
                              "visit's meter %1.")
            .arg(state.serial);
    }
    if (*connected != state.serial) {
        return QStringLiteral("This is meter %1, not the visit's meter %2.")
            .arg(connected->isEmpty() ? QStringLiteral("without a serial number") : *connected,
                 state.serial);
    }
    return {};
}

QString newFolderProblem(const QString& folder) {
    const QFileInfo info(folder);
    // An existing state file is checked first, so its message wins over "not empty". A folder that
    // does not exist lists nothing and passes. Hidden and system entries count too; with 8
    // entries, 5 are named followed by "and 3 more".
    if (QFileInfo::exists(QDir(folder).filePath(QLatin1String(kStateFile)))) {
        return QStringLiteral("%1 already holds a service visit: continue it, or begin the new "
                              "one in a new or empty folder.")
            .arg(folder);
    }
    if (info.exists() && !info.isDir()) {
        return QStringLiteral("%1 is a file, not a folder.").arg(folder);
    }
    // The visit's files would replace what is there (a trace, a report, a list of sums).
    constexpr qsizetype kNamed = 5;
    const QStringList there = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    if (!there.isEmpty()) {
        QString names = there.mid(0, kNamed).join(QStringLiteral(", "));
        if (there.size() > kNamed) {
            names += QStringLiteral(" and %1 more").arg(there.size() - kNamed);
        }
        return QStringLiteral("%1 is not empty (it holds %2): a visit begins in a new or empty "
                              "folder.")
            .arg(folder, names);
    }
    return {};
}

StepResult beginVisit(const QString& folder, const MeterRecord& record, const QString& technician,
                      const QString& site) {
    VisitState state;
    if (!record.config) {
        return failed(state, record.error);
    }
    const config::MeterConfig& c = *record.config;
    // A visit is found again, continued and ended by its meter's serial number.
    if (c.serial.trimmed().isEmpty()) {
        return failed(state, QStringLiteral("The meter gave no serial number: a visit cannot "
                                            "begin without one."));
    }
    if (const QString problem = newFolderProblem(folder); !problem.isEmpty()) {
        return failed(state, problem);
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        return failed(state, QStringLiteral("The folder %1 cannot be made.").arg(folder));
    }
    state.model = c.model;
    state.serial = c.serial.trimmed();
    state.firmware = c.firmware.trimmed();
    state.technician = technician.trimmed();
    state.site = site.trimmed();
    state.program = app::AppTitle();
    // The snapshot's time is used when it is valid, else the time saved in the configuration.
    state.started = record.snapshot.time.isValid() ? record.snapshot.time : c.saved;
    noteAlarms(state, record.snapshot.alarms, record.snapshot.time);
    QString error;
    if (!writeFiles(folder, state,
                    {{QLatin1String(kAsFoundFile), config::toJson(c)},
                     {QLatin1String(kAsFoundReadingsFile), snapshotCsv(record.snapshot).toUtf8()}},
                    error)) {
        return failed(state, error);
    }
    // The folder is listed as open only after its files are written.
    rememberOpenVisit(folder);
    return {true, {}, state};
}

StepResult recordAsLeft(const QString& folder, VisitState state, const MeterRecord& record) {
    if (!record.config) {
        return failed(std::move(state), record.error);
    }
    if (state.stage == Stage::Finished) {
        return failed(std::move(state), QStringLiteral("The visit is finished."));
    }
    if (const QString other = otherMeter(record.config->serial.trimmed(), state);
        !other.isEmpty()) {
        return failed(std::move(state), other);
    }
    QString error;
    // The as-found side is read from the folder's file, not from memory, so changes.csv compares
    // against what the visit wrote. Calling this again overwrites the three as-left files and
    // keeps the stage at Left.
    const std::optional<config::MeterConfig> found =
        config::readConfigFile(QDir(folder).filePath(QLatin1String(kAsFoundFile)), error);
    if (!found) {
        return failed(std::move(state), QLatin1String(kAsFoundFile) + u' ' + error);
    }
    const std::vector<ChangeRow> changes = changedSettings(*found, *record.config);
    noteAlarms(state, record.snapshot.alarms, record.snapshot.time);
    state.asLeft = record.snapshot.time.isValid() ? record.snapshot.time : record.config->saved;
    state.stage = Stage::Left;
    if (!writeFiles(folder, state,
                    {{QLatin1String(kAsLeftFile), config::toJson(*record.config)},
                     {QLatin1String(kAsLeftReadingsFile), snapshotCsv(record.snapshot).toUtf8()},
                     {QLatin1String(kChangesFile), changesCsv(changes).toUtf8()}},
                    error)) {
        return failed(std::move(state), error);
    }
    return {true, {}, std::move(state)};
}

bool openTraceFile(const QString& folder, VisitState& state, meterlink::TraceFile& trace,
                   QString& error) {
    if (state.stage == Stage::Finished) {
        error = QStringLiteral("The visit is finished.");
        return false;
    }
    const QString name = QLatin1String(kTraceFile);
    // The first open starts an empty trace and names it in the state with no digest and size 0;
    // later opens append. If the state file cannot be written, the trace is closed so nothing is
    // written to a file the state does not name.
    const bool named = fileEntry(state, name) != nullptr;
    QString why;
    if (!trace.open(QDir(folder).filePath(name), &why,
                    named ? meterlink::TraceFile::Start::Append
                          : meterlink::TraceFile::Start::Empty)) {
        error = QStringLiteral("%1 cannot be written in %2: %3").arg(name, folder, why);
        return false;
    }
    if (!named) {
        setFile(state, FileEntry{name, {}, 0});
        if (!writeState(folder, state)) {
            trace.close();
            error = QStringLiteral("%1 cannot be written in %2.")
                        .arg(QLatin1String(kStateFile), folder);
            return false;
        }
    }
    return true;
}

bool openTrace(const QString& folder, VisitState& state, meterlink::TraceFile& trace,
               meterlink::SerialLink& link, QString& error) {
    if (!openTraceFile(folder, state, trace, error)) {
        return false;
    }
    link.attach(trace);
    return true;
}

void closeTrace(meterlink::TraceFile& trace, meterlink::SerialLink& link) {
    if (trace.isOpen()) {
        // Once detached, the link delivers nothing more to the file.
        link.detach(trace);
        trace.close();
    }
}

StepResult finishVisit(const QString& folder, VisitState state) {
    // Found is refused; Left is checked, given the trace digest and sealed; Finished was sealed
    // already, so it goes straight to the report. Up to the seal, failures return `left`. If the
    // report fails after sealing, the finished state is returned and the folder stays listed as
    // open.
    if (state.stage == Stage::Found) {
        return failed(std::move(state),
                      QStringLiteral("Record the meter as left before the report is made."));
    }
    if (state.stage == Stage::Left) {
        const VisitState left = state; // what the state file holds until it says finished
        // A file missing or altered is named, and the visit stays open. Every copy was made
        // when its file was noted: nothing outside the folder is read now.
        const FolderCheck check = checkFiles(folder, state);
        if (!check.problems.isEmpty()) {
            return failed(left, check.problems.join(u'\n'));
        }
        // The trace has ended with the visit: from now on its digest holds.
        if (fileEntry(state, QLatin1String(kTraceFile)) != nullptr) {
            // If the trace cannot be read now, its entry keeps its empty digest.
            if (const auto entry = entryOf(folder, QLatin1String(kTraceFile))) {
                setFile(state, *entry);
            }
        }
        state.ended = QDateTime::currentDateTime();
        state.stage = Stage::Finished;
        QString error;
        if (!sealState(folder, state, error)) {
            return failed(left, error);
        }
    }
    const ReportOutcome report = makeReport(folder);
    if (!report.ok) {
        return failed(std::move(state), report.problems.join(u'\n'));
    }
    forgetOpenVisit(folder);
    return {true, {}, std::move(state)};
}

void noteCertificate(const QString& folder, VisitState& state, const QString& pdf) {
    // The note is kept even when the copy fails; its copy name is then empty and no file entry is
    // added.
    FileNote note{QDateTime::currentDateTime(), pdf,
                  copyIntoFolder(folder, pdf).value_or(QString())};
    if (!note.copy.isEmpty()) {
        if (const auto entry = entryOf(folder, note.copy)) {
            setFile(state, *entry);
        }
    }
    state.certificates.push_back(note);
}

const FileNote& noteWorkbook(const QString& folder, VisitState& state, const QString& workbook) {
    // Notes are matched by source path, so a note keeps the time of the first save of that
    // workbook. If the copy fails, the existing note comes back unchanged. The returned reference
    // points into state.workbooks and holds only until that vector changes.
    auto note = std::find_if(state.workbooks.begin(), state.workbooks.end(),
                             [&workbook](const FileNote& n) { return n.source == workbook; });
    if (note == state.workbooks.end()) {
        state.workbooks.push_back({QDateTime::currentDateTime(), workbook, {}});
        note = std::prev(state.workbooks.end());
    }
    const std::optional<QString> copy = copyIntoFolder(folder, workbook);
    if (!copy) {
        return *note; // an earlier copy stays
    }
    if (!note->copy.isEmpty()) {
        // The copy of the workbook saved before gives way to this one.
        QFile::remove(QDir(folder).filePath(note->copy));
        state.files.erase(
            std::remove_if(state.files.begin(), state.files.end(),
                           [&note](const FileEntry& f) { return f.name == note->copy; }),
            state.files.end());
    }
    note->copy = *copy;
    if (const auto entry = entryOf(folder, *copy)) {
        setFile(state, *entry);
    }
    return *note;
}

void rememberOpenVisit(const QString& folder) {
    QStringList folders = openVisits();
    const QString path = canonical(folder);
    // The folder is moved to the end, so the list runs from oldest to newest remembered.
    folders.removeAll(path);
    folders.append(path);
    setOpenVisits(folders);
}

void forgetOpenVisit(const QString& folder) {
    QStringList folders = openVisits();
    folders.removeAll(canonical(folder));
    setOpenVisits(folders);
}

bool anyOpenVisit() {
    return !openVisits().isEmpty();
}

std::optional<std::pair<QString, VisitState>> unfinishedVisit(const QString& serial) {
    const QStringList folders = openVisits();
    // Searching from the end finds the most recently remembered folder first. Folders whose state
    // cannot be read are skipped.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        QString error;
        std::optional<VisitState> state = readState(*it, error);
        // A finished visit still listed is one whose report was not made.
        if (state && state->serial == serial.trimmed()) {
            return std::make_pair(*it, std::move(*state));
        }
    }
    return std::nullopt;
}

} // namespace visit
