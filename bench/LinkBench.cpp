// Exchanges per second of plain reads against the software meter paced like a 115200-baud
// line, and how much the program adds to the line's own time; then the same exchanges with
// the trace window's model fed from the link and with a trace file written, beside the plain
// figure.

#include "link/SerialLink.h"

#include "VirtualMeter.h"

#include "app/LinkMonitor.h"
#include "app/TraceModel.h"
#include "link/Protocol.h"
#include "link/TraceFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Run {
    double seconds = 0;
    long long bytes = 0;
    int failures = 0;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> calls;
};

Run measure(meterlink::SerialLink& link, int exchanges) {
    QString reply;
    for (int i = 0; i < 50; ++i) { // warm-up
        (void)link.SendCommand(QStringLiteral("R 059\r"), reply);
    }
    Run run;
    const long long bytesBefore = link.bytesOnWire();
    const auto start = std::chrono::steady_clock::now();
    run.calls.reserve(static_cast<size_t>(exchanges));
    for (int i = 0; i < exchanges; ++i) {
        const auto callStart = Clock::now();
        if (!link.SendCommand(QStringLiteral("R 059\r"), reply)) {
            ++run.failures;
        }
        run.calls.emplace_back(callStart, Clock::now());
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.bytes = link.bytesOnWire() - bytesBefore;
    return run;
}

// The same paced exchanges by the barest possible client: one thread writing the request
// and blocking in poll() for the reply. What it measures beyond the wire time is the
// pseudo-terminal's kernel path and the software meter; the link's own share is what it
// needs beyond this.
double bareClientSeconds(const QString& device, int exchanges) {
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    const QByteArray request = QByteArrayLiteral("R 059\r") + meterlink::ComputeChecksum("R 059\r");
    const auto start = Clock::now();
    for (int i = 0; i < exchanges; ++i) {
        if (::write(fd, request.constData(), static_cast<size_t>(request.size())) !=
            request.size()) {
            break;
        }
        QByteArray reply;
        while (!meterlink::isReplyComplete(reply, false)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                break;
            }
            std::array<char, 64> buf{};
            const ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n <= 0) {
                break;
            }
            reply.append(buf.data(), n);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return seconds;
}

// The exchanges made from a conversation thread, as the windows make them, while this thread
// runs its event loop: the trace model takes its batches here, as on the user-interface thread.
Run measureFromWorker(meterlink::SerialLink& link, int exchanges) {
    Run run;
    QEventLoop loop;
    std::thread worker([&] {
        run = measure(link, exchanges);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Microseconds a consumer takes for one event on the link's thread, measured alone: this is
// what an exchange waits for, free of the wire's and the machine's noise.
double consumerMicros(meterlink::LinkEventSink& sink, int events) {
    meterlink::LinkEvent e;
    e.request = QStringLiteral("R 059");
    e.reply = QStringLiteral("R 59 KR420");
    e.attempts = 1;
    e.wallMs = QDateTime::currentMSecsSinceEpoch();
    const auto start = Clock::now();
    for (int i = 0; i < events; ++i) {
        sink.linkEvent(e);
    }
    QCoreApplication::processEvents();
    return micros(Clock::now() - start) / events;
}

// Plain, with the trace window's model and with a trace file, in turns so that the machine's
// load falls on all three alike; the figure of each is the median of its rounds.
void traceCost(meterlink::SerialLink& link, int exchanges, QTextStream& out) {
    constexpr int kRounds = 5;
    QTemporaryDir dir;
    app::LinkMonitor monitor;
    app::TraceModel model(monitor);
    meterlink::TraceFile file;
    if (!dir.isValid() || !file.open(dir.filePath(QStringLiteral("trace.txt")))) {
        out << "  (no trace file could be written)\n";
        return;
    }
    // Each round runs the three in another order, so none always comes first after a pause.
    std::array<std::vector<double>, 3> figures;
    std::array<meterlink::LinkEventSink*, 3> sinks{nullptr, &monitor, &file};
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            const auto which = static_cast<size_t>((round + k) % 3);
            if (sinks.at(which) != nullptr) {
                link.attach(*sinks.at(which));
            }
            figures.at(which).push_back(measureFromWorker(link, exchanges).seconds / exchanges *
                                        1e6);
            if (sinks.at(which) != nullptr) {
                link.detach(*sinks.at(which));
            }
        }
    }
    const std::vector<double>& plain = figures.at(0);
    const std::vector<double>& withModel = figures.at(1);
    const std::vector<double>& withFile = figures.at(2);
    const double base = median(plain);
    const auto line = [&](const char* what, double us) {
        const double slower = (us / base - 1.0) * 100.0;
        out << "  " << what << QString::number(us, 'f', 1) << " us per exchange, "
            << (slower >= 0 ? "+" : "") << QString::number(slower, 'f', 2) << " %"
            << (slower <= 2.0 ? "  (target <= 2 %: met)" : "  (target <= 2 %: NOT met)") << "\n";
    };
    out << "Trace consumers, paced at 115200 baud, median of " << kRounds << " rounds of "
        << exchanges << " exchanges from a conversation thread\n"
        << "  plain:                     " << QString::number(base, 'f', 1) << " us per exchange\n";
    line("trace window's model:      ", median(withModel));
    line("--trace to a file:         ", median(withFile));
    out << "  rows in the model: " << model.rowCount() << " (the ring keeps "
        << monitor.trace().capacity() << ")\n";

    // What the consumers cost the link's thread per event, without the wire's noise.
    const double monitorUs = consumerMicros(monitor, 20000);
    const double fileUs = consumerMicros(file, 20000);
    out << "  on the link's thread per event: model feed " << QString::number(monitorUs, 'f', 2)
        << " us, trace file " << QString::number(fileUs, 'f', 2)
        << " us (the file's own thread writes the lines) ("
        << QString::number((monitorUs + fileUs) / base * 100.0, 'f', 2)
        << " % of a plain exchange together)\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;

    virtualmeter::VirtualMeter meter;
    meterlink::SerialLink link;
    if (!meter.start() || !link.openPort(meter.devicePath())) {
        QTextStream(stderr) << "cannot start the software meter\n";
        return 1;
    }

    const Run unpaced = measure(link, exchanges);
    QTextStream out(stdout);
    out << "SendCommand reads of one parameter, " << exchanges << " exchanges per run\n"
        << "  without line pacing:  " << QString::number(unpaced.seconds / exchanges * 1e6, 'f', 1)
        << " us per exchange (" << unpaced.failures << " failed)\n";

    // Paced runs. A shared machine's scheduling noise moves single runs by a few per cent, so
    // the verdict goes by the median of three.
    meter.setPaced(true);
    std::vector<double> ratios;
    for (int round = 1; round <= 3; ++round) {
        meter.recordTimings(true);
        const Run paced = measure(link, exchanges);
        const auto timings = meter.timings();

        // Where the time goes, from the meter's own records of the same replies: before the
        // meter sees the request (the program's write path and the meter waking up), the
        // meter's lateness against its own line schedule, and from the last reply byte until
        // the caller has the reply (the program's read path).
        double before = 0;
        double late = 0;
        double after = 0;
        const size_t n = std::min(timings.size(), paced.calls.size());
        for (size_t i = 0; i < n; ++i) {
            const auto& t = timings.at(timings.size() - n + i);
            const auto& c = paced.calls.at(paced.calls.size() - n + i);
            before += micros(t.seen - c.first);
            late += micros(t.written - t.due);
            after += micros(c.second - t.written);
        }
        const auto perExchange = [&](double total) {
            return QString::number(total / static_cast<double>(std::max<size_t>(n, 1)), 'f', 1);
        };
        const double wireSeconds = static_cast<double>(paced.bytes) * 10.0 / 115200.0;
        const double ratio = paced.seconds / wireSeconds;
        ratios.push_back(ratio);
        out << "  paced at 115200 baud, run " << round << ": "
            << QString::number(exchanges / paced.seconds, 'f', 1) << " exchanges/s ("
            << paced.failures << " failed), "
            << QString::number(paced.seconds / exchanges * 1e6, 'f', 1) << " us per exchange, wire "
            << QString::number(wireSeconds / exchanges * 1e6, 'f', 1) << " us ("
            << paced.bytes / exchanges << " bytes at 10 bits), ratio "
            << QString::number(ratio, 'f', 3) << "\n"
            << "      " << perExchange(before) << " us until the meter saw the request, "
            << perExchange(late) << " us the meter's own lateness, " << perExchange(after)
            << " us from the last reply byte to the caller\n";
    }
    traceCost(link, exchanges, out);
    link.closePort();
    const double bare = bareClientSeconds(meter.devicePath(), exchanges) / exchanges;
    const double wire = 21 * 10.0 / 115200.0;
    out << "  bare blocking client, same meter: " << QString::number(bare * 1e6, 'f', 1)
        << " us per exchange, ratio " << QString::number(bare / wire, 'f', 3)
        << " (the pseudo-terminal and the software meter, without the link)\n";
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.at(1);
    out << "  ratio measured / wire time (median of 3): " << QString::number(median, 'f', 3)
        << (median <= 1.15 ? "  (target <= 1.15: met)" : "  (target <= 1.15: NOT met)") << "\n"
        << "  added by the link over the bare client: "
        << QString::number((median - bare / wire) * 100.0, 'f', 1) << " % of the wire time\n";
    return 0;
}
