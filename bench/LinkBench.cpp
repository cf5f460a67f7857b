// Exchanges per second of plain reads against the software meter paced like a 115200-baud
// line, and how much the program adds to the line's own time.

#include "link/SerialLink.h"

#include "VirtualMeter.h"

#include <QCoreApplication>
#include <QTextStream>

#include <chrono>

namespace {

struct Run {
    double seconds = 0;
    long long bytes = 0;
    int failures = 0;
};

Run measure(meterlink::SerialLink& link, int exchanges) {
    QString reply;
    for (int i = 0; i < 50; ++i) { // warm-up
        (void)link.SendCommand(QStringLiteral("R 059\r"), reply);
    }
    Run run;
    const long long bytesBefore = link.bytesOnWire();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < exchanges; ++i) {
        if (!link.SendCommand(QStringLiteral("R 059\r"), reply)) {
            ++run.failures;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.bytes = link.bytesOnWire() - bytesBefore;
    return run;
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
    meter.setPaced(true);
    const Run paced = measure(link, exchanges);

    const double wireSeconds = static_cast<double>(paced.bytes) * 10.0 / 115200.0;
    const double ratio = paced.seconds / wireSeconds;
    QTextStream out(stdout);
    out << "SendCommand reads of one parameter, " << exchanges << " exchanges per run\n"
        << "  without line pacing:         "
        << QString::number(unpaced.seconds / exchanges * 1e6, 'f', 1) << " us per exchange ("
        << unpaced.failures << " failed)\n"
        << "  paced at 115200 baud:        " << QString::number(exchanges / paced.seconds, 'f', 1)
        << " exchanges per second (" << paced.failures << " failed)\n"
        << "  time per exchange:           "
        << QString::number(paced.seconds / exchanges * 1e6, 'f', 1) << " us\n"
        << "  wire time per exchange:      "
        << QString::number(wireSeconds / exchanges * 1e6, 'f', 1) << " us ("
        << paced.bytes / exchanges << " bytes at 10 bits)\n"
        << "  ratio measured / wire time:  " << QString::number(ratio, 'f', 3)
        << (ratio <= 1.15 ? "  (target <= 1.15: met)" : "  (target <= 1.15: NOT met)") << "\n";
    return 0;
}
