// The report of a service visit made again from its folder (--visit-report): every file checked
// against its recorded SHA-256, the two configuration files read and compared, SHA256SUMS and
// the PDF written. The folder is a long day's: 40 changed settings, alarms, three Z-Tests and a
// trace of 20 MB (about ten hours of live readings). Target: at most 1 s.

#include "config/MeterConfig.h"
#include "visit/Report.h"
#include "visit/VisitFiles.h"
#include "visit/VisitRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

visit::MeterRecord record(int offset) {
    // Builds a meter record from the firmware-8.29 setting list. Each value is its parameter
    // number plus `offset`, except parameters 22, 36 and 38, which stay "0". So record(0) and
    // record(1) differ in every setting but those three, and the comparison has changes to report.
    // For example, parameter 57 holds "57" in the first record and "58" in the second.
    visit::MeterRecord r;
    config::MeterConfig c;
    c.model = QStringLiteral("KR420");
    c.firmware = QStringLiteral("KR420 V8.29");
    c.serial = QStringLiteral("KR-004217");
    c.flowUnit = QStringLiteral("SCFM");
    c.temperatureUnit = QStringLiteral("Deg F");
    c.pressureUnit = QStringLiteral("PSIA");
    c.saved = QDateTime::currentDateTime();
    for (const config::SettingInfo& s : config::configSettings(8.29)) {
        // These three are equal in both records, so they never count as changed.
        const bool unit = s.parameter == 22 || s.parameter == 36 || s.parameter == 38;
        c.settings.push_back(
            {s.parameter, unit ? QStringLiteral("0") : QString::number(s.parameter + offset)});
    }
    r.config = c;
    r.snapshot.time = QDateTime::currentDateTime();
    r.snapshot.readings.push_back(
        {QStringLiteral("Flow"), 0, QStringLiteral("125.4"), QStringLiteral("SCFM"), true});
    r.snapshot.alarms << QStringLiteral("Flow is over high limit")
                      << QStringLiteral("Check settings");
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the GUI application start without a display. The report's fonts
    // need the GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The loop below makes runs + 1 reports, so the default of 7 gives 8 reports and 7 timings.
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    QTextStream out(stdout);
    // The temporary folder and everything written into it are removed when main returns.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("visit"));

    visit::StepResult step = visit::beginVisit(folder, record(0), QStringLiteral("Ann Smith"),
                                               QStringLiteral("Boiler 3, FT-101"));
    QByteArray trace;
    const QByteArray row = "2024-03-05 14:07:31.250\tR 000\tR 0 125.3980\t12.1 ms\tok\n";
    // The row is repeated until the trace first reaches 20 MiB, so it ends slightly past that
    // size.
    while (trace.size() < 20 * 1024 * 1024) {
        trace += row;
    }
    // The trace is written only if beginVisit succeeded, so step.error is the one to print.
    if (!step.ok || !visit::writeFolderFile(folder, QLatin1String(visit::kTraceFile), trace)) {
        out << "cannot make the visit folder: " << step.error << Qt::endl;
        return 1;
    }
    // Enters the trace in the visit's file list, whose size the header line below prints.
    visit::setFile(step.state, {QLatin1String(visit::kTraceFile), {}, 0});
    for (int i = 0; i < 3; ++i) {
        step.state.zTests.push_back({QDateTime::currentDateTime(),
                                     true,
                                     true,
                                     QStringLiteral("Z-Test PASS"),
                                     QStringLiteral("0.42"),
                                     QStringLiteral("March 5 2024"),
                                     QStringLiteral("14:07:31"),
                                     QStringLiteral("Z-Test PASS"),
                                     {}});
    }
    // The as-left record uses offset 1. finishVisit runs only on success, so one check below
    // covers both steps.
    step = visit::recordAsLeft(folder, step.state, record(1));
    if (step.ok) {
        step = visit::finishVisit(folder, step.state);
    }
    if (!step.ok) {
        out << "cannot finish the visit: " << step.error << Qt::endl;
        return 1;
    }

    out << "Service visit report from its folder (20 MB trace, " << step.state.files.size()
        << " files), " << runs << " runs\n";
    std::vector<double> times;
    // Run 0 is made but not timed. Runs 1..runs are collected.
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const visit::ReportOutcome report = visit::makeReport(folder);
        // Converts nanoseconds to milliseconds, e.g. 850000000 ns gives 850.0 ms.
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!report.ok) {
            out << "  report failed: " << report.problems.join(QStringLiteral("; ")) << Qt::endl;
            return 1;
        }
        if (i > 0) { // the first run warms the fonts and the file cache
            times.push_back(ms);
        }
    }
    std::sort(times.begin(), times.end());
    // After sorting, index size/2 is the middle value. With 7 timings that is index 3; with an
    // even count it is the upper of the two middle values.
    const double median = times.at(times.size() / 2);
    const bool met = median <= 1000;
    out << "report: median " << QString::number(median, 'f', 1) << " ms, slowest "
        << QString::number(times.back(), 'f', 1) << " ms"
        << (met ? "  (target <= 1000 ms: met)" : "  (target <= 1000 ms: NOT met)") << Qt::endl;
    // The exit code reports the target: 0 only when the median is at most 1000 ms.
    return met ? 0 : 1;
}
