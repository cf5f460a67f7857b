// The Z-Test window against the software meter: the run's exchanges, the record it leaves in
// the validation log, runs the meter never gave a verdict for, Stop, a pulled cable, a meter
// that falls silent, the log path check, the flow behaviour and the log viewer.

#include "../shell/MeterFixture.h"
#include "../ui/TextFits.h"
#include "ZTestControls.h"

#include "validation/Form_ZCHK.h"
#include "validation/ValidationLog.h"
#include "validation/ZTestRun.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>

#include <unistd.h>

using validation::ZTestOutcome;
using End = ZTestOutcome::End;

class ZTestWindowTest : public QObject {
    Q_OBJECT
private slots:
    void runRecordsOneLine();
    void firmwareGatesTheDateTimeWrites_data();
    void firmwareGatesTheDateTimeWrites();
    void runWithoutWhatAVerdictNeedsRecordsNothing_data();
    void runWithoutWhatAVerdictNeedsRecordsNothing();
    void stopRecordsNothingAndBlocksASecondStart();
    void pulledCableJudgesTheFinalReadings();
    void silentMeterAsksInsteadOfFreezing();
    void refusedLogPathSendsNothing_data();
    void refusedLogPathSendsNothing();
    void flowBehaviourWritesOnlyWhenTheMeterDiffers();
    void flowBehaviourNotReadIsNoChoice();
    void flowBehaviourListWaitsForItsWrite();
    void viewerShowsColumns();
    void browseOffersAFolderWithoutFiles();
};

namespace {

struct OpenZTest {
    explicit OpenZTest(const QString& logPath) { QSettings().setValue("Z-Test/Filename", logPath); }
    bool open() {
        window = f.startUp() ? f.openZTest() : nullptr;
        return window != nullptr && window->isVisible();
    }
    [[nodiscard]] ZTestControls controls() const { return ZTestControls{window}; }
    // Presses Start and waits for the run to end; the run's end or -1.
    int runToEnd(int timeoutMs = 15000) {
        QSignalSpy ended(window, &validation::Form_ZCHK::runEnded);
        controls().start()->click();
        return ended.wait(timeoutMs) ? endOf(ended) : -1;
    }
    static int endOf(const QSignalSpy& ended) {
        return static_cast<int>(ended.first().first().value<ZTestOutcome>().end);
    }

    MeterFixture f;
    validation::Form_ZCHK* window = nullptr;
};

// The run's own requests from `first` on, without the main window's live reads.
QStringList requestsFrom(const QStringList& all, const QString& first) {
    const auto at = all.indexOf(first);
    static const QRegularExpression run("^(S |R (268|106|266|23|270|034|012|038)$)");
    return at < 0 ? QStringList() : all.mid(at).filter(run);
}

} // namespace

void ZTestWindowTest::runRecordsOneLine() {
    QTemporaryDir dir;
    const QString log = dir.filePath("logs/Z-Test_log.txt");
    OpenZTest z(log);
    z.f.meter.setZTest(4, "0.42");
    z.f.meter.setValue(23, "KR420 V8.29");
    z.f.meter.setValue(38, "1");
    QVERIFY(z.open());
    QCOMPARE(z.window->windowTitle(), app::AppTitle() + " - Z-Test");
    QCOMPARE(z.controls().logFileName()->text(), log);
    QCOMPARE(clippedTexts(z.window), QStringList());

    z.f.state.ConfigActive = true; // the main window's readings pause: only the run talks
    z.f.prompt.push({true, {}});   // create the log's folder
    z.f.meter.clearLog();
    QSignalSpy polled(z.window, &validation::Form_ZCHK::polled);
    QSignalSpy ended(z.window, &validation::Form_ZCHK::runEnded);
    z.controls().start()->click();
    QVERIFY(polled.wait(5000));
    QCOMPARE(z.controls().zValue()->text(), QString()); // no value from the meter yet
    // Typed and pasted while the run polls: the record takes the boxes as they are at its end.
    QTest::keyClicks(z.controls().performedBy(), "Tim Performer");
    QGuiApplication::clipboard()->setText("bench 3\tline A");
    QTest::keySequence(z.controls().comments(), QKeySequence::Paste);
    QCOMPARE(z.controls().comments()->text(), QString("bench 3\tline A"));
    QVERIFY(ended.wait(15000));
    QCOMPARE(OpenZTest::endOf(ended), static_cast<int>(End::Recorded));
    QCOMPARE(z.f.prompt.askedTexts(), QStringList({"Directory Does Dot Exist, Create a new one?"}));

    // Status and value are first read on the fourth poll, for the display; after the countdown
    // value, status and limit are read again for the verdict. No date-time below firmware 8.3.
    const QStringList sent = requestsFrom(z.f.meter.requests(), "S 57 173");
    QVERIFY(sent.size() > 8);
    QCOMPARE(sent.mid(1, 6), QStringList({"R 268", "R 268", "R 268", "R 268", "R 106", "R 266"}));
    QVERIFY(!sent.join(',').contains("S 257"));
    const QStringList tail = sent.mid(sent.lastIndexOf("R 268") + 1);
    QCOMPARE(tail, QStringList({"R 266", "R 106", "R 270", "R 23", "R 034", "R 012", "R 038"}));

    QCOMPARE(z.controls().result()->text(),
             QString("Z-Test Pass (0" + QLocale().decimalPoint() + "42)"));
    QCOMPARE(z.controls().timeRemaining()->text(), QString("000 s"));
    QCOMPARE(z.controls().progress()->value(), 100);
    QCOMPARE(z.controls().zValue()->text(), QString("0" + QLocale().decimalPoint() + "42"));
    // An empty box is recorded, and shown, as a single space; typed text stays as typed.
    QCOMPARE(z.controls().meterTag()->text(), QString(" "));
    QCOMPARE(z.controls().performedBy()->text(), QString("Tim Performer"));
    QVERIFY(z.controls().start()->isVisible());
    QVERIFY(z.controls().start()->isEnabled());
    QVERIFY(!z.controls().stop()->isVisible());

    auto lines = validation::readLogLines(log);
    QVERIFY(lines.has_value());
    QCOMPARE(lines->size(), 4);
    const QStringList fields = lines->at(3).split('\t');
    QCOMPARE(fields.size(), 9);
    QCOMPARE(fields.at(0), QString("KR-004217"));
    QCOMPARE(fields.at(3), QString("0" + QLocale().decimalPoint() + "42"));
    QCOMPARE(fields.at(4), QString("Z-Test PASS "));
    QVERIFY(fields.at(5).endsWith(" C"));
    // The pasted TAB is a space: the record keeps its nine fields.
    QCOMPARE(fields.mid(6), QStringList({"Tim Performer", " ", "bench 3 line A"}));

    z.controls().performedBy()->setText("QA team");
    QCOMPARE(z.runToEnd(), static_cast<int>(End::Recorded));
    lines = validation::readLogLines(log);
    QCOMPARE(lines->size(), 5); // one more line, the header not repeated
    QCOMPARE(lines->at(4).split('\t').at(6), QString("QA team"));
}

void ZTestWindowTest::firmwareGatesTheDateTimeWrites_data() {
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("stamped");
    QTest::newRow("8.29") << "KR420 V8.29" << false;
    QTest::newRow("8.3") << "KR420 V8.3" << true;
}

void ZTestWindowTest::firmwareGatesTheDateTimeWrites() {
    QFETCH(QString, firmware);
    QFETCH(bool, stamped);
    QTemporaryDir dir;
    OpenZTest z(dir.filePath("log.txt"));
    z.f.meter.setZTest(4, "-2.0");
    z.f.meter.setValue(23, firmware);
    QVERIFY(z.open());
    z.f.meter.clearLog();
    QCOMPARE(z.runToEnd(), static_cast<int>(End::Recorded));
    const QStringList sent = z.f.meter.requests();
    const QString year = QString::number(QDate::currentDate().year()).mid(2);
    QCOMPARE(sent.contains("S 257 " + year), stamped);
    QCOMPARE(sent.filter(QRegularExpression("^S 2(5[7-9]|6[0-2]) ")).size(), stamped ? 6 : 0);
    if (stamped) {
        QCOMPARE(z.f.meter.value(251), year); // the meter keeps the stamp of its last test
    }
    // A value at the limit fails, shown with its sign and a point.
    QCOMPARE(z.controls().result()->text(),
             QString("Z-Test Fail (-2" + QLocale().decimalPoint() + ")"));
}

void ZTestWindowTest::runWithoutWhatAVerdictNeedsRecordsNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("pressStop");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("result");
    const QString end = QStringLiteral("Z-Test not completed (%1), not recorded");
    const int notCompleted = static_cast<int>(End::NotCompleted);
    QTest::newRow("stopped") << "" << true << static_cast<int>(End::Stopped)
                             << "Z-Test stopped, not recorded";
    QTest::newRow("R 266 unanswered") << "266" << false << notCompleted << end.arg("no value read");
    QTest::newRow("R 266 NaN") << "NaN 266" << false << notCompleted << end.arg("no value read");
    QTest::newRow("start ignored")
        << "173" << false << notCompleted << end.arg("meter did not start");
    QTest::newRow("R 106 unanswered")
        << "106" << false << notCompleted << end.arg("no status read");
    QTest::newRow("R 270 unanswered") << "270" << false << notCompleted << end.arg("no limit read");
    // The meter takes Stop but counts on: the run gives up after the silence limit.
    QTest::newRow("stop ignored") << "174" << true << notCompleted << end.arg("meter did not stop");
}

void ZTestWindowTest::runWithoutWhatAVerdictNeedsRecordsNothing() {
    QFETCH(QString, fault);
    QFETCH(bool, pressStop);
    QFETCH(int, end);
    QFETCH(QString, result);
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    OpenZTest z(log);
    z.f.meter.setZTest(fault == "174" ? 600 : 3, "0.5");
    z.f.meter.setValue(23, "KR420 V8.3");
    QVERIFY(z.open());
    z.window->setSilenceLimit(std::chrono::milliseconds(1500));
    z.f.state.ConfigActive = true; // the main window's readings pause: only the run talks
    if (fault == "173" || fault == "174") {
        z.f.meter.setZTestCommandIgnored(fault.toInt(), true);
    } else if (fault.startsWith("NaN ")) {
        z.f.meter.setNaN(fault.mid(4).toInt(), true);
    } else if (!fault.isEmpty()) {
        z.f.meter.setUnanswered(fault.toInt(), true);
    }
    z.f.meter.clearLog();
    QSignalSpy polled(z.window, &validation::Form_ZCHK::polled);
    QSignalSpy ended(z.window, &validation::Form_ZCHK::runEnded);
    z.controls().start()->click();
    QVERIFY(polled.wait(5000));
    if (pressStop) {
        z.controls().stop()->click();
    }
    QVERIFY(ended.wait(20000));
    QCOMPARE(OpenZTest::endOf(ended), end);
    QCOMPARE(z.controls().result()->text(), result);
    QVERIFY(z.f.prompt.askedTexts().isEmpty());
    QVERIFY(!QFileInfo::exists(log));
    const QStringList sent = z.f.meter.requests();
    QVERIFY(!sent.contains("R 034"));
    // A run without a verdict leaves the meter's stamp of its last test alone.
    QCOMPARE(sent.filter(QRegularExpression("^S 2(5[7-9]|6[0-2]) ")), QStringList());
    QVERIFY(z.controls().start()->isEnabled());
    QCOMPARE(clippedTexts(z.window), QStringList());
}

void ZTestWindowTest::stopRecordsNothingAndBlocksASecondStart() {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    OpenZTest z(log);
    // The meter takes Stop but ends its countdown in its own time, after giving a value.
    z.f.meter.setZTest(6, "0.5");
    z.f.meter.setValue(23, "KR420 V8.3");
    z.f.meter.setZTestCommandIgnored(174, true);
    QVERIFY(z.open());
    QSignalSpy started(z.window, &validation::Form_ZCHK::runStarted);
    QSignalSpy ended(z.window, &validation::Form_ZCHK::runEnded);
    z.controls().start()->click();
    QVERIFY(started.wait(3000));
    QTRY_VERIFY_WITH_TIMEOUT(!z.controls().zValue()->text().isEmpty(), 5000);
    QVERIFY(z.controls().stop()->isVisible());
    QVERIFY(!z.controls().start()->isVisible());
    z.controls().stop()->click();
    QVERIFY(!z.window->running());
    QVERIFY(z.window->polling());
    QVERIFY(z.controls().start()->isVisible());
    QVERIFY(!z.controls().start()->isEnabled()); // no second run while this one polls
    z.window->Zero_Check_Verify();               // nor by calling the run directly
    QTRY_VERIFY(z.f.meter.requests().contains("S 57 174"));
    QCOMPARE(z.f.meter.requests().count("S 57 173"), 1);
    QVERIFY(ended.wait(10000));
    // A value was polled before the Stop, and the countdown ended: still no test.
    QCOMPARE(OpenZTest::endOf(ended), static_cast<int>(End::Stopped));
    QCOMPARE(z.controls().result()->text(), QString("Z-Test stopped, not recorded"));
    QVERIFY(z.controls().start()->isEnabled());
    QVERIFY(!QFileInfo::exists(log));
    QCOMPARE(z.f.meter.requests().filter(QRegularExpression("^S 2(5[7-9]|6[0-2]) ")),
             QStringList());
}

void ZTestWindowTest::pulledCableJudgesTheFinalReadings() {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    OpenZTest z(log);
    constexpr int kSeconds = 6;
    z.f.meter.setZTest(kSeconds, "0.07");
    z.f.meter.setNaN(12, true); // the gas temperature cannot be read: the record says so
    QVERIFY(z.open());
    z.f.state.ConfigActive = true; // the main window's readings pause: only the run talks
    QSignalSpy started(z.window, &validation::Form_ZCHK::runStarted);
    QSignalSpy ended(z.window, &validation::Form_ZCHK::runEnded);
    QElapsedTimer since;
    since.start();
    z.controls().start()->click();
    QVERIFY(started.wait(3000));
    const QString point = QLocale().decimalPoint();
    QTRY_COMPARE_WITH_TIMEOUT(z.controls().zValue()->text(), QString("0" + point + "07"), 5000);
    // The cable is pulled; meanwhile the meter's test ends with another value.
    z.f.meter.unplug();
    z.f.meter.setZTest(kSeconds, "0.35");
    QTRY_VERIFY_WITH_TIMEOUT(since.elapsed() > (kSeconds + 1) * 1000, 15000);
    QVERIFY(ended.isEmpty());
    QVERIFY(z.f.meter.replug());
    QVERIFY(ended.wait(20000));
    QCOMPARE(OpenZTest::endOf(ended), static_cast<int>(End::Recorded));
    QCOMPARE(z.controls().result()->text(), QString("Z-Test Pass (0" + point + "35)"));
    QCOMPARE(z.controls().zValue()->text(), QString("0" + point + "35"));
    const QStringList fields = validation::readLogLines(log)->at(3).split('\t');
    QCOMPARE(fields.at(3), QString("0" + point + "35"));
    QCOMPARE(fields.at(5), QString("----"));
}

void ZTestWindowTest::silentMeterAsksInsteadOfFreezing() {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    OpenZTest z(log);
    z.f.meter.setZTest(60, "0.5");
    QVERIFY(z.open());
    z.window->setSilenceLimit(std::chrono::milliseconds(1500));
    QSignalSpy polled(z.window, &validation::Form_ZCHK::polled);
    QSignalSpy ended(z.window, &validation::Form_ZCHK::runEnded);
    z.controls().start()->click();
    QVERIFY(polled.wait(3000));
    z.f.state.ConfigActive = true; // the main window's readings pause: only the run asks
    z.f.meter.injectFault(virtualmeter::Fault::NoReply, -1);
    z.f.prompt.push({true, {}});  // keep waiting once
    z.f.prompt.push({false, {}}); // then end the run
    QVERIFY(ended.wait(30000));
    QCOMPARE(OpenZTest::endOf(ended), static_cast<int>(End::Abandoned));
    QCOMPARE(z.controls().result()->text(),
             QString("Z-Test not completed (meter silent), not recorded"));
    const QStringList asked = z.f.prompt.askedTexts();
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked.at(0).startsWith("The meter has not answered"));
    QVERIFY(!QFileInfo::exists(log)); // nothing recorded
    QVERIFY(z.controls().start()->isEnabled());
    QVERIFY(!z.window->running());
}

void ZTestWindowTest::refusedLogPathSendsNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message"); // the start of the error shown; empty: none
    QTest::newRow("folder declined") << "missing/log.txt"
                                     << "";
    QTest::newRow("empty") << ""
                           << "No log file is named.";
    QTest::newRow("a folder") << "logs"
                              << "The log file name is a folder:";
    QTest::newRow("ends in a separator") << "logs/"
                                         << "The log file name is a folder:";
    QTest::newRow("read-only file") << "read-only.txt"
                                    << "The log file cannot be written:";
}

void ZTestWindowTest::refusedLogPathSendsNothing() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("logs"));
    const QString readOnly = dir.filePath("read-only.txt");
    if (geteuid() == 0) {
        // Root writes any file whatever its mode; a kernel setting refuses even root.
        QVERIFY(QFile::link("/proc/sys/kernel/version", readOnly));
    } else {
        QFile file(readOnly);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    OpenZTest z(dir.filePath("log.txt"));
    QVERIFY(z.open());
    // Typed into the box, as a person changes the path.
    auto* box = z.controls().logFileName();
    box->clear();
    QTest::keyClicks(box, path.isEmpty() ? QString() : dir.filePath(path));
    z.f.meter.clearLog();
    z.f.prompt.push({false, {}}); // do not create a missing folder
    QCOMPARE(z.runToEnd(), static_cast<int>(End::Refused));
    QCOMPARE(z.f.meter.requests(), QStringList());
    const auto asked = z.f.prompt.asked();
    if (message.isEmpty()) {
        QCOMPARE(z.f.prompt.askedTexts(),
                 QStringList({"Directory Does Dot Exist, Create a new one?"}));
    } else {
        QCOMPARE(asked.size(), std::size_t(1));
        QVERIFY2(asked.front().text.startsWith(message), qPrintable(asked.front().text));
        QVERIFY(asked.front().text.endsWith(".\r Please Change Filename or Folder."));
        QCOMPARE(asked.front().icon, app::PromptIcon::Error);
    }
    QVERIFY(QFileInfo(readOnly).isFile()); // the check leaves files as they are
    QVERIFY(!QFileInfo::exists(dir.filePath("log.txt")));
    QVERIFY(z.controls().start()->isEnabled());
    QVERIFY(!z.controls().stop()->isVisible());
}

void ZTestWindowTest::flowBehaviourWritesOnlyWhenTheMeterDiffers() {
    QTemporaryDir dir;
    OpenZTest z(dir.filePath("log.txt"));
    z.f.meter.setValue(248, "1");
    QVERIFY(z.open());
    auto* list = z.controls().flowOption();
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(list->currentData().toInt(), 1);
    QSignalSpy checked(z.window, &validation::Form_ZCHK::flowOptionChecked);
    emit list->activated(1);
    QVERIFY(checked.wait(3000));
    QCOMPARE(checked.takeFirst().first().toBool(), false);
    list->setCurrentIndex(0);
    emit list->activated(0);
    QVERIFY(checked.wait(3000));
    QCOMPARE(checked.takeFirst().first().toBool(), true);
    QVERIFY(z.f.meter.requests().contains("S 248 0"));
    QCOMPARE(z.f.meter.value(248), QString("0"));
}

void ZTestWindowTest::flowBehaviourNotReadIsNoChoice() {
    QTemporaryDir dir;
    OpenZTest z(dir.filePath("log.txt"));
    z.f.meter.setUnanswered(248, true);
    QVERIFY(z.open());
    auto* list = z.controls().flowOption();
    // Never read: no behaviour is shown, rather than "Flow goes to zero".
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(list->currentText(), QString());
    QCOMPARE(list->toolTip(), QString("Not read (no answer)"));
    QVERIFY(list->property("stale").toBool());

    // Read once, then answered with NaN or not at all: the last answer stays, marked.
    z.f.meter.setUnanswered(248, false);
    z.f.meter.setValue(248, "1");
    z.window->close(); // the window only hides, and loads again when opened
    QVERIFY(z.f.openZTest() == z.window);
    QCOMPARE(list->currentIndex(), 1);
    QVERIFY(!list->property("stale").toBool());
    QCOMPARE(list->toolTip(), QString());
    const struct {
        const char* fault;
        const char* toolTip;
    } cases[] = {{"NaN", "Not read (NaN); the meter's last answer is shown"},
                 {"none", "Not read (no answer); the meter's last answer is shown"},
                 {"x", "Not read (not a number); the meter's last answer is shown"}};
    for (const auto& c : cases) {
        const QString fault = QLatin1String(c.fault);
        z.f.meter.setNaN(248, fault == "NaN");
        z.f.meter.setUnanswered(248, fault == "none");
        z.f.meter.setValue(248, fault == "x" ? "x" : "1");
        z.window->close();
        QVERIFY(z.f.openZTest() == z.window);
        QCOMPARE(list->currentText(), QString("Hold last flow value"));
        QCOMPARE(list->toolTip(), QLatin1String(c.toolTip));
        QVERIFY(list->property("stale").toBool());
    }
}

void ZTestWindowTest::flowBehaviourListWaitsForItsWrite() {
    QTemporaryDir dir;
    OpenZTest z(dir.filePath("log.txt"));
    z.f.meter.setValue(248, "0");
    QVERIFY(z.open());
    auto* list = z.controls().flowOption();
    QCOMPARE(list->currentIndex(), 0);
    z.f.meter.setWriteDelay(248, std::chrono::milliseconds(60));
    QSignalSpy checked(z.window, &validation::Form_ZCHK::flowOptionChecked);
    list->setFocus(Qt::TabFocusReason);
    // A quick Down then Up: the Up meets a list that waits for the meter, and changes nothing.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), QString("Hold last flow value"));
    QVERIFY(!list->isEnabled());
    // The Up goes where a person's key goes: to whatever holds the focus now, else the window.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : z.window, Qt::Key_Up);
    QCOMPARE(list->currentIndex(), 1);
    QVERIFY(checked.wait(3000));
    QCOMPARE(checked.takeFirst().first().toBool(), true);
    QVERIFY(list->isEnabled());
    QCOMPARE(z.f.meter.value(248), QString("1"));
    QCOMPARE(list->currentIndex(), 1);
    QVERIFY(list->hasFocus()); // the keyboard goes on where it was

    // Once the meter has answered, the next key choice writes as usual.
    QTest::keyClick(list, Qt::Key_Up);
    QVERIFY(checked.wait(3000));
    QCOMPARE(z.f.meter.value(248), QString("0"));
    QCOMPARE(list->currentText(), QString("Flow goes to zero"));
    QCOMPARE(z.f.meter.requests().filter("S 248"), QStringList({"S 248 1", "S 248 0"}));
}

void ZTestWindowTest::viewerShowsColumns() {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    OpenZTest z(log);
    QVERIFY(z.open());
    z.controls().log()->click();
    QVERIFY(z.window->logWindow() != nullptr);
    QCOMPARE(z.window->logWindow()->text(), QString("No Z-Test Log File Found"));
    z.window->logWindow()->close();

    QVERIFY(validation::appendRecord(log, {"A6049", "March 05 2024", "14:07:31", "0.42",
                                           "Z-Test PASS ", " 21.3 C", "QA", "TI-204", " "}));
    z.controls().log()->click();
    auto* viewer = z.window->logWindow();
    QTRY_VERIFY(viewer->isVisible());
    QCOMPARE(logViewerText(viewer)->font().fixedPitch() ||
                 QFontInfo(logViewerText(viewer)->font()).fixedPitch(),
             true);
    const QStringList rows = viewer->text().split('\n');
    QCOMPARE(rows.size(), 4);
    QVERIFY(rows.at(0).startsWith("Ser.Nb   Date             Time"));
    QVERIFY(rows.at(3).startsWith("A6049    March 05 2024    14:07:31  0.42      Z-Test PASS "));
    // Opened again while open: brought to the front, its text unchanged.
    QVERIFY(validation::appendRecord(log, {"B1", "", "", "", "", "", "", "", ""}));
    z.controls().log()->click();
    QCOMPARE(z.window->logWindow(), viewer);
    QCOMPARE(viewer->text().split('\n').size(), 4);
}

void ZTestWindowTest::browseOffersAFolderWithoutFiles() {
    QTemporaryDir dir;
    OpenZTest z(dir.filePath("log.txt"));
    QVERIFY(z.open());
    QVERIFY(QDir(dir.path()).mkdir("empty"));
    QVERIFY(QFile(dir.filePath("other.txt")).open(QIODevice::WriteOnly));
    const struct {
        QString name;
        bool asked;
    } cases[] = {
        {dir.filePath("empty/log.txt"), true},      // there, but lists no file: Yes succeeds
        {dir.filePath("new/deeper/log.txt"), true}, // missing: Yes creates it
        {dir.filePath("log.txt"), false},           // a folder with files: nothing asked
    };
    for (const auto& c : cases) {
        z.f.prompt.clear();
        z.f.prompt.push({true, c.name}); // the file dialog
        z.f.prompt.push({true, {}});     // Yes
        QSignalSpy done(z.window, &validation::Form_ZCHK::browseFinished);
        z.controls().browse()->click();
        QVERIFY(done.wait(5000));
        QCOMPARE(z.controls().logFileName()->text(), c.name);
        QCOMPARE(QSettings().value("Z-Test/Filename").toString(), c.name);
        const QStringList asked = z.f.prompt.askedTexts().mid(1);
        QCOMPARE(asked, c.asked ? QStringList({"Directory Does Dot Exist, Create a new one?"})
                                : QStringList());
        QVERIFY(QFileInfo(c.name).dir().exists());
    }
}

QTEST_MAIN(ZTestWindowTest)
#include "ZTestWindowTest.moc"
