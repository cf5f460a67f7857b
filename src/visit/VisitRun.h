#pragma once

#include "config/MeterConfig.h"
#include "visit/Readings.h"
#include "visit/VisitState.h"

#include <QString>

#include <optional>
#include <utility>

namespace meterlink {
class ParameterAccess;
class SerialLink;
class TraceFile;
} // namespace meterlink

namespace visit {

// What the meter said at one step of a visit: its whole configuration and a snapshot of its
// live values and alarms.
struct MeterRecord {
    std::optional<config::MeterConfig> config; // nothing when a read went unanswered
    Snapshot snapshot;
    QString error; // which read went unanswered
};

// Reads the configuration and the snapshot. For conversation threads.
[[nodiscard]] MeterRecord readMeterRecord(meterlink::ParameterAccess& params);

// The connected meter's serial number (empty when it has none); nothing when it does not
// answer. For conversation threads.
[[nodiscard]] std::optional<QString> readMeterSerial(meterlink::SerialLink& link);
// Why the connected meter is not the visit's (it does not answer, or it has another serial
// number); empty when it is the visit's.
[[nodiscard]] QString otherMeter(const std::optional<QString>& connected, const VisitState& state);

// Why a visit cannot begin in `folder` (it holds a visit, or anything else the visit's files
// would replace); empty for a new or empty folder.
[[nodiscard]] QString newFolderProblem(const QString& folder);

// The state after a step, or why the step failed (the folder then holds what it held before,
// apart from files written whole that the state file does not yet name).
struct StepResult {
    bool ok = false;
    QString error;
    VisitState state;
};

// Begins a visit in `folder`, made when missing: as-found.json, as-found-readings.csv and the
// state file, each written whole at once. A folder that is not empty, and a meter without a
// serial number, are refused before anything is written.
[[nodiscard]] StepResult beginVisit(const QString& folder, const MeterRecord& record,
                                    const QString& technician, const QString& site);

// The meter as left: as-left.json, as-left-readings.csv and changes.csv against the as-found
// file. Again after a later change replaces them.
[[nodiscard]] StepResult recordAsLeft(const QString& folder, VisitState state,
                                      const MeterRecord& record);

// Opens the visit's trace.txt for `trace`: a new file, or the end of the one an earlier part of
// the visit wrote. The state names it, without a digest while it grows. False with the reason
// when the file cannot be written or the visit is finished.
[[nodiscard]] bool openTraceFile(const QString& folder, VisitState& state,
                                 meterlink::TraceFile& trace, QString& error);
// openTraceFile, and the trace attached to `link`.
[[nodiscard]] bool openTrace(const QString& folder, VisitState& state, meterlink::TraceFile& trace,
                             meterlink::SerialLink& link, QString& error);
// Takes the trace off the link and closes it, so nothing more is written to it; nothing when
// it is not open.
void closeTrace(meterlink::TraceFile& trace, meterlink::SerialLink& link);

// Ends the visit (on failure the state is the one the state file holds): every file it recorded
// is checked, the trace gets its digest, SHA256SUMS fixes the digest of the state file that says
// finished, and the report is made. Needs no meter: the as left recorded on site stays.
[[nodiscard]] StepResult finishVisit(const QString& folder, VisitState state);

// Notes a certificate made during the visit and copies it into the folder at once: a later
// certificate of the same meter replaces the file it was made in.
void noteCertificate(const QString& folder, VisitState& state, const QString& pdf);
// Notes the workbook of a data-log run and copies it into the folder at once; a later save of
// the same workbook replaces the copy.
const FileNote& noteWorkbook(const QString& folder, VisitState& state, const QString& workbook);

// Unfinished visits are listed in the settings store, so a later start can offer to continue
// the one of the meter it finds.
void rememberOpenVisit(const QString& folder);
void forgetOpenVisit(const QString& folder);
[[nodiscard]] bool anyOpenVisit();
// The folder and state of the newest unfinished visit of the meter with that serial number.
[[nodiscard]] std::optional<std::pair<QString, VisitState>> unfinishedVisit(const QString& serial);

} // namespace visit
