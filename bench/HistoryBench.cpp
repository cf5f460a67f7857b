// The Z-Test history of a service company's log: 100,000 records of 200 meters. Opening the log
// and showing one meter's history (records read, meters listed, the meter's runs and trend), as
// the logic does and as the window does (read off the UI thread, meter list, runs table and
// chart), beside reading the same file through the log viewer's reader, and the log viewer
// window itself. Target: at most 1.5 times the reader. The window's round ends when the meter's
// chart and runs have been painted.

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "shell/Program.h"
#include "validation/Form_ZCHK_History.h"
#include "validation/Form_ZCHK_Log.h"
#include "validation/ValidationLog.h"
#include "validation/ZTestHistory.h"
#include "validation/ZTestTrend.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kMeters = 200;

bool writeLog(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    using namespace validation;
    QByteArray bytes = toWindows1252(scramble(headerText() + QStringLiteral("\r\n")));
    const QLocale english = QLocale::c();
    for (int i = 0; i < kRecords; ++i) {
        const QDate date = QDate(2012, 1, 1).addDays(i / 20);
        const QStringList r{QStringLiteral("KR-%1").arg(4000 + i % kMeters),
                            english.toString(date, QStringLiteral("MMMM dd yyyy")),
                            QStringLiteral("%1:07:31").arg(8 + i % 10, 2, 10, QLatin1Char('0')),
                            QString::number((i % 170) / 100.0 - 0.3, 'f', 2),
                            i % 170 > 110 ? QStringLiteral("Z-Test WARNING ")
                                          : QStringLiteral("Z-Test PASS "),
                            QStringLiteral(" 21.3 C"),
                            QStringLiteral("Service team %1").arg(i % 7),
                            QStringLiteral("FT-%1").arg(100 + i % kMeters),
                            QStringLiteral("yearly check")};
        bytes += toWindows1252(scramble(r.join(QLatin1Char('\t')))) + "\r\n";
    }
    return f.write(bytes) == bytes.size();
}

// The machine is shared: each round runs every contender once, in turn, so a busy spell slows
// them alike; the best and the median of the rounds are printed.
struct Times {
    std::vector<double> ms;
    void add(double t) { ms.push_back(t); }
    [[nodiscard]] double best() const { return *std::min_element(ms.begin(), ms.end()); }
    [[nodiscard]] double median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(sorted.size() / 2);
    }
};

// Counts the paints of the widgets it watches: a round of the window ends once the chosen
// meter's chart and runs are on the screen, not when they are merely set.
class PaintWatch : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The machine's load over the last minute, where the system tells it: figures taken on a busy
// machine are read beside it.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) {
        return QStringLiteral("not known");
    }
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 0);
}

double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double timedMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Z-Test_log.txt"));
    if (!writeLog(log)) {
        out << "cannot write " << log << Qt::endl;
        return 1;
    }
    const QString serial = QStringLiteral("KR-4117");
    const validation::MonthNames months = validation::MonthNames::usual();

    // The window as a technician opens it: no meter on the link.
    app::ScriptedPrompt prompt;
    shell::Program program(prompt, app::AccessSettings{}, meterlink::PortCatalog::fromMap({}));
    app::Services& services = program.services;

    const QString loadBefore = loadAverage();
    std::size_t lines = 0;
    std::size_t shown = 0;
    int windowRuns = 0;
    Times reader;
    Times logic;
    Times window;
    Times viewer;
    Times built; // the window's steps
    Times opened;
    Times selected;
    Times painted;
    Times closed;
    for (int round = 0; round < runs; ++round) {
        reader.add(timedMs([&] { lines = validation::readLogLines(log)->size(); }));
        logic.add(timedMs([&] {
            const validation::History h = validation::readHistory({log}, months);
            const auto list = validation::meters(h);
            const auto meterRuns = validation::runsOf(h, serial);
            const validation::Trend trend = validation::trendOf(meterRuns, 2.0);
            shown = list.size() + meterRuns.size() + static_cast<std::size_t>(trend.runs);
        }));
        window.add(timedMs([&] {
            QElapsedTimer step;
            step.start();
            auto* w = new validation::Form_ZCHK_History(services);
            built.add(msSince(step));
            step.restart();
            QSignalSpy loaded(w, &validation::Form_ZCHK_History::loaded);
            w->open({log}, nullptr);
            loaded.wait(60000);
            opened.add(msSince(step));
            step.restart();
            PaintWatch chart;
            PaintWatch table;
            w->findChild<QChartView*>(QStringLiteral("ChartView_history"))
                ->viewport()
                ->installEventFilter(&chart);
            w->findChild<QTableView*>(QStringLiteral("Table_runs"))
                ->viewport()
                ->installEventFilter(&table);
            w->selectMeter(serial);
            selected.add(msSince(step));
            step.restart();
            while ((chart.paints == 0 || table.paints == 0) && step.elapsed() < 10000) {
                QCoreApplication::processEvents();
            }
            painted.add(msSince(step));
            windowRuns =
                chart.paints > 0 && table.paints > 0 ? static_cast<int>(w->runs().size()) : -1;
            step.restart();
            delete w;
            closed.add(msSince(step));
        }));
        viewer.add(timedMs([&] {
            validation::Form_ZCHK_Log v;
            v.load(log);
            v.show();
            QCoreApplication::processEvents();
        }));
    }
    const auto line = [&](const QString& what, const Times& t) {
        out << what.leftJustified(44)
            << QStringLiteral("best %1 ms (%2 x), median %3 ms (%4 x)")
                   .arg(t.best(), 0, 'f', 1)
                   .arg(t.best() / reader.best(), 0, 'f', 2)
                   .arg(t.median(), 0, 'f', 1)
                   .arg(t.median() / reader.median(), 0, 'f', 2)
            << Qt::endl;
    };

    out << "log: " << kRecords << " records of " << kMeters << " meters, "
        << QFileInfo(log).size() / 1024 << " KiB, " << lines << " lines" << Qt::endl;
    out << runs << " rounds; load " << loadBefore << " before, " << loadAverage()
        << " after; times against the reader's" << Qt::endl;
    line(QStringLiteral("existing log reader (readLogLines):"), reader);
    line(QStringLiteral("history logic (read, meters, runs, trend):"), logic);
    line(QStringLiteral("history window (%1 runs shown):").arg(windowRuns), window);
    line(QStringLiteral("log viewer window, same file:"), viewer);
    out << "history window steps (medians): built " << QString::number(built.median(), 'f', 1)
        << " ms, read and the first meter shown " << QString::number(opened.median(), 'f', 1)
        << " ms, meter chosen " << QString::number(selected.median(), 'f', 1) << " ms, painted "
        << QString::number(painted.median(), 'f', 1) << " ms, closed "
        << QString::number(closed.median(), 'f', 1) << " ms" << Qt::endl;
    const auto verdict = [&](const Times& t) {
        return t.best() <= 1.5 * reader.best() ? "met" : "NOT met";
    };
    out << "target: at most 1.5 x the reader (best of the rounds): " << verdict(logic)
        << " (logic), " << verdict(window) << " (window); the history window against the log "
        << "viewer window: " << QString::number(window.best() / viewer.best(), 'f', 2) << " x"
        << Qt::endl;
    return shown > 0 ? 0 : 1;
}
