#pragma once

#include "config/MeterConfig.h"
#include "visit/Changes.h"
#include "visit/ReportHistory.h"
#include "visit/VisitState.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace visit {

// What the report of a visit says, all of it taken from the visit's folder.
struct ReportData {
    VisitState state;
    config::MeterConfig asFound;
    config::MeterConfig asLeft;
    std::vector<ChangeRow> changes;
    std::vector<FileEntry> files; // as they are now, each with its SHA-256
    // The meter's Z-Test runs over the years, when the validation log holds earlier ones.
    std::optional<ReportHistory> history;
};

// Reads a finished visit's folder for its report: the state file, both configuration files and
// every file the visit recorded, each checked against the digest it was recorded with. On
// failure, one line per fault names the file and what is wrong with it.
struct LoadedVisit {
    std::optional<ReportData> data;
    QStringList problems;
};
[[nodiscard]] LoadedVisit loadVisit(const QString& folder);

// The report as rich text for one or two A4 pages.
[[nodiscard]] QString reportHtml(const ReportData& data);
// Writes the report as a PDF, whole or not at all; on failure `error` says why.
[[nodiscard]] bool writeReportPdf(const ReportData& data, const QString& path, QString& error);

// The report of a finished visit made again from its folder: report.pdf, and SHA256SUMS for a
// check with sha256sum. Needs a QGuiApplication (the fonts).
struct ReportOutcome {
    bool ok = false;
    QStringList problems;
    QString pdfPath;
};
[[nodiscard]] ReportOutcome makeReport(const QString& folder);

} // namespace visit
