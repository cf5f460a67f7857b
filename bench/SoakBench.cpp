// Cable-pull soak: the software meter's cable is pulled 100 times for 0.2 to 3 s, half of them
// during the main window's live refresh and half during the configuration window's periodic
// refresh, with every box answered by the scripted prompt. Prints crashes and hangs, the
// longest time from replug to the next good exchange, the CPU the program uses while the
// cable is out, and open file descriptors and threads before and after.
//   bench_soak [pulls]

#include "../tests/shell/MeterFixture.h"

#include "config/Form_Configure.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <random>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

double cpuSeconds() {
#if defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#else
    return 0;
#endif
}

int entries(const char* folder) {
    return static_cast<int>(QDir(QLatin1String(folder))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                                .size());
}

struct Figures {
    int pulls = 0;
    int hangs = 0;
    double worstRecoveryMs = 0;
    double outageSeconds = 0;
    double outageCpu = 0;
};

// One pull: the cable out for `outage`, then back; waits for the next good exchange.
void pull(MeterFixture& f, std::chrono::milliseconds outage, Figures& figures) {
    f.meter.unplug();
    // The first moments of an outage are counted too: that is when a busy loop would show.
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(static_cast<int>(outage.count()));
    figures.outageCpu += cpuSeconds() - cpu0;
    figures.outageSeconds += static_cast<double>(wall.nsecsElapsed()) / 1e9;

    const long long before = f.link.goodReplies();
    if (!f.meter.replug()) {
        ++figures.hangs;
        return;
    }
    QElapsedTimer back;
    back.start();
    const bool recovered =
        QTest::qWaitFor([&f, before] { return f.link.goodReplies() > before; }, 10000);
    if (!recovered) {
        ++figures.hangs;
        return;
    }
    figures.worstRecoveryMs =
        std::max(figures.worstRecoveryMs, static_cast<double>(back.nsecsElapsed()) / 1e6);
    ++figures.pulls;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pulls = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
    QTextStream out(stdout);
    std::mt19937 random(420);
    std::uniform_int_distribution<int> outageMs(200, 3000);

    Figures live;
    Figures configured;
    int fdsBefore = 0;
    int threadsBefore = 0;
    int fdsAfter = 0;
    int threadsAfter = 0;
    bool ended = false;
    {
        MeterFixture f;
        if (!f.startUp()) {
            out << "the program did not start on the software meter\n";
            return 1;
        }
        QTest::qWait(1500); // settled: the live loop and its conversations are running
        const auto count = [&f](int& fds, int& threads) {
            // The readings pause and idle pool threads are let go, so only what stays counts.
            f.state.MeterConnected = false;
            f.conversations.waitForDone(5000);
            fds = entries("/proc/self/fd");
            threads = entries("/proc/self/task");
            f.state.MeterConnected = true;
        };
        count(fdsBefore, threadsBefore);

        for (int i = 0; i < pulls / 2; ++i) {
            pull(f, std::chrono::milliseconds(outageMs(random)), live);
        }
        auto* configWindow = f.openConfig();
        if (configWindow == nullptr) {
            out << "the configuration window did not open\n";
            return 1;
        }
        for (int i = pulls / 2; i < pulls; ++i) {
            pull(f, std::chrono::milliseconds(outageMs(random)), configured);
        }
        QSignalSpy unloaded(configWindow, &config::Form_Configure::unloaded);
        configWindow->close();
        unloaded.wait(10000);

        QTest::qWait(1500);
        count(fdsAfter, threadsAfter);
        QSignalSpy quit(f.main.get(), &shell::Form_main::quitRequested);
        f.main->close();
        ended = quit.wait(10000);
    }

    const auto line = [&out](const char* what, const Figures& f) {
        out << what << f.pulls << " recovered, " << f.hangs << " hangs, longest replug to good "
            << "exchange " << QString::number(f.worstRecoveryMs, 'f', 0) << " ms, CPU while "
            << "unplugged " << QString::number(100.0 * f.outageCpu / f.outageSeconds, 'f', 2)
            << " % of a core\n";
    };
    out << "Cable-pull soak: " << pulls << " pulls of 0.2 to 3 s\n";
    line("  during the live refresh:        ", live);
    line("  during the configuration tick:  ", configured);
    out << "  crashes: 0 (the program ran to the end), program "
        << (ended ? "ended" : "did NOT end") << " when its window closed\n";
    out << "  open file descriptors " << fdsBefore << " before, " << fdsAfter << " after; threads "
        << threadsBefore << " before, " << threadsAfter << " after\n";
    const double worst = std::max(live.worstRecoveryMs, configured.worstRecoveryMs);
    const double cpu = 100.0 * (live.outageCpu + configured.outageCpu) /
                       (live.outageSeconds + configured.outageSeconds);
    const bool met = live.hangs + configured.hangs == 0 && ended && worst <= 1000 && cpu <= 1.0 &&
                     fdsAfter <= fdsBefore && threadsAfter <= threadsBefore;
    out << (met ? "targets met" : "targets NOT met")
        << " (no hang, recovery <= 1 s, CPU <= 1 %, no growth)" << Qt::endl;
    return met ? 0 : 1;
}
