// Opening the simulation, serial-bus and display windows against the software meter paced like
// a 115200-baud line: the time from the window's load to its filled state, against its floor
// (its pauses plus the wire time of its bytes). The meter runs as a separate process.

#include "PacedMeter.h"

#include "app/AccessSettings.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "config/Form_Display.h"
#include "config/Form_Serial_Com.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "simulation/Form_simulation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTextStream>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

struct Figure {
    double median = 0;
    double floor = 0;
};

// Loads a new window `runs` times; `pauseMs` is the load's own pauses.
template <typename Window, typename Signal>
Figure measure(app::Services& services, int runs, double pauseMs, Signal loaded) {
    std::vector<double> durations;
    long long bytes = 0;
    for (int i = 0; i <= runs; ++i) {
        Window window(services);
        QSignalSpy done(&window, loaded);
        const long long before = services.link.bytesOnWire();
        QElapsedTimer clock;
        clock.start();
        if constexpr (std::is_same_v<Window, simulation::Form_simulation>) {
            window.load(nullptr);
        } else {
            window.load();
        }
        if (!done.wait(10000)) {
            return {};
        }
        if (i > 0) { // the first is a warm-up
            durations.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            bytes += services.link.bytesOnWire() - before;
        }
        window.close();
    }
    std::sort(durations.begin(), durations.end());
    return {durations.at(durations.size() / 2),
            pauseMs + static_cast<double>(bytes) / runs * 10.0 / 115200.0 * 1000.0};
}

bool print(QTextStream& out, const char* what, const Figure& f) {
    const double ratio = f.floor > 0 ? f.median / f.floor : 0;
    const bool met = f.floor > 0 && ratio <= 1.10;
    out << what << ": median " << QString::number(f.median, 'f', 2) << " ms, floor "
        << QString::number(f.floor, 'f', 2) << " ms, ratio " << QString::number(ratio, 'f', 3)
        << (met ? "  (target <= 1.10: met)" : "  (target <= 1.10: NOT met)") << Qt::endl;
    return met;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    QTextStream out(stdout);

    PacedLink bench;
    if (!bench.open()) {
        return 1;
    }
    meterlink::SerialLink& link = bench.link;
    app::ScriptedPrompt& prompt = bench.prompt;
    meterlink::ParameterAccess& params = bench.params;

    app::AppState state;
    app::Conversations conversations;
    app::Services services{link, params, prompt, state, conversations, app::AccessSettings::load(),
                           {},   0};

    // The serial-bus window reads the most with BACnet in force.
    std::thread([&link] {
        QString reply;
        (void)link.SendSetting(QStringLiteral("S 125 5\r"), reply);
    }).join();

    out << "Opening windows, " << runs << " runs each, meter paced at 115200 baud\n";
    bool met = true;
    met &= print(out, "  simulation (login + 4 reads)  ",
                 measure<simulation::Form_simulation>(services, runs, 200,
                                                      &simulation::Form_simulation::loaded));
    met &= print(
        out, "  serial bus, BACnet (9 reads)  ",
        measure<config::Form_Serial_Com>(services, runs, 0, &config::Form_Serial_Com::loaded));
    met &= print(out, "  display (5 reads)             ",
                 measure<config::Form_Display>(services, runs, 0, &config::Form_Display::loaded));
    conversations.waitForDone();
    return met ? 0 : 1;
}
