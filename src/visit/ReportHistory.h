#pragma once

#include "validation/ZTestHistory.h"
#include "validation/ZTestTrend.h"
#include "visit/VisitState.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QTextDocument;

namespace visit {

// The visited meter's Z-Test runs over the years, for a page of the visit's report.
struct ReportHistory {
    QString serial;
    QStringList logs;
    std::vector<validation::HistoryRecord> runs; // newest first, the visit's own included
    int earlier = 0;                             // runs from before the visit began
    std::optional<double> limit;
    validation::Trend trend;
    QString unread; // lines of the logs that are no record
};

// The validation logs the visit's Z-Tests wrote to, else the program's own log.
[[nodiscard]] QStringList visitLogs(const VisitState& state);
// The meter's runs in those logs, when they hold at least one from before the visit began;
// nothing otherwise.
[[nodiscard]] std::optional<ReportHistory> visitHistory(const VisitState& state,
                                                        const QStringList& logs);

// The history page: its own page, the trend, the chart and the latest runs.
[[nodiscard]] QString historyPageHtml(const ReportHistory& history);
// Gives the document the chart that the page shows.
void addHistoryChart(QTextDocument& document, const ReportHistory& history);

} // namespace visit
