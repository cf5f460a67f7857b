// The live readings against the software meter paced like a 115200-baud line:
//  - one full refresh, next to its floor (the pause plus the wire time);
//  - the running program's CPU use while it shows live readings with its main window, side by
//    side in the same run with a bare loop that makes the same eight reads every half second
//    with plain termios and nothing else (a child process, against a meter of its own);
//  - CPU use with both chart windows open, and resident memory with every window open.
// The meters run as separate processes so their work is not counted.
//
//   bench_live [seconds per figure, default 30] [rounds of the side-by-side figure, default 5]

#include "PacedMeter.h"

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/LinkMonitor.h"
#include "app/MeterActions.h"
#include "app/Prompt.h"
#include "app/SettingsName.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "shell/Form_com_select.h"
#include "shell/Form_main.h"
#include "shell/Program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

namespace {

// CPU seconds used by this process so far: user and system together, or the system part.
double cpuSeconds(bool systemOnly = false) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_stime) + (systemOnly ? 0.0 : seconds(usage.ru_utime));
}

// How often this process has gone to sleep waiting (voluntary context switches), all threads.
long sleeps() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// ---------------------------------------------------------------------------------------------
// The floor: what a bare polling loop costs. Plain POSIX calls, nothing of Qt or of the program.

timespec plus(timespec t, long nanoseconds) {
    t.tv_nsec += nanoseconds;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

long long nanosBetween(const timespec& from, const timespec& to) {
    return (to.tv_sec - from.tv_sec) * 1000000000LL + (to.tv_nsec - from.tv_nsec);
}

// Writes one request with its checksum and waits up to 100 ms for a reply line with its two
// checksum characters. True when one came.
bool floorExchange(int fd, const char* line) {
    char out[40];
    const size_t n = std::strlen(line);
    std::memcpy(out, line, n);
    out[n] = '\r';
    unsigned sum = 0;
    for (size_t i = 0; i <= n; ++i) {
        sum ^= static_cast<unsigned char>(out[i]);
    }
    static const char kHex[] = "0123456789ABCDEF";
    out[n + 1] = kHex[(sum >> 4) & 0xF];
    out[n + 2] = kHex[sum & 0xF];
    tcflush(fd, TCIFLUSH);
    if (write(fd, out, n + 3) != static_cast<ssize_t>(n + 3)) {
        return false;
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const timespec deadline = plus(start, 100000000L);
    char reply[64];
    size_t got = 0;
    for (;;) {
        const char* cr = static_cast<const char*>(std::memchr(reply, '\r', got));
        if (cr != nullptr && got >= static_cast<size_t>(cr - reply) + 3) {
            return true;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left = nanosBetween(now, deadline);
        if (left <= 0 || got == sizeof reply) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>((left + 999999) / 1000000)) <= 0) {
            continue;
        }
        const ssize_t r = read(fd, reply + got, sizeof reply - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
        }
    }
}

// Every half second: a 100 ms pause, then the eight reads of a refresh. Prints the CPU seconds
// the loop used, its wall time and how many reads were answered.
int runFloor(const char* device, int seconds) {
    const int fd = open(device, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::perror(device);
        return 1;
    }
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &tio);

    static const std::array<const char*, 8> kReads{"R 022", "R 038", "R 036", "R 000",
                                                   "R 012", "R 020", "R 021", "R 106"};
    const double cpuBefore = cpuSeconds();
    const double systemBefore = cpuSeconds(true);
    const long sleepsBefore = sleeps();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    timespec next = start;
    int answered = 0;
    int asked = 0;
    for (;;) {
        next = plus(next, 500000000L);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (nanosBetween(start, next) > seconds * 1000000000LL) {
            break;
        }
        const timespec pause{0, 100000000L};
        nanosleep(&pause, nullptr);
        for (const char* line : kReads) {
            ++asked;
            answered += floorExchange(fd, line) ? 1 : 0;
        }
    }
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    std::printf("%.6f %.6f %d %d %.6f %ld\n", cpuSeconds() - cpuBefore,
                static_cast<double>(nanosBetween(start, end)) / 1e9, answered, asked,
                cpuSeconds(true) - systemBefore, sleeps() - sleepsBefore);
    close(fd);
    return 0;
}

// ---------------------------------------------------------------------------------------------

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("?");
    }
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// Resident memory in KiB, in all and by what holds it (the mapped file, or the kind of
// anonymous memory), from /proc/self/smaps.
std::map<QString, long> residentByMapping() {
    std::map<QString, long> byName;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return byName;
    }
    QString name;
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (line.isEmpty()) {
            continue;
        }
        // A mapping's first line starts with its address range; its fields are "Name: value".
        if (!line.section(u' ', 0, 0).endsWith(u':')) {
            const QStringList fields = line.simplified().split(u' ');
            name = fields.size() >= 6 ? fields.mid(5).join(u' ') : QStringLiteral("[anonymous]");
            name = name.section(u'/', -1);
            continue;
        }
        if (line.startsWith(QLatin1String("Rss:"))) {
            const long kib = line.mid(4).simplified().section(u' ', 0, 0).toLong();
            byName[name] += kib;
            byName[QStringLiteral("(all)")] += kib;
        }
    }
    return byName;
}

void printResident(QTextStream& out, const char* what, double targetMB) {
    const auto byName = residentByMapping();
    const auto all = byName.find(QStringLiteral("(all)"));
    const double mb = all == byName.end() ? -1 : static_cast<double>(all->second) / 1024.0;
    out << "Resident memory " << what << ": " << QString::number(mb, 'f', 1) << " MB";
    if (targetMB > 0) {
        out << (mb <= targetMB ? "  (target <= " : "  (target <= ") << targetMB
            << (mb <= targetMB ? " MB: met)" : " MB: NOT met)");
    }
    out << "\n  held by:";
    std::vector<std::pair<long, QString>> parts;
    for (const auto& [name, kib] : byName) {
        if (name != QLatin1String("(all)")) {
            parts.emplace_back(kib, name);
        }
    }
    std::sort(parts.rbegin(), parts.rend());
    for (size_t i = 0; i < parts.size() && i < 10; ++i) {
        out << (i % 2 == 0 ? "\n    " : "   ") << qSetFieldWidth(28) << Qt::left
            << parts[i].second.left(27) << qSetFieldWidth(0)
            << QString::number(static_cast<double>(parts[i].first) / 1024.0, 'f', 1) << " MB";
    }
    out << Qt::endl;
}

// Counts the paint events each widget gets, by object name (or class where it has none).
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QString name = watched->objectName();
            if (name.isEmpty()) {
                name = QString::fromLatin1(watched->metaObject()->className());
                if (watched->parent() != nullptr && !watched->parent()->objectName().isEmpty()) {
                    name += QStringLiteral(" in ") + watched->parent()->objectName();
                }
            }
            ++m_paints[name];
        }
        return false;
    }
    void print(QTextStream& out, double seconds) {
        std::vector<std::pair<int, QString>> counts;
        for (const auto& [name, count] : m_paints) {
            counts.emplace_back(count, name);
        }
        std::sort(counts.rbegin(), counts.rend());
        out << "  repaints a second:";
        for (size_t i = 0; i < counts.size() && i < 8; ++i) {
            out << (i % 2 == 0 ? "\n    " : "   ") << qSetFieldWidth(30) << Qt::left
                << counts[i].second.left(29) << qSetFieldWidth(0)
                << QString::number(counts[i].first / seconds, 'f', 2);
        }
        out << Qt::endl;
    }
    // Repaints a second of everything but the reading boxes, and how many of them were of the
    // main charts' plots (which change with their samples).
    [[nodiscard]] std::pair<double, double> others(double seconds) const {
        static const QStringList kBoxes{QStringLiteral("TxtFlow"), QStringLiteral("TxtTemperature"),
                                        QStringLiteral("txtTotal"),
                                        QStringLiteral("txtElapsedTime")};
        int all = 0;
        int charts = 0;
        for (const auto& [name, count] : m_paints) {
            if (kBoxes.contains(name)) {
                continue;
            }
            all += count;
            if (name.contains(QLatin1String("chartMain("))) {
                charts += count;
            }
        }
        return {all / seconds, charts / seconds};
    }
    void clear() { m_paints.clear(); }

private:
    std::map<QString, int> m_paints;
};

void waitFor(QObject* sender, const char* signal, int ms) {
    QSignalSpy spy(sender, signal);
    spy.wait(ms);
}

// Each thread's name, CPU time (exact, from the scheduler) and how often it went to sleep, by
// thread id.
struct ThreadUse {
    QString name;
    double cpuSeconds = 0;
    long long sleeps = 0;
};

std::map<long long, ThreadUse> threadUse() {
    std::map<long long, ThreadUse> use;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char* name) {
            QFile file(tasks.filePath(tid + u'/' + QLatin1String(name)));
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
        };
        ThreadUse& t = use[tid.toLongLong()];
        t.name = tid.toLongLong() == static_cast<long long>(getpid()) ? QStringLiteral("UI thread")
                                                                      : read("comm").trimmed();
        t.cpuSeconds = read("schedstat").section(u' ', 0, 0).toDouble() / 1e9;
        for (const QString& line : read("status").split(u'\n')) {
            if (line.startsWith(QLatin1String("voluntary_ctxt_switches:"))) {
                t.sleeps = line.section(u':', 1).trimmed().toLongLong();
            }
        }
    }
    return use;
}

// What each kind of thread used between two snapshots, and the sleeps for each exchange. A
// thread that ended in between is left out; one that began counts from nothing.
void printThreadUse(QTextStream& out, const std::map<long long, ThreadUse>& before,
                    const std::map<long long, ThreadUse>& after, double wall, long long exchanges) {
    std::map<QString, ThreadUse> byName;
    for (const auto& [tid, now] : after) {
        const auto was = before.find(tid);
        const ThreadUse then = was == before.end() ? ThreadUse{} : was->second;
        ThreadUse& sum = byName[now.name];
        sum.cpuSeconds += now.cpuSeconds - then.cpuSeconds;
        sum.sleeps += now.sleeps - then.sleeps;
    }
    out << "  by thread (CPU % of one core, sleeps a second):";
    long long sleeps = 0;
    for (const auto& [name, used] : byName) {
        const double percent = used.cpuSeconds / wall * 100.0;
        if (used.sleeps <= 0 && percent < 0.0005) {
            continue;
        }
        sleeps += used.sleeps;
        out << "\n    " << qSetFieldWidth(18) << Qt::left << name << qSetFieldWidth(0)
            << QString::number(percent, 'f', 3) << " %  "
            << QString::number(static_cast<double>(used.sleeps) / wall, 'f', 1);
    }
    const double perExchange = exchanges > 0 ? static_cast<double>(sleeps) / exchanges : 0;
    out << "\n  sleeps for each exchange: program " << QString::number(perExchange, 'f', 2)
        << (perExchange <= 2.5 ? " (target <= 2.5: met)" : " (target <= 2.5: NOT met)");
}

struct CpuUse {
    double percent = 0;       // of one core
    double systemPercent = 0; // the part spent in the kernel
    double wall = 0;          // seconds
};

QString describe(const CpuUse& use) {
    return QString::number(use.percent, 'f', 3) + QStringLiteral(" % of one core (system ") +
           QString::number(use.systemPercent, 'f', 3) + QStringLiteral(" %)");
}

// The program's CPU over `seconds` of running its event loop.
CpuUse programCpu(int seconds) {
    const double cpuBefore = cpuSeconds();
    const double systemBefore = cpuSeconds(true);
    const auto start = std::chrono::steady_clock::now();
    // exit(), not quit(): quitting asks the windows to close, and the main window answers a
    // close with the meter's exit sequence.
    QTimer::singleShot(std::chrono::seconds(seconds), Qt::PreciseTimer, qApp,
                       [] { QApplication::exit(0); });
    QApplication::exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {(cpuSeconds() - cpuBefore) / wall * 100.0,
            (cpuSeconds(true) - systemBefore) / wall * 100.0, wall};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) {
        return runFloor(argv[2], std::atoi(argv[3]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    app::useSettingsName(QStringLiteral("KR420-View-bench"));
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    QTextStream out(stdout);

    PacedMeter meter;
    PacedMeter floorMeter;
    if (!meter.start() || !floorMeter.start()) {
        return 1;
    }
    const QString device = meter.device();

    // As in the program: the status line and the trace take the link's events.
    app::ScriptedPrompt prompt;
    shell::Program program(prompt, app::AccessSettings::load(),
                           meterlink::PortCatalog::fromMap({{1, device}}), 1);
    meterlink::SerialLink& link = program.link;
    meterlink::ParameterAccess& params = program.params;
    app::LinkMonitor& monitor = program.monitor; // as in the program: the status line's source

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
        const double floor = 100.0 + wireMs(bytes / kRuns);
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

    {
        shell::Form_main& main = program.openMain();
        main.start();
        waitFor(main.portWindow(), SIGNAL(probeFinished(int)), 5000);
        main.portWindow()->findChild<QPushButton*>(QStringLiteral("Check_Ok"))->click();
        waitFor(&main, SIGNAL(startupFinished()), 10000);
        for (int i = 0; i < 4; ++i) {
            waitFor(&main, SIGNAL(refreshFinished()), 3000);
        }
        printResident(out, "with the main window up", 0);

        int refreshes = 0;
        QObject::connect(&main, &shell::Form_main::refreshFinished, [&refreshes] { ++refreshes; });

        // The program and the bare loop run at the same time, so both see the same load.
        out << "Live readings with the main window, " << seconds
            << " s, side by side with a bare termios loop making the same reads:\n";
        std::vector<double> ratios;
        PaintCounter paints;
        for (int round = 0; round < rounds; ++round) {
            app.installEventFilter(&paints);
            QProcess floor;
            floor.start(QApplication::applicationFilePath(),
                        {QStringLiteral("--floor"), floorMeter.device(), QString::number(seconds)});
            floor.waitForStarted();
            const QString loadBefore = loadAverage();
            refreshes = 0;
            const auto threadsBefore = threadUse();
            const long long exchangesBefore = monitor.health().exchanges;
            const CpuUse program = programCpu(seconds);
            const auto threadsAfter = threadUse();
            const long long exchanges = monitor.health().exchanges - exchangesBefore;
            floor.waitForFinished((seconds + 10) * 1000);
            const QStringList f =
                QString::fromLatin1(floor.readAllStandardOutput()).trimmed().split(u' ');
            if (f.size() < 5) {
                out << "  the bare loop gave no figures\n";
                continue;
            }
            const double floorWall = f.at(1).toDouble();
            const CpuUse bare{f.at(0).toDouble() / floorWall * 100.0,
                              f.at(4).toDouble() / floorWall * 100.0, floorWall};
            const double ratio = bare.percent > 0 ? program.percent / bare.percent : 0;
            ratios.push_back(ratio);
            out << "  program    " << describe(program) << " over "
                << QString::number(program.wall, 'f', 1) << " s (" << refreshes << " refreshes)\n"
                << "  bare loop  " << describe(bare) << " (" << f.at(2) << " of " << f.at(3)
                << " reads answered)\n"
                << "  ratio      " << QString::number(ratio, 'f', 2) << "   load " << loadBefore
                << " -> " << loadAverage() << Qt::endl;
            printThreadUse(out, threadsBefore, threadsAfter, program.wall, exchanges);
            if (f.size() >= 6 && f.at(3).toInt() > 0) {
                out << ", bare loop "
                    << QString::number(f.at(5).toDouble() / f.at(3).toDouble(), 'f', 2);
            }
            out << Qt::endl;
            app.removeEventFilter(&paints);
            paints.print(out, program.wall);
            const auto [others, charts] = paints.others(program.wall);
            out << "  repaints a second of anything but the reading boxes: "
                << QString::number(others, 'f', 2) << ", the main charts' plots "
                << QString::number(charts, 'f', 2) << " of them; the rest "
                << QString::number(others - charts, 'f', 2)
                << (others - charts <= 1.0 ? " (target <= 1: met)" : " (target <= 1: NOT met)")
                << Qt::endl;
            paints.clear();
        }
        if (!ratios.empty()) {
            std::sort(ratios.begin(), ratios.end());
            const double median = ratios.at(ratios.size() / 2);
            out << "  median ratio of " << ratios.size()
                << " rounds: " << QString::number(median, 'f', 2)
                << (median <= 3.0 ? "  (target <= 3: met)" : "  (target <= 3: NOT met)")
                << Qt::endl;
        }

        // Both chart windows, each sampling on its own besides the main charts.
        main.Check_chart_Click();
        const QString loadBefore = loadAverage();
        app.installEventFilter(&paints);
        const CpuUse charts = programCpu(seconds);
        app.removeEventFilter(&paints);
        out << "Live readings with both chart windows open: " << describe(charts) << " over "
            << QString::number(charts.wall, 'f', 1) << " s   load " << loadBefore << " -> "
            << loadAverage() << Qt::endl;
        paints.print(out, charts.wall);
        paints.clear();

        // Every window: charts, logger, Z-Test, configuration.
        program.state.PasswordAccepted = true;
        main.RunAction(shell::Form_main::Action::Logger);
        main.RunAction(shell::Form_main::Action::ZTest);
        {
            QSignalSpy done(&main, &shell::Form_main::actionFinished);
            main.RunAction(shell::Form_main::Action::Configure);
            done.wait(5000);
        }
        QTimer::singleShot(std::chrono::seconds(3), qApp, [] { QApplication::exit(0); });
        QApplication::exec();
        printResident(out, "with every window open", 50.0);

        program.shutdown();
    }
    return 0;
}
