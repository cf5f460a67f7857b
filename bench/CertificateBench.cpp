// The validation certificate from "View Certificate" to the PDF on disk, against the software
// meter paced like a 115200-baud line: the first conversion of the program's run (cold: the
// office profile is made) and the ones after it (warm), with where the time goes.

#include "PacedMeter.h"

#include "app/AccessSettings.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "validation/CertificateRun.h"
#include "validation/ValidationLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The number of warm runs comes from the first argument and defaults to 3. A non-numeric
    // argument gives 0 from toInt, so only the cold run is made.
    const int warmRuns = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    QTextStream out(stdout);

    PacedLink bench;
    if (!bench.open()) {
        return 1;
    }
    meterlink::SerialLink& link = bench.link;
    app::ScriptedPrompt& prompt = bench.prompt;
    meterlink::ParameterAccess& params = bench.params;

    // The temporary directory and the log inside it are removed when dir goes out of scope at the
    // end of main.
    QTemporaryDir dir;
    validation::CertificateRequest request;
    request.logPath = dir.filePath(QStringLiteral("Z-Test_log.txt"));
    request.templatePath = QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../src/Z_Test_Certificate_Template.xlsx");
    request.sheetPassword = QStringLiteral("KRcert");
    // The log gets 200 identical records before any timing, so every conversion, cold or warm,
    // works on the same log of 200 records that the heading announces.
    for (int i = 0; i < 200; ++i) {
        (void)validation::appendRecord(
            request.logPath, {QStringLiteral("KR-004217"), QStringLiteral("March 05 2024"),
                              QStringLiteral("14:07:31"), QStringLiteral("0.42"),
                              QStringLiteral("Z-Test PASS "), QStringLiteral(" 21.3 C"),
                              QStringLiteral("QA"), QStringLiteral("TI-204"), QStringLiteral(" ")});
    }
    validation::OfficeConverter office;
    // The converter is checked before the first timed run, so a missing LibreOffice ends the run
    // with exit code 1 and no timings printed.
    if (!office.available()) {
        out << "LibreOffice was not found\n";
        return 1;
    }

    out << "Certificate, meter paced at 115200 baud, 200 records in the log\n";
    bool met = true;
    // The bound is inclusive, so the default gives four conversions: i = 0 is the cold one and the
    // other three are warm.
    for (int i = 0; i <= warmRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        const validation::CertificateOutcome outcome =
            validation::makeCertificate(link, params, prompt, office, request);
        // The time is in milliseconds: 2,450,000,000 ns becomes 2450 ms, which is printed as 2.450
        // s.
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // A run counts only if the outcome is Made and the PDF exists as a file. Any other result
        // returns 1 at once and skips the remaining runs.
        if (outcome.end != validation::CertificateOutcome::End::Made ||
            !QFileInfo(outcome.pdfPath).isFile()) {
            out << "  no PDF was made\n";
            return 1;
        }
        out << (i == 0 ? "  cold: " : "  warm: ") << QString::number(ms / 1000.0, 'f', 3)
            << " s (meter reads " << QString::number(outcome.meterMs, 'f', 0) << " ms, filling "
            << QString::number(outcome.fillMs, 'f', 0) << " ms, conversion "
            << QString::number(outcome.convertMs, 'f', 0) << " ms)";
        if (i == 0) {
            // Only the cold run decides the exit code. Warm times are printed but never compared
            // with the 3000 ms target.
            met = ms <= 3000;
            out << (met ? "  (target <= 3 s: met)" : "  (target <= 3 s: NOT met)");
        }
        out << Qt::endl;
    }
    return met ? 0 : 1;
}
