// A program that always ends when its main window closes, whatever box a conversation is
// waiting for, and a configuration window that closes likewise.

#include "MeterFixture.h"

#include "config/Form_Configure.h"

#include <QRegularExpression>

using virtualmeter::Fault;

class ReliabilityTest : public QObject {
    Q_OBJECT
private slots:
    void closeWithABoxOpenEndsTheProgram_data();
    void closeWithABoxOpenEndsTheProgram();
    void configurationCloseDoesNotWaitForABox();
};

void ReliabilityTest::closeWithABoxOpenEndsTheProgram_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("unit string error") << "Error in updating unit string";
    QTest::newRow("not-a-number question") << "Invalid value detected (NaN)";
}

void ReliabilityTest::closeWithABoxOpenEndsTheProgram() {
    QFETCH(QString, box);
    MeterFixture f;
    QVERIFY(f.startUp());
    f.prompt.holdAnswers(true); // boxes stay open, as on a screen nobody answers
    if (box.startsWith("Error")) {
        f.meter.injectFault(Fault::NoReply, -1); // the cable is out
    } else {
        f.meter.setNaN(0, true);
    }
    QTRY_VERIFY_WITH_TIMEOUT(f.prompt.openCount() > 0, 10000);
    QVERIFY(f.prompt.askedTexts().last().startsWith(box));
    f.meter.clearFaults(); // the cable is back; the box is still open
    f.meter.setNaN(0, false);
    f.meter.clearLog();

    QSignalSpy quit(f.main.get(), &shell::Form_main::quitRequested);
    f.main->close();
    QVERIFY(quit.wait(10000));
    QCOMPARE(f.prompt.openCount(), 0);
    QCOMPARE(f.meter.requests().filter(QRegularExpression("^S ")),
             QStringList({"S 24 5093", "S 57 4", "S 24 ?"}));
}

void ReliabilityTest::configurationCloseDoesNotWaitForABox() {
    MeterFixture f;
    QVERIFY(f.startUp());
    auto* configWindow = f.openConfig();
    QVERIFY(configWindow != nullptr);
    f.prompt.holdAnswers(true);
    f.meter.setNaN(21, true); // the periodic tick reads the elapsed time and asks
    QTRY_VERIFY_WITH_TIMEOUT(f.prompt.openCount() > 0, 10000);
    f.meter.setNaN(21, false);
    QSignalSpy unloaded(configWindow, &config::Form_Configure::unloaded);
    configWindow->close();
    QVERIFY(unloaded.wait(10000));
    QVERIFY(!f.state.ConfigActive);
}

QTEST_MAIN(ReliabilityTest)
#include "ReliabilityTest.moc"
