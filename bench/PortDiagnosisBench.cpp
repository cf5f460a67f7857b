// How long the diagnosis of a port takes on a busy system: 1,000 sleeping processes besides the
// usual ones, one of them holding the device open. Prints the time of a whole diagnosis (the
// system's facts gathered, the rule applied) for a held device and for a missing one.

#include "link/PortDiagnosis.h"
#include "platform/SerialFacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kProcesses = 1000;
constexpr int kRuns = 25;

double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void measure(const char* what, const QString& device, meterlink::PortFailure failure) {
    // Wall time, and the processor time of this thread: on a machine shared with other work the
    // first also counts the waits for a processor.
    std::vector<double> wall;
    std::vector<double> cpu;
    meterlink::Diagnosis last;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        last = meterlink::diagnosePort(device, failure);
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-16s wall median %6.2f ms, max %6.2f ms; processor median %6.2f ms, max %6.2f "
                "ms (%d runs)\n  %s\n",
                what, wall[wall.size() / 2], wall.back(), cpu[cpu.size() / 2], cpu.back(), kRuns,
                qPrintable(last.text()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const QString device = QString::fromLocal8Bit(::ptsname(master));
    std::vector<pid_t> children;
    children.reserve(kProcesses);
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (i == kProcesses / 2) {
                // One of them holds the device, as a terminal program left open would.
                (void)::open(::ptsname(master), O_RDWR | O_NOCTTY);
            }
            for (;;) {
                ::pause();
            }
        }
        if (pid < 0) {
            std::fprintf(stderr, "fork failed after %d processes\n", i);
            break;
        }
        children.push_back(pid);
    }
    const auto processes = QDir(QStringLiteral("/proc"))
                               .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                               .filter(QRegularExpression(QStringLiteral("^[0-9]+$")))
                               .size();
    std::printf("processes on the system: %lld (%zu started here)\n",
                static_cast<long long>(processes), children.size());
    // Give the children time to open the device.
    ::usleep(200 * 1000);

    measure("held device", device,
            {meterlink::PortFailure::Kind::OpenFailed, QStringLiteral("Device or resource busy")});
    measure(
        "missing device", QStringLiteral("/dev/ttyUSB97"),
        {meterlink::PortFailure::Kind::OpenFailed, QStringLiteral("No such file or directory")});

    for (const pid_t pid : children) {
        ::kill(pid, SIGKILL);
    }
    for (const pid_t pid : children) {
        ::waitpid(pid, nullptr, 0);
    }
    ::close(master);
    return 0;
}
