// One full live refresh against the software meter paced like a 115200-baud line, next to its
// floor; then the running program's CPU use and resident memory with the main window up.
// The meter runs as a separate process so its work is not counted as the program's.

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/MeterActions.h"
#include "app/Prompt.h"
#include "app/SettingsName.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "shell/Form_com_select.h"
#include "shell/Form_main.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

void waitFor(QObject* sender, const char* signal, int ms) {
    QSignalSpy spy(sender, signal);
    spy.wait(ms);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    app::useSettingsName(QStringLiteral("KR420-View-bench"));
    const int cpuWindow = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    QTextStream out(stdout);

    QProcess meterProcess;
    meterProcess.start(QApplication::applicationDirPath() +
                           QStringLiteral("/../virtualmeter/kr420-virtualmeter"),
                       {QStringLiteral("--paced")});
    if (!meterProcess.waitForReadyRead(5000)) {
        QTextStream(stderr) << "cannot start kr420-virtualmeter\n";
        return 1;
    }
    const QString device = QString::fromLocal8Bit(meterProcess.readLine()).trimmed();

    meterlink::SerialLink link;
    app::ScriptedPrompt prompt;
    meterlink::ParameterAccess params(link, app::userDialogs(prompt));
    app::AppState state;
    app::Conversations conversations;

    // One full refresh, measured on its own before the window's live loop runs.
    {
        if (!link.openPort(device)) {
            return 1;
        }
        (void)app::readLiveReadings(params); // warm-up
        constexpr int kRuns = 20;
        std::vector<double> durations;
        long long bytes = 0;
        for (int i = 0; i < kRuns; ++i) {
            const long long before = link.bytesOnWire();
            const auto start = std::chrono::steady_clock::now();
            (void)app::readLiveReadings(params);
            durations.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            bytes += link.bytesOnWire() - before;
        }
        std::sort(durations.begin(), durations.end());
        const double median = durations.at(durations.size() / 2);
        const double floor = 100.0 + static_cast<double>(bytes) / kRuns * 10.0 / 115200.0 * 1000.0;
        out << "One full live refresh (pause, three unit reads, four readings, alarm word):\n"
            << "  median " << QString::number(median, 'f', 2) << " ms, best "
            << QString::number(durations.front(), 'f', 2) << " ms, worst "
            << QString::number(durations.back(), 'f', 2) << " ms\n"
            << "  floor  " << QString::number(floor, 'f', 2) << " ms (100 ms pause + wire time of "
            << bytes / kRuns << " bytes)\n"
            << "  ratio  " << QString::number(median / floor, 'f', 3)
            << (median / floor <= 1.15 ? "  (target <= 1.15: met)" : "  (target <= 1.15: NOT met)")
            << Qt::endl;
        link.closePort();
    }

    app::Services services{link,
                           params,
                           prompt,
                           state,
                           conversations,
                           app::AccessSettings::load(),
                           meterlink::PortCatalog::fromMap({{1, device}}),
                           1};
    {
        shell::Form_main main(services);
        main.start();
        waitFor(main.portWindow(), SIGNAL(probeFinished(int)), 5000);
        main.portWindow()->findChild<QPushButton*>(QStringLiteral("Check_Ok"))->click();
        waitFor(&main, SIGNAL(startupFinished()), 10000);
        for (int i = 0; i < 4; ++i) {
            waitFor(&main, SIGNAL(refreshFinished()), 3000);
        }
        const double rssMB = static_cast<double>(residentKiB()) / 1024.0;
        out << "Resident memory with the main window up: " << QString::number(rssMB, 'f', 1)
            << " MB"
            << (rssMB <= 100.0 ? "  (target <= 100 MB: met)" : "  (target <= 100 MB: NOT met)")
            << Qt::endl;

        int refreshes = 0;
        QObject::connect(&main, &shell::Form_main::refreshFinished, [&refreshes] { ++refreshes; });
        const double cpuBefore = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // exit(), not quit(): quitting asks the windows to close, and the main window answers a
        // close with the meter's exit sequence.
        QTimer::singleShot(std::chrono::seconds(cpuWindow), &app, [] { QApplication::exit(0); });
        QApplication::exec();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = (cpuSeconds() - cpuBefore) / wall * 100.0;
        out << "CPU use over " << QString::number(wall, 'f', 1) << " s of live refresh ("
            << refreshes << " refreshes): " << QString::number(cpu, 'f', 2) << " % of one core"
            << (cpu <= 3.0 ? "  (target <= 3 %: met)" : "  (target <= 3 %: NOT met)") << Qt::endl;
        link.shutdown();
        conversations.waitForDone();
    }
    meterProcess.terminate();
    meterProcess.waitForFinished(2000);
    return 0;
}
