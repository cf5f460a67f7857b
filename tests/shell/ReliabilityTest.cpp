// A program that always ends when its main window is closed from its title bar, whatever box a
// conversation is waiting for, and windows whose close answers their own boxes only.

#include "MeterFixture.h"

#include "../logger/LoggerControls.h"
#include "../validation/ZTestControls.h"

#include "config/Form_Configure.h"
#include "logger/Form_Datalog_Excel.h"
#include "validation/Form_ZCHK.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qpa/qwindowsysteminterface.h>

using virtualmeter::Fault;

class ReliabilityTest : public QObject {
    Q_OBJECT
private slots:
    void closeWithABoxOpenEndsTheProgram_data();
    void closeWithABoxOpenEndsTheProgram();
    void closingAWindowAnswersOnlyItsOwnBoxes();
    void aRunsQuestionOutlivesOtherWindowsButNotItsOwn();
};

namespace {

// A close as the window system delivers it from the title bar (or Alt+F4): Qt refuses it for
// a window blocked by a modal box.
void closeFromTitleBar(QWidget* window) {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle());
}

QMessageBox* boxSaying(ui::WidgetPrompt& prompt, const QString& start) {
    for (QDialog* box : prompt.openBoxes()) {
        if (auto* message = qobject_cast<QMessageBox*>(box);
            message != nullptr && message->text().startsWith(start)) {
            return message;
        }
    }
    return nullptr;
}

} // namespace

void ReliabilityTest::closeWithABoxOpenEndsTheProgram_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("cableBack");     // put back before the close, or out for good
    QTest::addColumn<bool>("passwordAsked"); // the password dialog is up as well
    QTest::newRow("unit string error") << "Error in updating unit string" << true << false;
    QTest::newRow("unit string error, cable out for good")
        << "Error in updating unit string" << false << false;
    QTest::newRow("unit string error, password dialog up")
        << "Error in updating unit string" << true << true;
    QTest::newRow("not-a-number question") << "Invalid value detected (NaN)" << true << false;
}

void ReliabilityTest::closeWithABoxOpenEndsTheProgram() {
    QFETCH(QString, box);
    QFETCH(bool, cableBack);
    QFETCH(bool, passwordAsked);
    MeterFixture f{OnScreen()};
    QVERIFY(f.startUp());
    if (passwordAsked) {
        QTest::mouseClick(f.controls().configure(), Qt::LeftButton);
        QVERIFY(f.main->passwordDialog() != nullptr);
    }
    if (box.startsWith("Error")) {
        f.meter.injectFault(Fault::NoReply, -1); // the cable is out
    } else {
        f.meter.setNaN(0, true);
    }
    QTRY_VERIFY_WITH_TIMEOUT(boxSaying(f.boxes, box) != nullptr, 10000);
    QCOMPARE(boxSaying(f.boxes, box)->parentWidget(), f.main.get());
    if (cableBack) {
        f.meter.clearFaults(); // the box is still open
    }
    f.meter.setNaN(0, false);
    f.meter.clearLog();

    QSignalSpy quit(f.main.get(), &shell::Form_main::quitRequested);
    closeFromTitleBar(f.main.get());
    QVERIFY(quit.wait(10000));
    QVERIFY(f.boxes.openBoxes().empty());
    QStringList goodbye = f.meter.requests().filter(QRegularExpression("^S "));
    if (!cableBack) {
        goodbye.removeDuplicates(); // each write is tried again before it is given up
    }
    QCOMPARE(goodbye, QStringList({"S 24 5093", "S 57 4", "S 24 ?"}));
}

void ReliabilityTest::closingAWindowAnswersOnlyItsOwnBoxes() {
    MeterFixture f{OnScreen()};
    QVERIFY(f.startUp());
    auto* configWindow = f.openConfig();
    QVERIFY(configWindow != nullptr);
    // The logger asks its question: nothing is ticked to log.
    f.main->RunAction(shell::Form_main::Action::Logger);
    auto* logger = f.main->loggerWindow();
    LoggerControls{logger}.startStop()->click();
    const QString loggerQuestion = "Please choose at least one parameter to log";
    QTRY_VERIFY_WITH_TIMEOUT(boxSaying(f.boxes, loggerQuestion) != nullptr, 10000);
    // The configuration window's periodic tick reads the elapsed time and asks its own.
    f.meter.setNaN(21, true);
    QTRY_VERIFY_WITH_TIMEOUT(boxSaying(f.boxes, "Invalid value detected (NaN)") != nullptr, 10000);
    f.meter.setNaN(21, false);
    QCOMPARE(boxSaying(f.boxes, "Invalid value detected (NaN)")->parentWidget(), configWindow);

    QSignalSpy unloaded(configWindow, &config::Form_Configure::unloaded);
    closeFromTitleBar(configWindow);
    QVERIFY(unloaded.wait(10000));
    QVERIFY(!f.state.ConfigActive);
    QCOMPARE(f.boxes.openBoxes().size(), size_t(1));
    QMessageBox* left = boxSaying(f.boxes, loggerQuestion);
    QVERIFY(left != nullptr && left->isVisible());
    QCOMPARE(left->parentWidget(), logger);

    // Answered by the person later, and the logger is in front again.
    QSignalSpy checked(logger, &logger::Form_Datalog_Excel::startChecked);
    QTest::mouseClick(left->button(QMessageBox::Ok), Qt::LeftButton);
    QVERIFY(checked.wait(3000));
    QTRY_COMPARE(QApplication::activeWindow(), logger);
}

void ReliabilityTest::aRunsQuestionOutlivesOtherWindowsButNotItsOwn() {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    MeterFixture f{OnScreen()};
    QSettings().setValue("Z-Test/Filename", log);
    QVERIFY(f.startUp());
    auto* zTest = f.openZTest();
    QVERIFY(zTest != nullptr);
    auto* configWindow = f.openConfig();
    QVERIFY(configWindow != nullptr);
    f.meter.setZTest(60, "0.5");
    zTest->setSilenceLimit(std::chrono::milliseconds(1500));
    QSignalSpy polled(zTest, &validation::Form_ZCHK::polled);
    QSignalSpy ended(zTest, &validation::Form_ZCHK::runEnded);
    QTest::mouseClick(ZTestControls{zTest}.start(), Qt::LeftButton);
    QVERIFY(polled.wait(5000));
    f.meter.injectFault(Fault::NoReply, -1); // the cable is out: the run asks whether to wait
    const QString question = "The meter has not answered";
    QTRY_VERIFY_WITH_TIMEOUT(boxSaying(f.boxes, question) != nullptr, 15000);
    QCOMPARE(boxSaying(f.boxes, question)->parentWidget(), zTest);

    // Closing the configuration window leaves the run's question as it is.
    QSignalSpy unloaded(configWindow, &config::Form_Configure::unloaded);
    closeFromTitleBar(configWindow);
    QVERIFY(unloaded.wait(10000));
    QVERIFY(boxSaying(f.boxes, question) != nullptr);
    QVERIFY(ended.isEmpty());

    // Closing the Z-Test window itself answers it: No, the run ends without a record.
    closeFromTitleBar(zTest);
    QVERIFY(!zTest->isVisible());
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.first().first().value<validation::ZTestOutcome>().end,
             validation::ZTestOutcome::End::Abandoned);
    QVERIFY(f.boxes.openBoxes().empty());
    QVERIFY(!QFileInfo::exists(log));
}

QTEST_MAIN(ReliabilityTest)
#include "ReliabilityTest.moc"
