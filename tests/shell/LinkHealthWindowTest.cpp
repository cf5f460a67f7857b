// The --trace file of the command line, against the software meter.

#include "link/LinkEvent.h"
#include "shell/Batch.h"
#include "shell/CommandLine.h"

#include "VirtualMeter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class LinkHealthWindowTest : public QObject {
    Q_OBJECT
private slots:
    void commandLineTraceFile();
};

void LinkHealthWindowTest::commandLineTraceFile() {
    virtualmeter::VirtualMeter meter;
    QVERIFY(meter.start());
    QTemporaryDir dir;
    const QString path = dir.filePath("support/trace.txt");
    const auto run = [&](const QString& tracePath) {
        const shell::CommandLine options =
            shell::parseCommandLine({"kr420-view", "--port", meter.devicePath(), "--trace",
                                     tracePath, "--read", "0", "24"});
        QString output;
        QString errors;
        QTextStream out(&output);
        QTextStream err(&errors);
        const int rc = shell::runBatch(options, meter.devicePath(), out, err);
        return std::make_pair(rc, errors);
    };
    // A trace that cannot be written is an error, not a silent gap.
    const auto [failed, why] = run(path);
    QCOMPARE(failed, 2);
    QVERIFY2(why.startsWith("kr420-view: cannot write the trace " + path), qPrintable(why));

    QVERIFY(QDir(dir.path()).mkdir("support"));
    QCOMPARE(run(path).first, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), meterlink::traceHeaderLine());
    QVERIFY(lines.at(1).endsWith("\tport opened: " + meter.devicePath()));
    QVERIFY(lines.at(2).contains("\tR 000\tR 0 "));
    QVERIFY(lines.at(3).contains("\tR 024\tR 24 ****\t"));
}

QTEST_MAIN(LinkHealthWindowTest)
#include "LinkHealthWindowTest.moc"
