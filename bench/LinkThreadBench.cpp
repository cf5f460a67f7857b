// What the link's own thread spends on one exchange, against the software meter paced like a
// 115200-baud line (a process of its own, so none of its work is counted here): CPU time in all,
// its user and system parts, and how often the thread went to sleep. The reads are the live
// refresh's eight, as one batch and as single requests, made from a conversation thread while
// this thread runs its event loop with the status line's monitor attached, as in the program.
// The figures come from the scheduler's own records of the thread, so a busy machine moves them
// far less than it moves wall times.
//
//   bench_link_thread [exchanges per round, default 2000] [rounds, default 5] [batch | single]

#include "PacedMeter.h"

#include "app/LinkMonitor.h"
#include "app/MeterActions.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>

#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The link thread's use so far, from /proc: CPU in all (exact), user and system parts (in the
// kernel's ticks) and voluntary context switches.
struct ThreadUse {
    double cpu = 0;
    double user = 0;
    double system = 0;
    long long sleeps = 0;
};

QString linkThreadPath() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "serial link") {
            return tasks.filePath(tid);
        }
    }
    return {};
}

ThreadUse threadUse(const QString& path) {
    const auto read = [&](const char* name) {
        QFile file(path + u'/' + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    ThreadUse use;
    use.cpu = read("schedstat").section(u' ', 0, 0).toDouble() / 1e9;
    // Fields 14 and 15 of stat, counted after the command name in brackets.
    const QString stat = read("stat");
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (fields.size() > 12) {
        use.user = fields.at(11).toDouble() / tick;
        use.system = fields.at(12).toDouble() / tick;
    }
    for (const QString& line : read("status").split(u'\n')) {
        if (line.startsWith(QLatin1String("voluntary_ctxt_switches:"))) {
            use.sleeps = line.section(u':', 1).trimmed().toLongLong();
        }
    }
    return use;
}

meterlink::BatchItems liveItems() {
    using meterlink::Parameter;
    meterlink::BatchItems items = meterlink::ParameterAccess::unitReadItems();
    for (const Parameter parameter :
         {Parameter::Flow, Parameter::Temperature, Parameter::Total, Parameter::ElapsedTime}) {
        items.push_back({meterlink::readRequest(parameter), {}});
    }
    items.push_back({app::alarmRequest(), {}});
    return items;
}

struct Round {
    double cpuUs = 0; // per exchange
    double userUs = 0;
    double systemUs = 0;
    double sleeps = 0; // per exchange
    int failed = 0;
};

// `exchanges` reads from a conversation thread, as batches or one request at a time.
Round measure(meterlink::SerialLink& link, const QString& thread, int exchanges, bool batched) {
    const meterlink::BatchItems items = liveItems();
    const int batches = std::max<int>(1, exchanges / static_cast<int>(items.size()));
    const int made = batches * static_cast<int>(items.size());
    Round round;
    const ThreadUse before = threadUse(thread);
    QEventLoop loop;
    std::thread worker([&] {
        for (int b = 0; b < batches; ++b) {
            if (batched) {
                for (const meterlink::BatchReply& reply : link.SendBatch(items)) {
                    round.failed += reply.ok ? 0 : 1;
                }
                continue;
            }
            for (const meterlink::BatchItem& item : items) {
                QString reply;
                round.failed += link.SendCommand(item.request, reply) ? 0 : 1;
            }
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    const ThreadUse after = threadUse(thread);
    round.cpuUs = (after.cpu - before.cpu) / made * 1e6;
    round.userUs = (after.user - before.user) / made * 1e6;
    round.systemUs = (after.system - before.system) / made * 1e6;
    round.sleeps = static_cast<double>(after.sleeps - before.sleeps) / made;
    return round;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? std::max(8, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTextStream out(stdout);

    PacedMeter meter;
    meterlink::SerialLink link;
    app::LinkMonitor monitor;
    link.attach(monitor);
    if (!meter.start() || !link.openPort(meter.device())) {
        QTextStream(stderr) << "cannot start the software meter\n";
        return 1;
    }
    const QString thread = linkThreadPath();
    if (thread.isEmpty()) {
        QTextStream(stderr) << "no link thread found\n";
        return 1;
    }
    (void)measure(link, thread, 80, true); // warm-up: the reply lengths are known from here on

    out << "The link thread per exchange, the live refresh's eight reads, " << exchanges
        << " exchanges a round, paced at 115200 baud\n"
        << "  (CPU us in all, user and system us from the kernel's ticks, sleeps)\n";
    for (const bool batched : {true, false}) {
        if (!only.isEmpty() && only != QLatin1String(batched ? "batch" : "single")) {
            continue;
        }
        std::vector<double> cpu;
        std::vector<double> sleeps;
        const QString loadBefore = loadAverage();
        for (int r = 0; r < rounds; ++r) {
            const Round round = measure(link, thread, exchanges, batched);
            cpu.push_back(round.cpuUs);
            sleeps.push_back(round.sleeps);
            out << "  " << (batched ? "batch " : "single") << " round " << r + 1 << ": "
                << QString::number(round.cpuUs, 'f', 1) << " us (user "
                << QString::number(round.userUs, 'f', 1) << ", system "
                << QString::number(round.systemUs, 'f', 1) << "), "
                << QString::number(round.sleeps, 'f', 2) << " sleeps, " << round.failed << " failed"
                << Qt::endl;
        }
        out << "  " << (batched ? "batch " : "single")
            << " median: " << QString::number(median(cpu), 'f', 1) << " us, "
            << QString::number(median(sleeps), 'f', 2) << " sleeps per exchange   load "
            << loadBefore << " -> " << loadAverage() << Qt::endl;
    }
    link.detach(monitor);
    link.shutdown();
    return 0;
}
