// Saving and restoring a meter's configuration against the software meter paced like a
// 115200-baud line: a full save against its floor (the wire time of its reads), and a restore
// of ten changed settings against its floor (two 100 ms pauses per write plus the wire time of
// everything it sends and receives: the fresh read of the meter, the writes, their read-backs
// and the final check of every setting). The meter runs as a separate process.

#include "PacedMeter.h"

#include "app/Prompt.h"
#include "config/ConfigTransfer.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

bool print(QTextStream& out, const char* what, double median, double floor) {
    const double ratio = median / floor;
    const bool met = ratio <= 1.10;
    out << what << ": median " << QString::number(median, 'f', 1) << " ms, floor "
        << QString::number(floor, 'f', 1) << " ms, ratio " << QString::number(ratio, 'f', 3)
        << (met ? "  (target <= 1.10: met)" : "  (target <= 1.10: NOT met)") << Qt::endl;
    return met;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QTextStream out(stdout);
    PacedLink bench;
    if (!bench.open()) {
        return 1;
    }
    meterlink::SerialLink& link = bench.link;
    meterlink::ParameterAccess& params = bench.params;

    QString error;

    out << "Meter configuration file, meter paced at 115200 baud, " << runs << " runs\n";
    std::vector<double> saves;
    double saveFloor = 0;
    std::optional<config::MeterConfig> saved;
    for (int i = 0; i <= runs; ++i) {
        const long long before = link.bytesOnWire();
        QElapsedTimer clock;
        clock.start();
        saved = config::readMeterConfig(params, error);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!saved) {
            out << "  save failed: " << error << Qt::endl;
            return 1;
        }
        if (i > 0) {
            saves.push_back(ms);
            saveFloor = wireMs(link.bytesOnWire() - before);
        }
    }
    std::sort(saves.begin(), saves.end());
    bool met = print(out, "  full save (reads)          ", saves.at(saves.size() / 2), saveFloor);

    // Ten settings of the file differ from the meter: the restore writes and reads them back.
    config::MeterConfig file = *saved;
    const std::vector<int> changed{29, 300, 102, 103, 104, 105, 25, 26, 52, 53};
    std::vector<double> restores;
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i) {
        for (config::SettingValue& s : file.settings) {
            if (std::find(changed.begin(), changed.end(), s.parameter) != changed.end()) {
                s.value = i % 2 == 0 ? QStringLiteral("0.6") : QStringLiteral("0.7");
            }
        }
        const long long before = link.bytesOnWire();
        QElapsedTimer clock;
        clock.start();
        config::RestoreControl control;
        const auto report = config::restoreSettings(params, file, std::nullopt, control);
        restores.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        floors.push_back(static_cast<double>(report.written()) * 200.0 +
                         wireMs(link.bytesOnWire() - before));
        if (report.written() != static_cast<int>(changed.size()) ||
            report.count(config::RestoreOutcome::Restored) != report.written()) {
            out << "  restore wrote " << report.written() << " settings, not " << changed.size()
                << Qt::endl;
            return 1;
        }
    }
    std::sort(restores.begin(), restores.end());
    met &= print(out, "  restore, 10 settings       ", restores.at(restores.size() / 2),
                 floors.front());
    return met ? 0 : 1;
}
