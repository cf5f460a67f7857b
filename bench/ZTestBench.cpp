// A whole Z-Test run against the software meter paced like a 115200-baud line, with a 10 s
// countdown: the time from Start to the record on disk against its floor. The floor is the
// start command with its pauses, the countdown, the last poll's pause, and the wire time of
// the exchanges after the countdown; polling inside the countdown costs nothing extra. The
// meter runs as a separate process so its work is not counted as the program's.

#include "PacedMeter.h"

#include "app/Prompt.h"
#include "link/SerialLink.h"
#include "validation/ValidationLog.h"
#include "validation/ZTestRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    constexpr int kCountdown = 10;
    QTextStream out(stdout);

    PacedLink bench;
    if (!bench.open({QStringLiteral("--ztest-seconds"), QString::number(kCountdown)})) {
        return 1;
    }
    meterlink::SerialLink& link = bench.link;
    app::ScriptedPrompt& prompt = bench.prompt;

    QTemporaryDir dir;
    const QString log = dir.filePath("Z-Test_log.txt");
    const auto wireSeconds = [](long long bytes) {
        return static_cast<double>(bytes) * 10.0 / 115200.0;
    };

    out << "Z-Test run, " << kCountdown << " s countdown, meter paced at 115200 baud, " << runs
        << " runs\n";
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        validation::ZTestRun run(link, prompt);
        run.setRecordTexts({QStringLiteral("bench"), QStringLiteral("TAG"), QString()});
        long long countdownOverBytes = 0;
        const long long before = link.bytesOnWire();
        const auto t0 = std::chrono::steady_clock::now();
        const validation::ZTestOutcome outcome = run.run(
            log, [] {},
            [&](const validation::ZTestProgress& p) {
                // The first news of the countdown's end; the last one follows the verdict reads.
                if (p.remaining <= 0 && countdownOverBytes == 0) {
                    countdownOverBytes = link.bytesOnWire();
                }
            });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (outcome.end != validation::ZTestOutcome::End::Recorded) {
            out << "  run " << i + 1 << " did not record\n";
            return 1;
        }
        // S 57 173 is the first exchange after the start; its bytes are those of one polled
        // "R 268" of the same length, near enough.
        const long long startCommandBytes = 2 * 12;
        const long long tailBytes = link.bytesOnWire() - countdownOverBytes;
        const double floor =
            0.2 + kCountdown + 0.5 + wireSeconds(startCommandBytes) + wireSeconds(tailBytes);
        ratios.push_back(seconds / floor);
        out << "  run " << i + 1 << ": " << QString::number(seconds, 'f', 3) << " s, floor "
            << QString::number(floor, 'f', 3) << " s, ratio "
            << QString::number(seconds / floor, 'f', 3) << ", " << (link.bytesOnWire() - before)
            << " bytes on the wire\n";
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.at(ratios.size() / 2);
    out << "median ratio " << QString::number(median, 'f', 3)
        << (median <= 1.05 ? "  (target <= 1.05: met)" : "  (target <= 1.05: NOT met)") << Qt::endl;
    out << "records in the log: " << validation::readLogLines(log)->size() - 3 << Qt::endl;

    return median <= 1.05 ? 0 : 1;
}
