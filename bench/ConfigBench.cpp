// The configuration window's reads against the software meter paced like a 115200-baud line:
// the full refresh and one periodic tick, each next to its floor (its pauses plus the wire
// time of its bytes), beside the link's own figure for plain reads. The meter runs as a
// separate process so its work is not counted as the program's.

#include "PacedMeter.h"

#include "app/MeterActions.h"
#include "app/Prompt.h"
#include "config/ConfigReads.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

struct Figure {
    double median = 0;
    double floor = 0;
};

// Runs `work` `runs` times; the floor is `pauseMs` plus the wire time of the bytes it moved.
Figure measure(meterlink::SerialLink& link, int runs, double pauseMs,
               const std::function<void()>& work) {
    work(); // warm-up
    std::vector<double> durations;
    long long bytes = 0;
    for (int i = 0; i < runs; ++i) {
        const long long before = link.bytesOnWire();
        const auto start = std::chrono::steady_clock::now();
        work();
        durations.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        bytes += link.bytesOnWire() - before;
    }
    std::sort(durations.begin(), durations.end());
    return {durations.at(durations.size() / 2),
            pauseMs + static_cast<double>(bytes) / runs * 10.0 / 115200.0 * 1000.0};
}

void print(QTextStream& out, const char* what, const Figure& f, double target) {
    const double ratio = f.median / f.floor;
    out << what << ": median " << QString::number(f.median, 'f', 2) << " ms, floor "
        << QString::number(f.floor, 'f', 2) << " ms, ratio " << QString::number(ratio, 'f', 3);
    if (target > 0) {
        out << (ratio <= target ? "  (target <= " : "  (target <= ") << target
            << (ratio <= target ? ": met)" : ": NOT met)");
    }
    out << Qt::endl;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    QTextStream out(stdout);

    PacedLink bench;
    if (!bench.open()) {
        return 1;
    }
    meterlink::SerialLink& link = bench.link;
    meterlink::ParameterAccess& params = bench.params;

    params.RefreshUnitNames();

    out << "Configuration window reads, " << runs << " runs each, meter paced at 115200 baud\n";
    const Figure plain = measure(link, runs, 0, [&link] {
        QString reply;
        for (int i = 0; i < 27; ++i) {
            (void)link.SendCommand(QStringLiteral("R 029\r"), reply);
        }
    });
    print(out, "  link, 27 plain reads      ", plain, 0);
    const Figure full =
        measure(link, runs, 200, [&params] { (void)config::readCfgScreen(params, 5.0); });
    print(out, "  full refresh (41 reads)   ", full, 1.10);
    const Figure tick = measure(link, runs, 0, [&params] {
        (void)config::readProcessVariables(params);
        (void)app::readAlarms(params.serialLink(), app::AlarmWording::ConfigWindow, 12);
        (void)config::readPasswordLevel(params.serialLink());
    });
    print(out, "  periodic tick (11 reads)  ", tick, 1.10);

    QString reply;
    (void)link.SendSetting(QStringLiteral("S 28 250\r"), reply); // mix mode
    const Figure gas = measure(link, runs, 0, [&link] { (void)config::readGasDisplay(link, 5.0); });
    print(out, "  gas display, mix (15)     ", gas, 1.10);
    config::MixValues mix{};
    mix.at(0) = 50;
    mix.at(2) = 50;
    const Figure normalise = measure(link, std::max(3, runs / 5), 11 * 200.0,
                                     [&link, &mix] { (void)config::writeMix(link, 496, mix); });
    print(out, "  normalisation (11 writes) ", normalise, 1.10);

    return 0;
}
