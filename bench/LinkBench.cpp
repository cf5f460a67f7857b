// Exchanges per second of plain reads against the software meter paced like a 115200-baud
// line, and how much the program adds to the line's own time.

#include "link/Protocol.h"
#include "link/SerialLink.h"

#include "VirtualMeter.h"

#include <QCoreApplication>
#include <QTextStream>

#include <chrono>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;

    virtualmeter::VirtualMeter meter;
    if (!meter.start()) {
        return 1;
    }
    meter.setPaced(true);
    meterlink::SerialLink link;
    if (!link.openPort(meter.devicePath())) {
        return 1;
    }
    meter.setValue(0, QStringLiteral("125.4"));
    QString reply;
    for (int i = 0; i < 50; ++i) { // warm-up
        (void)link.SendCommand(QStringLiteral("R 059\r"), reply);
    }

    const long long bytesBefore = link.bytesOnWire();
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < exchanges; ++i) {
        if (!link.SendCommand(QStringLiteral("R 059\r"), reply)) {
            ++failures;
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const long long bytes = link.bytesOnWire() - bytesBefore;

    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double wireSeconds = static_cast<double>(bytes) * 10.0 / 115200.0;
    const double ratio = seconds / wireSeconds;
    QTextStream out(stdout);
    out << "SendCommand reads at 115200 baud: " << exchanges << " exchanges, " << failures
        << " failed\n"
        << "  exchanges per second:        " << QString::number(exchanges / seconds, 'f', 1) << "\n"
        << "  time per exchange:           " << QString::number(seconds / exchanges * 1e6, 'f', 1)
        << " us\n"
        << "  wire time per exchange:      "
        << QString::number(wireSeconds / exchanges * 1e6, 'f', 1) << " us ("
        << bytes / exchanges << " bytes)\n"
        << "  ratio measured / wire time:  " << QString::number(ratio, 'f', 3)
        << (ratio <= 1.15 ? "  (target <= 1.15: met)" : "  (target <= 1.15: NOT met)") << "\n";
    return 0;
}
