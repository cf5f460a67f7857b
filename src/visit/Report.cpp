/*
 * Turns a finished visit's folder into its PDF report. loadVisit checks the state file, its fixed
 * digest, the folder's files and both meter configurations. Only when all of them pass does it
 * fill a ReportData. reportHtml renders that data as the HTML sections of the report.
 * writeReportPdf prints the HTML through a QTextDocument into a QSaveFile. makeReport runs these
 * steps in order and writes the digest list before the PDF.
 */
#include "visit/Report.h"

#include "visit/VisitFiles.h"

#include <QDir>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>

namespace visit {

namespace {

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Cells go in as they are, so callers escape any text from the visit and pass markup only for
// labels.
QString row(const QStringList& cells, bool heading = false) {
    const QString tag = heading ? QStringLiteral("th") : QStringLiteral("td");
    QString html = QStringLiteral("<tr>");
    for (const QString& cell : cells) {
        html += u'<' + tag + QStringLiteral(" align=\"left\">") + cell + QStringLiteral("</") +
                tag + u'>';
    }
    return html + QStringLiteral("</tr>");
}

QString table(const QString& rows) {
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                          "width=\"100%\" style=\"border-color: #808080;\">") +
           rows + QStringLiteral("</table>");
}

// The unit is joined before escaping: value "5" and unit "m3/h" give "5 m3/h"; with no unit only
// the value shows.
QString withUnit(const QString& value, const QString& unit) {
    return unit.isEmpty() ? esc(value) : esc(value + u' ' + unit);
}

QString meterLine(const ReportData& d) {
    QString line = esc(d.state.model) + QStringLiteral(", serial number ") + esc(d.state.serial) +
                   QStringLiteral(", firmware ") + esc(d.asFound.firmware);
    // The as-left firmware shows only when it differs from the as-found one.
    if (d.asLeft.firmware != d.asFound.firmware) {
        line += QStringLiteral(" (as left: ") + esc(d.asLeft.firmware) + u')';
    }
    return line;
}

QString zTestSection(const VisitState& s) {
    if (s.zTests.empty()) {
        return QStringLiteral("<p>No Z-Test during this visit.</p>");
    }
    QString rows = row({QStringLiteral("Ended"), QStringLiteral("Verdict"),
                        QStringLiteral("Z-Test value"), QStringLiteral("Date and time recorded")},
                       true);
    for (const ZTestNote& z : s.zTests) {
        // An unjudged Z-Test has no value or recorded time, so it gets two empty cells after its
        // result.
        if (z.judged) {
            QString verdict = esc(z.verdict.trimmed());
            if (!z.recorded) {
                verdict += QStringLiteral(" (its record could not be written to the log)");
            }
            rows +=
                row({esc(timeText(z.time)), verdict, esc(z.value), esc(z.date + u' ' + z.clock)});
        } else {
            rows += row({esc(timeText(z.time)),
                         QStringLiteral("No verdict: ") + esc(z.result.trimmed()),
                         {},
                         {}});
        }
    }
    return table(rows);
}

// The certificates or workbooks made during the visit: when, where, and their copy here.
QString notedFiles(const std::vector<FileNote>& notes, const QString& made) {
    // With no notes there is no table and no text at all; the caller adds any heading.
    if (notes.empty()) {
        return {};
    }
    QString rows = row({made, QStringLiteral("File"), QStringLiteral("Copy in this folder")}, true);
    for (const FileNote& n : notes) {
        rows +=
            row({esc(timeText(n.time)), esc(n.source),
                 n.copy.isEmpty() ? QStringLiteral("none: the file was not found") : esc(n.copy)});
    }
    return table(rows);
}

} // namespace

// The first failing check among folder, state, stage and fixed digest ends the load with that one
// problem; after that, problems accumulate so the user sees them all.
LoadedVisit loadVisit(const QString& folder) {
    LoadedVisit loaded;
    if (!QFileInfo(folder).isDir()) {
        loaded.problems << QStringLiteral("there is no such folder");
        return loaded;
    }
    QString error;
    std::optional<VisitState> state = readState(folder, error);
    if (!state) {
        loaded.problems << error;
        return loaded;
    }
    if (state->stage != Stage::Finished) {
        loaded.problems << QStringLiteral("the visit is not finished: record it as left and end "
                                          "it first (--visit-report --finish ends a visit "
                                          "recorded as left without the meter)");
        return loaded;
    }
    // The state file's own digest was fixed when the visit ended.
    if (const QString changed = checkFixedState(folder); !changed.isEmpty()) {
        loaded.problems << changed;
        return loaded;
    }
    FolderCheck check = checkFiles(folder, *state);
    loaded.problems = check.problems;
    // A file already found missing or altered is named once.
    const QStringList named = loaded.problems;
    const auto config = [&](const char* name) {
        QString why;
        auto c = config::readConfigFile(QDir(folder).filePath(QLatin1String(name)), why);
        const QString prefix = QLatin1String(name) + u' ';
        // A problem that starts with the file's name and a space already names it, so a config
        // that fails to read adds no second line.
        const bool known = std::any_of(named.begin(), named.end(), [&prefix](const QString& p) {
            return p.startsWith(prefix);
        });
        if (!c && !known) {
            loaded.problems << QStringLiteral("%1 is damaged: %2").arg(QLatin1String(name), why);
        }
        return c;
    };
    // Both configurations must be among the files the state lists, even when they exist in the
    // folder.
    for (const char* needed : {kAsFoundFile, kAsLeftFile}) {
        if (fileEntry(*state, QLatin1String(needed)) == nullptr) {
            loaded.problems
                << QStringLiteral("%1 is not among the visit's files").arg(QLatin1String(needed));
        }
    }
    const std::optional<config::MeterConfig> found = config(kAsFoundFile);
    const std::optional<config::MeterConfig> left = config(kAsLeftFile);
    // Both configs are read even when problems are already known, so their own damage is reported
    // too.
    if (!loaded.problems.isEmpty() || !found || !left) {
        return loaded;
    }
    ReportData data;
    data.state = std::move(*state);
    data.asFound = *found;
    data.asLeft = *left;
    // The settings table compares the as-found configuration with the as-left one.
    data.changes = changedSettings(*found, *left);
    data.files = std::move(check.files);
    data.history = visitHistory(data.state, visitLogs(data.state));
    loaded.data = std::move(data);
    return loaded;
}

// Sections follow a fixed order: meter and visit details, changed settings, alarms, Z-Tests with
// certificates, data logs, file digests, then the trace note and the history page when present.
QString reportHtml(const ReportData& d) {
    const VisitState& s = d.state;
    QString html = QStringLiteral("<h2>Service visit report</h2>");
    html += table(row({QStringLiteral("<b>Meter</b>"), meterLine(d)}) +
                  row({QStringLiteral("<b>Technician</b>"), esc(s.technician)}) +
                  row({QStringLiteral("<b>Site or tag</b>"), esc(s.site)}) +
                  row({QStringLiteral("<b>Started</b>"), esc(timeText(s.started))}) +
                  row({QStringLiteral("<b>Ended</b>"), esc(timeText(s.ended))}) +
                  row({QStringLiteral("<b>Made by</b>"), esc(s.program)}));

    html += QStringLiteral("<h3>Settings changed</h3>");
    if (d.changes.empty()) {
        html += QStringLiteral("<p>No setting changed.</p>");
    } else {
        QString rows = row({QStringLiteral("Setting"), QStringLiteral("Parameter"),
                            QStringLiteral("As found"), QStringLiteral("As left")},
                           true);
        for (const ChangeRow& c : d.changes) {
            rows += row({esc(c.name), QString::number(c.parameter), withUnit(c.found, c.foundUnit),
                         withUnit(c.left, c.leftUnit)});
        }
        html += table(rows);
    }

    html += QStringLiteral("<h3>Alarms seen during the visit</h3>");
    if (s.alarms.empty()) {
        html += QStringLiteral("<p>No alarm seen during this visit.</p>");
    } else {
        QString rows = row({QStringLiteral("Alarm"), QStringLiteral("First seen")}, true);
        for (const AlarmSeen& a : s.alarms) {
            rows += row({esc(a.text), esc(timeText(a.first))});
        }
        html += table(rows);
    }

    html += QStringLiteral("<h3>Z-Test</h3>") + zTestSection(s) +
            notedFiles(s.certificates, QStringLiteral("Certificate made"));
    // Unlike the other sections, data logs get no heading when no workbook was saved.
    if (!s.workbooks.empty()) {
        html += QStringLiteral("<h3>Data logs</h3>") +
                notedFiles(s.workbooks, QStringLiteral("Workbook saved"));
    }

    // Digests use the system's fixed-pitch family at 7 pt so each one fits on a line in its cell.
    const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    html += QStringLiteral("<h3>Files of the visit</h3>");
    QString rows =
        row({QStringLiteral("File"), QStringLiteral("Bytes"), QStringLiteral("SHA-256")}, true);
    for (const FileEntry& f : d.files) {
        rows += row({esc(f.name), QString::number(f.size),
                     QStringLiteral("<span style=\"font-family: '%1'; font-size: 7pt;\">%2</span>")
                         .arg(esc(mono), esc(f.sha256))});
    }
    html += table(rows) +
            QStringLiteral("<p>The folder's %1 lists the same digests: <i>sha256sum -c %1</i> in "
                           "the folder checks that no file was altered since.</p>")
                .arg(QLatin1String(kSumsFile));
    // The trace's first write error is stated so the reader knows where trace.txt ends.
    if (s.traceStopped) {
        html += QStringLiteral("<p>%1 stopped %2: %3. What the meter and the program said after "
                               "that is not in it.</p>")
                    .arg(QLatin1String(kTraceFile), esc(timeText(s.traceStopped->time)),
                         esc(s.traceStopped->error));
    }
    if (d.history) {
        html += historyPageHtml(*d.history);
    }
    return html;
}

// QSaveFile keeps any report already at the path until commit; a failure in opening or committing
// leaves error set and returns false.
bool writeReportPdf(const ReportData& data, const QString& path, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        // A4 portrait; the writer adds no page margins of its own.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Service visit report %1").arg(data.state.serial));
        writer.setCreator(data.state.program);
        QTextDocument document;
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(9);
        // No ligatures: the report's text is searched and copied as it reads ("fl", not one
        // glyph for both).
        font.setStyleStrategy(QFont::PreferNoShaping);
        document.setDefaultFont(font);
        // The history chart goes into the document before setHtml, which also adds the history
        // page.
        if (data.history) {
            addHistoryChart(document, *data.history);
        }
        document.setHtml(reportHtml(data));
        document.print(&writer);
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// A folder that fails to load yields only its problems and writes nothing.
ReportOutcome makeReport(const QString& folder) {
    ReportOutcome outcome;
    LoadedVisit loaded = loadVisit(folder);
    if (!loaded.data) {
        outcome.problems = loaded.problems;
        return outcome;
    }
    const QDir dir(folder);
    // The digest list is written before the PDF, from the files the load checked, so it matches
    // the digests the report lists; if it cannot be written, no PDF is made.
    if (!writeFolderFile(folder, QLatin1String(kSumsFile), sha256Sums(loaded.data->files))) {
        outcome.problems << QStringLiteral("%1 cannot be written").arg(QLatin1String(kSumsFile));
        return outcome;
    }
    QString error;
    outcome.pdfPath = dir.filePath(QLatin1String(kReportFile));
    if (!writeReportPdf(*loaded.data, outcome.pdfPath, error)) {
        outcome.problems
            << QStringLiteral("%1 cannot be written: %2").arg(QLatin1String(kReportFile), error);
        return outcome;
    }
    // ok is set only once both files are written; pdfPath is filled even when the PDF fails.
    outcome.ok = true;
    return outcome;
}

} // namespace visit
