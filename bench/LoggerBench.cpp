// Saving the data logger's workbook: a day of 1 s rows (86,400 rows of 8 columns) against its
// targets of 1 s and 100 MB, then how the save time grows from 10,000 to 1,000,000 rows, which is
// what a 30 s save costs late in a long run. Each size runs in a process of its own so its peak
// memory is its own.

#include "logger/LogWorkbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

// Peak resident memory of this process in MB, or -1 where the platform does not say.
double peakMegabytes() {
#if defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#if defined(Q_OS_MACOS)
    return static_cast<double>(usage.ru_maxrss) / (1024.0 * 1024.0);
#else
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
#else
    return -1;
#endif
}

// Logs `rows` rows of six readings, saves them, and prints one line of figures.
int runOne(long long rows) {
    logger::LogWorkbook book;
    book.startFirstBlock({"Flow [SCFM]", "Temperature [F]", "Total [SCF]", "Velocity [SFPM]",
                          "Flow [SCFM]", "Elapsed Time"});
    const double start = 46000.0;
    std::vector<double> values(6);
    for (long long i = 0; i < rows; ++i) {
        for (std::size_t v = 0; v < values.size(); ++v) {
            values[v] = 1000.0 + static_cast<double>(i % 977) * 0.125 + static_cast<double>(v);
        }
        book.addRow(start + static_cast<double>(i) / 86400.0, static_cast<double>(i), values);
    }
    const double beforeSave = peakMegabytes();
    QTemporaryDir dir;
    const QString name = dir.filePath("bench.xlsx");
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = logger::saveWorkbook(book.snapshot(), name);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%lld %.3f %.1f %.1f %.1f %d %d\n", rows, seconds, beforeSave, peakMegabytes(),
                static_cast<double>(QFileInfo(name).size()) / (1024.0 * 1024.0), book.sheetCount(),
                ok ? 1 : 0);
    return ok ? 0 : 1;
}

struct Figures {
    long long rows = 0;
    double seconds = 0;
    double memoryBeforeSave = 0;
    double peakMemory = 0;
    double fileMegabytes = 0;
    int sheets = 0;
    bool ok = false;
};

bool measure(const QString& program, long long rows, Figures& f) {
    QProcess child;
    child.start(program, {QStringLiteral("--rows"), QString::number(rows)});
    if (!child.waitForFinished(600000)) {
        return false;
    }
    const QStringList parts =
        QString::fromUtf8(child.readAllStandardOutput()).simplified().split(' ');
    if (parts.size() != 7) {
        return false;
    }
    f.rows = parts.at(0).toLongLong();
    f.seconds = parts.at(1).toDouble();
    f.memoryBeforeSave = parts.at(2).toDouble();
    f.peakMemory = parts.at(3).toDouble();
    f.fileMegabytes = parts.at(4).toDouble();
    f.sheets = parts.at(5).toInt();
    f.ok = parts.at(6) == QLatin1String("1");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--rows")) {
        return runOne(args.at(2).toLongLong());
    }

    QTextStream out(stdout);
    const QString self = app.applicationFilePath();
    // The day's save is run five times: the median time and the highest peak count.
    std::vector<Figures> days(5);
    for (Figures& f : days) {
        if (!measure(self, 86400, f) || !f.ok) {
            out << "the 86,400-row save failed" << Qt::endl;
            return 1;
        }
    }
    std::sort(days.begin(), days.end(),
              [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
    Figures day = days.at(days.size() / 2);
    for (const Figures& f : days) {
        day.peakMemory = std::max(day.peakMemory, f.peakMemory);
    }
    const bool timeMet = day.seconds <= 1.0;
    const bool memoryMet = day.peakMemory <= 100.0;
    out << "86,400 rows x 8 columns: save (median of 5) " << QString::number(day.seconds, 'f', 3)
        << " s (target <= 1 s: " << (timeMet ? "met" : "NOT met") << "), peak memory "
        << QString::number(day.peakMemory, 'f', 1)
        << " MB (target <= 100 MB: " << (memoryMet ? "met" : "NOT met")
        << "), rows in memory before the save " << QString::number(day.memoryBeforeSave, 'f', 1)
        << " MB, file " << QString::number(day.fileMegabytes, 'f', 1) << " MB" << Qt::endl;

    out << "save time as the run grows:" << Qt::endl;
    double previous = 0;
    for (const long long rows : {10000LL, 100000LL, 1000000LL}) {
        Figures f;
        if (!measure(self, rows, f) || !f.ok) {
            out << "  " << rows << " rows: the save failed" << Qt::endl;
            return 1;
        }
        out << "  " << QString::number(rows).rightJustified(8)
            << " rows: " << QString::number(f.seconds, 'f', 3) << " s, peak memory "
            << QString::number(f.peakMemory, 'f', 1) << " MB, file "
            << QString::number(f.fileMegabytes, 'f', 1) << " MB, " << f.sheets << " sheet(s)";
        if (previous > 0) {
            out << ", x" << QString::number(f.seconds / previous, 'f', 1) << " the previous";
        }
        out << Qt::endl;
        previous = f.seconds;
    }
    return timeMet && memoryMet ? 0 : 1;
}
