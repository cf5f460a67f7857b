/*
 * Builds the page of a visit report that shows the meter's earlier Z-Test runs. visitLogs picks
 * the validation logs, visitHistory reads them and keeps this meter's runs only when some came
 * before the visit, and historyPageHtml turns that into HTML. The HTML only refers to the chart by
 * the name kChartName, so addHistoryChart must be called on the same QTextDocument that is given
 * the page, or the image stays empty.
 */
#include "visit/ReportHistory.h"

#include "validation/HistoryPlot.h"
#include "validation/ValidationLog.h"

#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QTextDocument>
#include <QUrl>

namespace visit {

namespace {

// The img tag in historyPageHtml and the resource added in addHistoryChart both use this name, so
// the two must stay the same.
const QString kChartName = QStringLiteral("history-chart.png");
// The rows that fit on the page under the chart; older runs are counted.
constexpr int kRowsShown = 24;

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Builds one table row with one tag per text ("th" for the header, "td" for data). The texts go in
// as they are, so callers escape them first.
QString cells(const QStringList& texts, const QString& tag) {
    QString html = QStringLiteral("<tr>");
    for (const QString& t : texts) {
        html += QStringLiteral("<%1 align=\"left\">%2</%1>").arg(tag, t);
    }
    return html + QStringLiteral("</tr>");
}

} // namespace

// Each distinct, non-empty log path of the visit's Z-Tests is kept, in the order first seen. Only
// when none of them has one does the log path stored in the settings stand in.
QStringList visitLogs(const VisitState& state) {
    QStringList logs;
    for (const ZTestNote& z : state.zTests) {
        if (!z.logPath.isEmpty() && !logs.contains(z.logPath)) {
            logs << z.logPath;
        }
    }
    if (logs.isEmpty()) {
        QSettings settings;
        logs << validation::loadValidationLogPath(settings);
    }
    return logs;
}

// A visit whose state has no serial gets no history, because runs are picked from the logs by
// serial.
std::optional<ReportHistory> visitHistory(const VisitState& state, const QStringList& logs) {
    if (state.serial.isEmpty()) {
        return std::nullopt;
    }
    const validation::History all = validation::readHistory(logs, validation::MonthNames::usual());
    ReportHistory h;
    h.serial = state.serial;
    h.runs = validation::runsOf(all, state.serial);
    // Runs are counted as earlier against the visit start in local time. For example, five runs in
    // the logs of which three come before the start give earlier = 3. A meter with no earlier run
    // (its first visit) gets no history page at all.
    const QDateTime began = state.started.toLocalTime();
    for (const validation::HistoryRecord& r : h.runs) {
        h.earlier += r.when() < began ? 1 : 0;
    }
    if (h.earlier == 0) {
        return std::nullopt;
    }
    // Only the logs that could be read are named on the page, not every log that was asked for.
    for (const validation::LogSource& s : all.sources) {
        if (s.readable) {
            h.logs << s.path;
        }
    }
    QSettings settings;
    // The failure limit is stored per serial in the settings and can be absent; the page then says
    // "not known".
    h.limit = validation::storedLimit(settings, state.serial);
    h.trend = validation::trendOf(h.runs, h.limit);
    h.unread = all.unreadText();
    return h;
}

QString historyPageHtml(const ReportHistory& h) {
    // The page-break style starts the history on a page of its own after the report.
    QString html = QStringLiteral("<h3 style=\"page-break-before: always;\">Z-Test history of "
                                  "this meter</h3>");
    html +=
        QStringLiteral("<p>%1 runs of meter %2 in the validation log (%3), %4 of them before "
                       "this visit. Failure limit: %5.</p>")
            .arg(QString::number(h.runs.size()), esc(h.serial),
                 esc(QDir::toNativeSeparators(h.logs.join(QStringLiteral(", ")))),
                 QString::number(h.earlier),
                 h.limit ? QLocale::c().toString(*h.limit, 'f', 2) : QStringLiteral("not known"));
    html += QStringLiteral("<p><b>Trend:</b> %1</p>").arg(esc(h.trend.text()));
    html += QStringLiteral("<p><img src=\"%1\" width=\"640\" height=\"240\"></p>").arg(kChartName);
    QString rows =
        cells({QStringLiteral("Date and time"), QStringLiteral("Z-Test value"),
               QStringLiteral("Verdict"), QStringLiteral("Temperature"),
               QStringLiteral("Performed by"), QStringLiteral("Tag"), QStringLiteral("Comments")},
              QStringLiteral("th"));
    // Runs are newest first, so the table lists the latest ones. With 30 runs, 24 rows are shown
    // and the note below says 6 older runs are not listed.
    const int shown = std::min(kRowsShown, static_cast<int>(h.runs.size()));
    for (int i = 0; i < shown; ++i) {
        const validation::HistoryRecord& r = h.runs.at(static_cast<std::size_t>(i));
        // The C locale keeps a decimal point in the values whatever the user's locale is.
        rows += cells({esc(r.when().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                       QLocale::c().toString(r.value, 'f', 2), esc(r.verdict.trimmed()),
                       esc(r.temperature), esc(r.performedBy), esc(r.tag), esc(r.comments)},
                      QStringLiteral("td"));
    }
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                           "width=\"100%\" style=\"border-color: #808080;\">") +
            rows + QStringLiteral("</table>");
    if (static_cast<int>(h.runs.size()) > shown) {
        html += QStringLiteral("<p>%1 older runs are not listed here.</p>")
                    .arg(QString::number(static_cast<int>(h.runs.size()) - shown));
    }
    if (!h.unread.isEmpty()) {
        html += QStringLiteral("<p>%1</p>").arg(esc(h.unread));
    }
    return html;
}

// 1920×720 is three times the 640×240 the img tag shows.
void addHistoryChart(QTextDocument& document, const ReportHistory& h) {
    // Drawn at three times the size it is shown, so it stays sharp on paper.
    document.addResource(QTextDocument::ImageResource, QUrl(kChartName),
                         validation::historyImage(h.runs, h.trend, h.limit, QSize(1920, 720)));
}

} // namespace visit
