// Start-up, port selection and exit against the software meter.

#include "../config/ConfigControls.h"
#include "MeterFixture.h"

#include "config/Form_Configure.h"
#include "link/Protocol.h"

#include <QFrame>

using virtualmeter::Fault;
using virtualmeter::VirtualMeter;

// Each slot builds its own MeterFixture (identityAndOptionFlags builds two) and sets meter values
// and stored settings before the start-up they should affect.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void startUpReadsInOrderAndRemembersThePort();
    void enterPressesOk();
    void searchTriesTheRememberedPortFirst();
    void nothingFound();
    void okWithNoneKeepsTheWindow();
    void closingThePortWindowEndsTheProgram();
    void identityAndOptionFlags();
    void checksumSettingIsApplied();
    void exitSequence();
};

// Runs the whole start-up and checks only the first five requests and their order. requests()
// holds each request as text without its terminator and checksum, while receivedBytes() holds the
// raw bytes. The port that was found ends up stored as the text "3".
void StartupTest::startUpReadsInOrderAndRemembersThePort() {
    MeterFixture f;
    QVERIFY(f.started);
    QVERIFY(f.startUp());
    const QStringList requests = f.meter.requests();
    QCOMPARE(requests.mid(0, 5), QStringList({"R 059", "R 109", "R 247", "R 124", "R 23"}));
    QCOMPARE(QSettings().value("Comm Settings/USBPort").toString(), QString("3"));
    QVERIFY(f.state.MeterConnected);
    QVERIFY(f.main->isVisible());
    QVERIFY(f.main->windowTitle().startsWith("KR420 View v"));
    QVERIFY(f.main->portWindow()->isHidden());
    // The checksum of the identity request, exactly as written.
    QVERIFY(f.meter.receivedBytes().startsWith("R 059\r43"));
}

void StartupTest::enterPressesOk() {
    MeterFixture f;
    QVERIFY(f.started);
    // start() instead of startUp() begins the port search without finishing start-up, so the test
    // can press keys while the search runs.
    f.main->start();
    auto* portWindow = f.main->portWindow();
    auto* combo = PortControls{portWindow}.ports();
    // During the search Enter does nothing: OK is not yet available.
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(!f.state.MeterConnected);
    // probeFinished marks the end of the search; only after it does Enter on the combo box act as
    // OK and finish start-up.
    QSignalSpy found(portWindow, &shell::Form_com_select::probeFinished);
    QVERIFY(found.wait(10000));
    QSignalSpy done(f.main.get(), &shell::Form_main::startupFinished);
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(done.wait(10000));
    QVERIFY(f.state.MeterConnected);
    QVERIFY(portWindow->isHidden());
}

void StartupTest::searchTriesTheRememberedPortFirst() {
    // Stored port 5, meter on 3: 5 is tried, then 1, 2 and 3; 4 is never reached.
    VirtualMeter silent1;
    VirtualMeter silent5;
    VirtualMeter silent4;
    // These three meters open and take bytes but never reply, so the search has to give up on each
    // one and move on.
    for (VirtualMeter* m : {&silent1, &silent5, &silent4}) {
        QVERIFY(m->start());
        m->injectFault(Fault::NoReply, -1);
    }
    VirtualMeter answering;
    QVERIFY(answering.start());
    // Port 2 points at a path that does not exist, so it cannot be opened and receives nothing.
    MeterFixture f({{1, silent1.devicePath()},
                    {2, "/nonexistent/ttyMissing"},
                    {3, answering.devicePath()},
                    {4, silent4.devicePath()},
                    {5, silent5.devicePath()}});
    QSettings().setValue("Comm Settings/USBPort", "5");
    f.main->start();
    QSignalSpy found(f.main->portWindow(), &shell::Form_com_select::probeFinished);
    QVERIFY(found.wait(10000));
    QCOMPARE(found.first().first().toInt(), 3);
    // A silent port gets exactly one identity request with its checksum, with no second try,
    // before the search moves on.
    QCOMPARE(silent5.receivedBytes(), QByteArray("R 059\r43"));
    QCOMPARE(silent1.receivedBytes(), QByteArray("R 059\r43"));
    QVERIFY(silent4.receivedBytes().isEmpty());
    QCOMPARE(QSettings().value("Comm Settings/USBPort").toString(), QString("3"));
    auto* combo = f.portControls().ports();
    // Index 0 is NONE, so a port's number is its index in the list: the found port 3 is entry 3,
    // shown as COM3, among 101 entries.
    QCOMPARE(combo->currentIndex(), 3);
    QVERIFY(combo->currentText().startsWith("COM3"));
    QCOMPARE(combo->count(), 101);
    QCOMPARE(combo->itemText(0), QString("NONE"));
}

void StartupTest::nothingFound() {
    MeterFixture f({{7, "/nonexistent/ttyMissing"}});
    // The stored port lies far past the list's entries. The search still runs, and when it finds
    // nothing it leaves the stored value as it was.
    QSettings().setValue("Comm Settings/USBPort", "256");
    f.main->start();
    QSignalSpy found(f.main->portWindow(), &shell::Form_com_select::probeFinished);
    QVERIFY(found.wait(10000));
    // A 0 in probeFinished means no port answered.
    QCOMPARE(found.first().first().toInt(), 0);
    // The box also says what was tried, one line a port.
    const QStringList texts = f.prompt.askedTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(
        texts.first().startsWith("KR420 USB Port was not found\n\nTried:\nCOM7 (ttyMissing): "
                                 "could not be opened: /nonexistent/ttyMissing does not exist"),
        qPrintable(texts.first()));
    QCOMPARE(QSettings().value("Comm Settings/USBPort").toString(), QString("256"));
    QCOMPARE(f.portControls().ports()->currentText(), QString("NONE"));
}

void StartupTest::okWithNoneKeepsTheWindow() {
    MeterFixture f;
    f.main->start();
    auto* portWindow = f.main->portWindow();
    QSignalSpy found(portWindow, &shell::Form_com_select::probeFinished);
    QVERIFY(found.wait(10000));
    // Index 0 is NONE, and pressing OK with it shows an error box through the prompt instead of
    // connecting.
    PortControls{portWindow}.ports()->setCurrentIndex(0);
    PortControls{portWindow}.ok()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.prompt.asked().empty(), 5000);
    const auto asked = f.prompt.asked().front();
    QCOMPARE(asked.text, QString("Invalid Port !"));
    QCOMPARE(asked.title, QString("Com Port Error"));
    QCOMPARE(asked.icon, app::PromptIcon::Error);
    QVERIFY(portWindow->isVisible());
    QVERIFY(!f.state.MeterConnected);
}

void StartupTest::closingThePortWindowEndsTheProgram() {
    MeterFixture f;
    QSignalSpy quit(f.main.get(), &shell::Form_main::quitRequested);
    f.main->start();
    QSignalSpy found(f.main->portWindow(), &shell::Form_com_select::probeFinished);
    QVERIFY(found.wait(10000));
    f.main->portWindow()->close();
    // quitRequested is counted right after close(), with no wait, so it is emitted from within the
    // close itself.
    QCOMPARE(quit.count(), 1);
    QVERIFY(f.settle());
    // After settling, only the first identity request was ever sent: closing before a connection
    // sends none of the exit writes that exitSequence expects.
    QCOMPARE(f.meter.requests(), QStringList({"R 059"}));
    QVERIFY(!f.main->isVisible());
}

void StartupTest::identityAndOptionFlags() {
    MeterFixture f;
    // The values are set before startUp() because start-up reads them. The second fixture, g, sets
    // only 247 and leaves the others as the software meter has them.
    f.meter.setValue(124, "1");
    f.meter.setValue(23, "KR420 V2.10");
    f.meter.setValue(109, "1");
    f.meter.setValue(247, "0");
    QVERIFY(f.startUp());
    QVERIFY(f.controls().simulation()->isHidden());
    // The version text "KR420 V2.10" is read as the number 2.1.
    QCOMPARE(f.state.FirmwareVersion.load(), 2.1);
    auto* config = f.main->configWindow();
    QVERIFY(config->isHidden());
    QVERIFY(config->gasLocked());
    const ConfigureControls controls{config};
    QVERIFY(!controls.gas()->isEnabled());
    QVERIFY(controls.normalize()->isHidden());
    QVERIFY(controls.pulseFrame()->isHidden());
    QVERIFY(controls.digitalOutputFrame()->isHidden());
    QCOMPARE(config->windowTitle(), f.main->windowTitle() + " - Configuration");

    MeterFixture g;
    g.meter.setValue(247, "1");
    QVERIFY(g.startUp());
    QVERIFY(!g.controls().simulation()->isHidden());
    QVERIFY(!ConfigureControls{g.main->configWindow()}.pulseFrame()->isHidden());
    QVERIFY(ConfigureControls{g.main->configWindow()}.gas()->isEnabled());
}

void StartupTest::checksumSettingIsApplied() {
    MeterFixture f;
    // The setting is stored before start(), so the search already talks without checksums; the
    // test checks only the link's flag once the search ends.
    QSettings().setValue("Comm Settings/checksum_disabled", "1");
    f.meter.setChecksumMode(false);
    f.main->start();
    QSignalSpy found(f.main->portWindow(), &shell::Form_com_select::probeFinished);
    QVERIFY(found.wait(10000));
    QVERIFY(f.link.ChecksumDisabled());
}

void StartupTest::exitSequence() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QSignalSpy quit(f.main.get(), &shell::Form_main::quitRequested);
    f.main->close();
    QVERIFY(f.main->isVisible()); // the close waits for the meter
    // quitRequested follows only once the close's writes to the meter are done.
    QVERIFY(quit.wait(5000));
    QStringList writes;
    // Requests starting with "S " are the writes; all reads are dropped.
    for (const QString& r : f.meter.requests()) {
        if (r.startsWith("S ")) {
            writes << r;
        }
    }
    QCOMPARE(writes, QStringList({"S 24 5093", "S 57 4", "S 24 ?"}));
    const QByteArray bytes = f.meter.receivedBytes();
    QByteArray expected;
    for (const char* line : {"S 24 5093\r", "S 57 4\r", "S 24 ?\r"}) {
        // Each expected frame is the line with its carriage return, followed by the checksum
        // ComputeChecksum gives for that same text, the framing seen raw as "R 059\r43". endsWith
        // requires these three frames to be the last bytes the meter received, in this order.
        expected += QByteArray(line) + meterlink::ComputeChecksum(line);
    }
    QVERIFY(bytes.endsWith(expected));
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
