// Memory over a long run of live readings with both chart windows and the trace window open:
// prints the resident memory (and the heap in use) every minute and the slope after the
// warm-up, in MB an hour, against the target of at most 1 MB an hour once the trace ring and
// the charts are full.
//   bench_memory [minutes=60] [warm-up minutes=35] [paced|demo]
// paced: the software meter as a process of its own, paced like a 115200-baud line, so only
// the program is measured. demo: the software meter inside the program, as --demo runs it.

#include "PacedMeter.h"

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/LinkMonitor.h"
#include "app/SettingsName.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "shell/Form_com_select.h"
#include "shell/Form_main.h"
#include "shell/Program.h"

#include "VirtualMeter.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

#include <malloc.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

double residentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    const double pages = fields.size() > 1 ? fields.at(1).toDouble() : 0;
    return pages * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double heapMB() {
    return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Least-squares slope of (minute, MB) in MB an hour.
double slopePerHour(const std::vector<std::pair<double, double>>& points) {
    if (points.size() < 2) {
        return 0;
    }
    double sx = 0;
    double sy = 0;
    for (const auto& [x, y] : points) {
        sx += x;
        sy += y;
    }
    const auto n = static_cast<double>(points.size());
    const double mx = sx / n;
    const double my = sy / n;
    double sxy = 0;
    double sxx = 0;
    for (const auto& [x, y] : points) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
    }
    return sxx > 0 ? sxy / sxx * 60.0 : 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::useSettingsName(QStringLiteral("KR420-View-bench"));
    QSettings().clear();
    const int minutes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    const int warmUp = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 35;
    const bool demo = argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("demo");
    QTextStream out(stdout);

    PacedMeter paced;
    std::unique_ptr<virtualmeter::VirtualMeter> inside;
    QString device;
    if (demo) {
        inside = std::make_unique<virtualmeter::VirtualMeter>(virtualmeter::MeterOptions{
            QStringLiteral("5093"), QStringLiteral("8651"), /*keepLog=*/false});
        if (!inside->start()) {
            out << "the software meter did not start\n";
            return 1;
        }
        device = inside->devicePath();
    } else {
        if (!paced.start()) {
            return 1;
        }
        device = paced.device();
    }

    app::ScriptedPrompt prompt;
    shell::Program program(prompt, app::AccessSettings::load(),
                           meterlink::PortCatalog::fromMap({{3, device}}), 3);
    meterlink::SerialLink& link = program.link;
    std::vector<std::pair<double, double>> resident;
    std::vector<std::pair<double, double>> heap;
    long long exchanges0 = 0;
    {
        shell::Form_main& main = program.openMain();
        QSignalSpy started(&main, &shell::Form_main::startupFinished);
        main.start();
        QSignalSpy found(main.portWindow(), &shell::Form_com_select::probeFinished);
        if (!found.wait(10000)) {
            out << "the port search did not end\n";
            return 1;
        }
        main.portWindow()->findChild<QPushButton*>(QStringLiteral("Check_Ok"))->click();
        if (!started.wait(10000)) {
            out << "the program did not start\n";
            return 1;
        }
        main.Check_chart_Click();
        main.openTrace();
        out << "Memory over " << minutes << " min of live readings, " << (demo ? "demo" : "paced")
            << " meter, both chart windows and the trace window open\n"
            << "minute  resident MB  heap MB  exchanges\n";
        exchanges0 = link.goodReplies();
        for (int minute = 0; minute <= minutes; ++minute) {
            if (minute > 0) {
                QTest::qWait(60000);
            }
            const double rss = residentMB();
            const double inUse = heapMB();
            out << QString::number(minute).rightJustified(6) << "  "
                << QString::number(rss, 'f', 2).rightJustified(11) << "  "
                << QString::number(inUse, 'f', 2).rightJustified(7) << "  "
                << (link.goodReplies() - exchanges0) << Qt::endl;
            if (minute >= warmUp) {
                resident.emplace_back(minute, rss);
                heap.emplace_back(minute, inUse);
            }
        }
        program.shutdown();
    }
    const double rssSlope = slopePerHour(resident);
    const double heapSlope = slopePerHour(heap);
    out << "slope after minute " << warmUp << ": resident " << QString::number(rssSlope, 'f', 2)
        << " MB/h, heap " << QString::number(heapSlope, 'f', 2) << " MB/h (" << resident.size()
        << " samples)\n";
    const bool met = resident.size() >= 2 && rssSlope <= 1.0;
    out << (met ? "target met" : "target NOT met") << " (at most 1 MB an hour)" << Qt::endl;
    return met ? 0 : 1;
}
