/*
 * Runs the command-line Z-Test history. It reads the given logs and stops with exit code 2 if any
 * log is unreadable. With no serial it prints the list of meters as CSV. With a serial it prints
 * that meter's runs as CSV, then a trend line judged against the limit stored in QSettings for
 * that serial.
 */
#include "shell/HistoryCommand.h"

#include "validation/ZTestHistory.h"
#include "validation/ZTestTrend.h"

#include <QSettings>

namespace shell {

int runZTestHistory(const CommandLine& options, QTextStream& out, QTextStream& err) {
    using namespace validation;
    const History history = readHistory(options.historyLogs, MonthNames::usual());
    const QStringList unreadable = history.unreadableFiles();
    if (!unreadable.isEmpty()) {
        for (const QString& file : unreadable) {
            err << "kr420-view: cannot read the log " << file << Qt::endl;
        }
        return 2;
    }
    // Lines that could not be parsed only warn on err, and the output still follows.
    if (history.unreadLines() > 0) {
        err << "kr420-view: " << history.unreadText() << Qt::endl;
    }
    if (options.historySerial.isEmpty()) {
        out << QString::fromUtf8(metersCsv(meters(history)));
        out.flush();
        return 0;
    }
    const std::vector<HistoryRecord> runs = runsOf(history, options.historySerial);
    // When no runs are found this only warns: the empty CSV and its trend are still printed, with
    // exit code 0.
    if (runs.empty()) {
        err << "kr420-view: no runs of the meter " << options.historySerial << " in the logs"
            << Qt::endl;
    }
    QSettings settings;
    const Trend trend = trendOf(runs, storedLimit(settings, options.historySerial));
    // CRLF line ends follow the CSV text.
    out << QString::fromUtf8(historyCsv(runs)) << "\r\nTrend: " << trend.text() << "\r\n";
    out.flush();
    return 0;
}

} // namespace shell
