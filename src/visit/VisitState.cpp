/*
 * Turns a visit's state into a versioned, indented JSON document and back, and reads and writes
 * that document as the state file of a visit folder. toJson writes every field. fromJson checks
 * the format text and version first, then requires a stage, a valid start time and a serial
 * number, and refuses any file name that could reach outside the folder or land on the folder's
 * own generated files. readState and writeState join these to the folder's state file path, and
 * writeState replaces the file only after a complete write. The remaining helpers change a state
 * in memory (files kept by name, alarms by first sighting) and format folder names and times.
 */
#include "visit/VisitState.h"

#include "tables/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <utility>

namespace visit {

namespace {

// Written into every state file and checked first by fromJson: a file with any other format text
// or version is refused before any field is read.
const QString kFormat = QStringLiteral("KR420 View service visit");
constexpr int kVersion = 1;

// One table serves both directions: stageName maps a Stage to its text for toJson, and stageOf
// maps the text back for fromJson. Changing a text here therefore stops state files holding the
// current text from loading.
constexpr std::array<std::pair<Stage, const char*>, 3> kStages{
    {{Stage::Found, "as found"}, {Stage::Left, "as left"}, {Stage::Finished, "finished"}}};

QString stageName(Stage stage) {
    for (const auto& [s, name] : kStages) {
        if (s == stage) {
            return QLatin1String(name);
        }
    }
    // A Stage outside the table gives an empty text, which stageOf then rejects, so such a state
    // would write but not read back.
    return {};
}

std::optional<Stage> stageOf(const QString& name) {
    for (const auto& [s, text] : kStages) {
        if (name == QLatin1String(text)) {
            return s;
        }
    }
    // The comparison is exact and case-sensitive, so "As found" gives nullopt and fromJson refuses
    // the file.
    return std::nullopt;
}

// An invalid time is written as an empty string, which timeOf reads back as an invalid QDateTime.
// A valid one is converted to a fixed offset from UTC equal to its own, so the ISO text carries
// that offset and reads back as the same instant.
QString iso(const QDateTime& time) {
    return time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate)
                          : QString();
}

// A missing key, a non-string value or a text that is not ISO date-time all give an invalid
// QDateTime. Callers decide whether that is an error; only "started" is required.
QDateTime timeOf(const QJsonObject& o, const char* key) {
    return QDateTime::fromString(o.value(QLatin1String(key)).toString(), Qt::ISODate);
}

// Missing keys and non-string values give an empty string, so optional texts need no check.
QString text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

// Shared by certificates and workbooks, which both use the FileNote shape; fileNotesOf reads the
// same three keys back.
QJsonArray fileNotes(const std::vector<FileNote>& notes) {
    QJsonArray list;
    for (const FileNote& n : notes) {
        list.append(QJsonObject{{QStringLiteral("time"), iso(n.time)},
                                {QStringLiteral("source"), n.source},
                                {QStringLiteral("copy"), n.copy}});
    }
    return list;
}

// The same message serves file entries and certificate and workbook copies; the name is quoted
// exactly as the state file has it.
QString notPlain(const QString& name) {
    return QStringLiteral("it names \"%1\", which is not a plain file name of the folder")
        .arg(name);
}

// The source is only a note of where the file was made: nothing reads it once it is copied.
bool fileNotesOf(const QJsonValue& value, std::vector<FileNote>& notes, QString& error) {
    // A missing or non-array value reads as an empty array, and a non-object entry as an empty
    // object, which gives a note with no copy and an invalid time. An empty copy passes because a
    // note exists before its copy is made. A non-empty copy must be a plain name and not one of
    // the visit's own file names, so a copy never lands on the state file, the report or
    // SHA256SUMS. Notes are appended to `notes`, and the first bad entry stops the read with
    // `error` set.
    for (const QJsonValue v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString copy = text(o, "copy");
        if (!copy.isEmpty() && (!isPlainFileName(copy) || isVisitFileName(copy))) {
            error = notPlain(copy);
            return false;
        }
        notes.push_back({timeOf(o, "time"), text(o, "source"), copy});
    }
    return true;
}

} // namespace

QByteArray toJson(const VisitState& state) {
    QJsonArray files;
    for (const FileEntry& f : state.files) {
        files.append(QJsonObject{{QStringLiteral("name"), f.name},
                                 {QStringLiteral("sha256"), f.sha256},
                                 {QStringLiteral("size"), f.size}});
    }
    QJsonArray alarms;
    for (const AlarmSeen& a : state.alarms) {
        alarms.append(
            QJsonObject{{QStringLiteral("text"), a.text}, {QStringLiteral("first"), iso(a.first)}});
    }
    QJsonArray zTests;
    for (const ZTestNote& z : state.zTests) {
        zTests.append(QJsonObject{{QStringLiteral("time"), iso(z.time)},
                                  {QStringLiteral("judged"), z.judged},
                                  {QStringLiteral("recorded"), z.recorded},
                                  {QStringLiteral("verdict"), z.verdict},
                                  {QStringLiteral("value"), z.value},
                                  {QStringLiteral("date"), z.date},
                                  {QStringLiteral("clock"), z.clock},
                                  {QStringLiteral("result"), z.result},
                                  {QStringLiteral("logPath"), z.logPath}});
    }
    QJsonObject root{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("program"), state.program},
        {QStringLiteral("meter"), QJsonObject{{QStringLiteral("model"), state.model},
                                              {QStringLiteral("serial"), state.serial},
                                              {QStringLiteral("firmware"), state.firmware}}},
        {QStringLiteral("technician"), state.technician},
        {QStringLiteral("site"), state.site},
        {QStringLiteral("stage"), stageName(state.stage)},
        {QStringLiteral("started"), iso(state.started)},
        {QStringLiteral("asLeft"), iso(state.asLeft)},
        {QStringLiteral("ended"), iso(state.ended)},
        {QStringLiteral("files"), files},
        {QStringLiteral("alarms"), alarms},
        {QStringLiteral("zTests"), zTests},
        {QStringLiteral("certificates"), fileNotes(state.certificates)},
        {QStringLiteral("workbooks"), fileNotes(state.workbooks)}};
    // Written only when set, so fromJson leaves traceStopped empty when the key is absent.
    if (state.traceStopped) {
        root.insert(QStringLiteral("traceStopped"),
                    QJsonObject{{QStringLiteral("time"), iso(state.traceStopped->time)},
                                {QStringLiteral("error"), state.traceStopped->error}});
    }
    // The indented output keeps the state file readable by hand; fromJson accepts it just as it
    // would compact JSON.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<VisitState> fromJson(const QByteArray& json, QString& error) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    // A valid JSON text whose top level is not an object is refused too, with "no object" in place
    // of the parser's message.
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("it is damaged (%1 at byte %2)")
                    .arg(parse.error != QJsonParseError::NoError ? parse.errorString()
                                                                 : QStringLiteral("no object"))
                    .arg(parse.offset);
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    // A missing version reads as 0 through toInt, so it fails the check just as any other version
    // would.
    if (text(root, "format") != kFormat ||
        root.value(QStringLiteral("version")).toInt() != kVersion) {
        error = QStringLiteral("it is not a service visit's state file of a version this program "
                               "reads");
        return std::nullopt;
    }
    VisitState s;
    const QJsonObject meter = root.value(QStringLiteral("meter")).toObject();
    s.model = text(meter, "model");
    s.serial = text(meter, "serial");
    s.firmware = text(meter, "firmware");
    s.program = text(root, "program");
    s.technician = text(root, "technician");
    s.site = text(root, "site");
    // The stage is looked up before the check so that all three required values (stage, start time
    // and serial) share one error. Model, firmware and the other texts may be empty.
    const std::optional<Stage> stage = stageOf(text(root, "stage"));
    s.started = timeOf(root, "started");
    if (!stage || !s.started.isValid() || s.serial.isEmpty()) {
        error = QStringLiteral("it names no stage, start or meter serial number");
        return std::nullopt;
    }
    s.stage = *stage;
    s.asLeft = timeOf(root, "asLeft");
    s.ended = timeOf(root, "ended");
    for (const QJsonValue v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = text(o, "name");
        // Only plain names of this folder: a state file never points anywhere else, nor at
        // the files the report writes or at itself.
        if (!isPlainFileName(name) || name == QLatin1String(kStateFile) ||
            name == QLatin1String(kReportFile) || name == QLatin1String(kSumsFile)) {
            error = notPlain(name);
            return std::nullopt;
        }
        s.files.push_back({name, text(o, "sha256"),
                           static_cast<qint64>(o.value(QStringLiteral("size")).toDouble())});
    }
    // Alarm and Z-Test entries are read without checks: missing texts become empty, missing flags
    // false and missing times invalid.
    for (const QJsonValue v : root.value(QStringLiteral("alarms")).toArray()) {
        const QJsonObject o = v.toObject();
        s.alarms.push_back({text(o, "text"), timeOf(o, "first")});
    }
    for (const QJsonValue v : root.value(QStringLiteral("zTests")).toArray()) {
        const QJsonObject o = v.toObject();
        s.zTests.push_back({timeOf(o, "time"), o.value(QStringLiteral("judged")).toBool(),
                            o.value(QStringLiteral("recorded")).toBool(), text(o, "verdict"),
                            text(o, "value"), text(o, "date"), text(o, "clock"), text(o, "result"),
                            text(o, "logPath")});
    }
    // fileNotesOf sets `error` itself. Certificates are read before workbooks, so the first bad
    // copy name among the certificates is the one reported.
    if (!fileNotesOf(root.value(QStringLiteral("certificates")), s.certificates, error) ||
        !fileNotesOf(root.value(QStringLiteral("workbooks")), s.workbooks, error)) {
        return std::nullopt;
    }
    // Absent from the state files of visits whose trace never stopped.
    if (const QJsonValue stop = root.value(QStringLiteral("traceStopped")); stop.isObject()) {
        s.traceStopped = TraceStop{timeOf(stop.toObject(), "time"), text(stop.toObject(), "error")};
    }
    return s;
}

// Three failures are told apart: no file, a file that cannot be opened, and content that fromJson
// refuses, whose reason is prefixed with the state file's name.
std::optional<VisitState> readState(const QString& folder, QString& error) {
    QFile file(QDir(folder).filePath(QLatin1String(kStateFile)));
    if (!file.exists()) {
        error = QStringLiteral("%1 is missing").arg(QLatin1String(kStateFile));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read").arg(QLatin1String(kStateFile));
        return std::nullopt;
    }
    QString why;
    auto state = fromJson(file.readAll(), why);
    if (!state) {
        error = QStringLiteral("%1: %2").arg(QLatin1String(kStateFile), why);
    }
    return state;
}

bool writeState(const QString& folder, const VisitState& state) {
    QSaveFile file(QDir(folder).filePath(QLatin1String(kStateFile)));
    const QByteArray json = toJson(state);
    // QSaveFile writes to a temporary file, and only commit() replaces the state file. When open
    // fails, the write fails or fewer bytes are written, commit is skipped and the unsaved file is
    // discarded, so the previous state file stays whole.
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
}

// Example: "as-found.json" and "cert_1.xlsx" pass. ".hidden" fails on its leading dot, "a/b" on
// the slash, and any name with a non-ASCII letter such as "é" fails too.
bool isPlainFileName(const QString& name) {
    constexpr qsizetype kMaxName = 255;
    // The limit of 255 counts UTF-16 code units; because only ASCII passes, that equals the byte
    // count. The leading-dot rule also refuses "." and "..".
    if (name.isEmpty() || name.size() > kMaxName || name.startsWith(u'.')) {
        return false;
    }
    // The test for codes below 128 comes first so that letters and digits of other scripts, which
    // isLetterOrNumber accepts, are refused.
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'-' || c == u'_' || c == u'.';
    });
}

// The comparison is exact and case-sensitive, so "Visit.json" is not a visit name. fileNotesOf
// uses this check to keep copies off the visit's own files.
bool isVisitFileName(const QString& name) {
    for (const char* own :
         {kStateFile, kAsFoundFile, kAsFoundReadingsFile, kAsLeftFile, kAsLeftReadingsFile,
          kChangesFile, kTraceFile, kReportFile, kSumsFile}) {
        if (name == QLatin1String(own)) {
            return true;
        }
    }
    return false;
}

// A replaced entry keeps its place in the list, and a new name goes to the end, so the order is
// that of first writing.
void setFile(VisitState& state, const FileEntry& entry) {
    const auto it = std::find_if(state.files.begin(), state.files.end(),
                                 [&entry](const FileEntry& f) { return f.name == entry.name; });
    if (it != state.files.end()) {
        *it = entry;
    } else {
        state.files.push_back(entry);
    }
}

// The pointer points into state.files and stays valid only until the list changes, for instance
// when setFile appends a new name.
const FileEntry* fileEntry(const VisitState& state, const QString& name) {
    const auto it = std::find_if(state.files.begin(), state.files.end(),
                                 [&name](const FileEntry& f) { return f.name == name; });
    return it == state.files.end() ? nullptr : &*it;
}

// Each text is checked against the entries so far, including ones added in this same call, so a
// text listed twice gets one entry. An alarm already known keeps its first time.
bool noteAlarms(VisitState& state, const QStringList& alarms, const QDateTime& now) {
    bool added = false;
    for (const QString& alarm : alarms) {
        const bool known = std::any_of(state.alarms.begin(), state.alarms.end(),
                                       [&alarm](const AlarmSeen& a) { return a.text == alarm; });
        if (!known) {
            state.alarms.push_back({alarm, now});
            added = true;
        }
    }
    return added;
}

// When tables::fileNamePart leaves nothing of the serial, "meter" is used instead. The start time
// is formatted in its own time spec, without seconds.
QString folderName(const QString& serial, const QDateTime& start) {
    const QString part = tables::fileNamePart(serial);
    return (part.isEmpty() ? QStringLiteral("meter") : part) + u'_' +
           start.toString(QStringLiteral("yyyy-MM-dd_HHmm"));
}

// An invalid time gives an empty text, as in iso().
QString timeText(const QDateTime& time) {
    if (!time.isValid()) {
        return {};
    }
    // offsetFromUtc is in seconds; it is turned into minutes here, then split into hours and
    // minutes. Example: 3600 s gives 60 min, written +01:00; -12600 s gives -210 min, written
    // -03:30; zero is written +00:00.
    const int offset = time.offsetFromUtc() / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

} // namespace visit
