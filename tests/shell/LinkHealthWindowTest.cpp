// The link's health as the technician sees it: stale readings and the --trace file, against
// the software meter.

#include "MeterFixture.h"

#include "config/Form_Configure.h"
#include "link/LinkEvent.h"
#include "shell/Batch.h"
#include "ui/StaleMarks.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using virtualmeter::Fault;

class LinkHealthWindowTest : public QObject {
    Q_OBJECT
private slots:
    void staleReadingsAreMarkedAndUnmarked();
    void configurationProcessValuesAreMarkedToo();
    void commandLineTraceFile();
};

void LinkHealthWindowTest::staleReadingsAreMarkedAndUnmarked() {
    // The tooltip carries the box's text as shown, here with a decimal comma.
    struct Locale {
        Locale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~Locale() { QLocale::setDefault(previous); }
        QLocale previous;
    } german;
    MeterFixture f;
    f.meter.setValue(0, "123.456");
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(3000));
    auto* flow = f.child<QLineEdit>("TxtFlow");
    const QColor normal = flow->palette().color(QPalette::Text);
    QCOMPARE(flow->text(), QString("123,46 SCFM"));
    QVERIFY(!ui::StaleMarks::isStale(flow));
    QVERIFY(flow->toolTip().isEmpty());

    const QTime goodAt = QTime::currentTime();
    f.meter.injectFault(Fault::NoReply, -1);
    QTRY_VERIFY_WITH_TIMEOUT(ui::StaleMarks::isStale(flow), 10000);
    QCOMPARE(flow->text(), QString("0,00000 SCFM")); // the text stays what it always was
    QVERIFY(flow->toolTip().startsWith("Last good value 123,46 SCFM at "));
    QVERIFY2(qAbs(goodAt.secsTo(QTime::fromString(flow->toolTip().mid(31), "hh:mm:ss"))) < 10,
             qPrintable(flow->toolTip()));
    QVERIFY(flow->palette().color(QPalette::Text) != normal);
    for (const char* box : {"TxtTemperature", "txtTotal", "txtElapsedTime"}) {
        QVERIFY2(ui::StaleMarks::isStale(f.child<QLineEdit>(box)), box);
    }
    QCOMPARE(f.child<QLineEdit>("txtElapsedTime")->text(), QString("no_resp/ Hr"));

    f.meter.clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(!ui::StaleMarks::isStale(flow), 10000);
    QCOMPARE(flow->text(), QString("123,46 SCFM"));
    QVERIFY(flow->toolTip().isEmpty());
    QCOMPARE(flow->palette().color(QPalette::Text), normal);
}

void LinkHealthWindowTest::configurationProcessValuesAreMarkedToo() {
    MeterFixture f;
    QVERIFY(f.startUp());
    auto* config = f.openConfig();
    QVERIFY(config != nullptr);
    auto* flow = config->findChild<QLineEdit*>("Text_flo_eng");
    QTRY_VERIFY_WITH_TIMEOUT(flow->text().endsWith(" SCFM"), 5000);
    QVERIFY(!ui::StaleMarks::isStale(flow));
    const QString good = flow->text();

    f.meter.injectFault(Fault::NoReply, -1);
    QTRY_COMPARE_WITH_TIMEOUT(flow->text(), QString("no response"), 15000);
    QVERIFY(ui::StaleMarks::isStale(flow));
    QVERIFY(flow->toolTip().startsWith("Last good value " + good + " at "));
    QVERIFY(ui::StaleMarks::isStale(config->findChild<QLineEdit*>("Text_elapsed")));

    f.meter.clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(!ui::StaleMarks::isStale(flow), 15000);
    QVERIFY(flow->toolTip().isEmpty());
}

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
