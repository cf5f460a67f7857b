// The live readings, alarm lines and password-protected buttons against the software meter.

#include "../config/ConfigControls.h"
#include "MeterFixture.h"

#include "app/MeterActions.h"
#include "charts/MainChart.h"
#include "config/Form_Configure.h"
#include "shell/Dialog_Password_Entry.h"
#include "ui/StaleMarks.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <thread>
#include <vector>

using virtualmeter::Fault;

namespace {

// Keeps the requests that set a value on the meter, those starting "S ", in the order sent; every
// read is dropped, so a test compares only what an action wrote.
QStringList writesOf(const QStringList& requests) {
    QStringList writes;
    for (const QString& r : requests) {
        if (r.startsWith("S ")) {
            writes << r;
        }
    }
    return writes;
}

} // namespace

class LiveTest : public QObject {
    Q_OBJECT
private slots:
    void oneRefreshInOrder();
    void refreshWireOrderWhenReadsFail_data();
    void refreshWireOrderWhenReadsFail();
    void readingsAndAlarms();
    void failedReadingsShowTheirFailureTexts();
    void oneUnreadReadingIsNotReadOnScreenAndChart_data();
    void oneUnreadReadingIsNotReadOnScreenAndChart();
    void configurationWindowAlarmSlots();
    void nothingIsSentBeforeTheMeterIsConnected();
    void configurationWindowBlanksTheReadings();
    void slowMeterDoesNotPileRefreshesUp();
    void nanQuestionAskedOnceThenSwitchedOff();
    void unpluggedMeterAndItsReturn();
    void unchangedReadingsAreNotRepainted();
    void loopWakesOnlyWhenSomethingIsDue();

    void masterCodeOpensFactoryAccessAndRunsTheAction();
    void passwordIsAskedOncePerRun();
    void wrongPasswordAsksAgainNextTime();
    void noAnswerToThePassword();
    void closingTheDialogRunsNothing();
    void resetTotalWithoutAnswer();
    void configureChecksTheModel();
};

void LiveTest::oneRefreshInOrder() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.meter.clearLog();
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    // Two refreshes: the first may have begun before the log was cleared and be logged only in
    // part, so the first "R 022" found starts a refresh logged whole.
    QVERIFY(refreshed.wait(3000));
    QVERIFY(refreshed.wait(3000));
    const QStringList requests = f.meter.requests();
    const auto start = requests.indexOf("R 022");
    QVERIFY(start >= 0);
    QCOMPARE(requests.mid(start, 8),
             QStringList({"R 022", "R 038", "R 036", "R 000", "R 012", "R 020", "R 021", "R 106"}));
}

void LiveTest::refreshWireOrderWhenReadsFail_data() {
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QString>("flow");
    // With register 0 silent its read is sent four times in all before the flow is given up as not
    // read, and the refresh still goes on with the remaining reads.
    QTest::newRow("flow unanswered")
        << 0
        << QStringList({"R 022", "R 038", "R 036", "R 000", "R 000", "R 000", "R 000", "R 012",
                        "R 020", "R 021", "R 106"})
        << app::notReadMark();
    // Without a flow unit the other two units are not asked for; the readings are.
    QTest::newRow("flow unit unanswered")
        << 22
        << QStringList(
               {"R 022", "R 022", "R 022", "R 022", "R 000", "R 012", "R 020", "R 021", "R 106"})
        << QString("12" + QLocale().decimalPoint() + "5 SCFM"); // in the desktop's own numbers
}

// One refresh on its own, without the window's charts reading in between.
void LiveTest::refreshWireOrderWhenReadsFail() {
    QFETCH(int, unanswered);
    QFETCH(QStringList, wire);
    QFETCH(QString, flow);
    MeterFixture f;
    QVERIFY(f.started);
    QVERIFY(f.link.openPort(f.meter.devicePath()));
    f.meter.setValue(0, "12.5");
    f.meter.setUnanswered(unanswered, true);
    f.meter.clearLog();
    app::LiveReadings readings;
    // The refresh runs to its end on a thread of its own and is joined at once, so the log holds
    // exactly one refresh with nothing read in between.
    std::thread refresh([&] { readings = app::readLiveReadings(f.params); });
    refresh.join();
    QCOMPARE(f.meter.requests(), wire);
    QCOMPARE(readings.flow.text, flow);
    // Even with a read missing, the alarm part of the readings is never left empty.
    QCOMPARE(readings.alarms.lines.isEmpty(), false);
}

void LiveTest::readingsAndAlarms() {
    MeterFixture f;
    f.meter.setValue(0, "56789.67");
    f.meter.setValue(12, "21.46");
    f.meter.setValue(20, "5678.56");
    f.meter.setValue(21, "12.34");
    f.meter.setValue(22, "15");
    f.meter.setValue(38, "1");
    f.meter.setValue(106, "5");
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(3000));
    const QString sep = QLocale().decimalPoint();
    // Each reading has its own precision: flow 56789.67 rounds to 56790, temperature keeps two
    // decimals, total and elapsed one; the unit codes in registers 22 and 38 pick the names after
    // them.
    QCOMPARE(f.controls().flow()->text(), QString("56790 MMSCFD"));
    QCOMPARE(f.controls().temperature()->text(), "21" + sep + "46 Deg C");
    QCOMPARE(f.controls().total()->text(), "5678" + sep + "6 MMSCF");
    QCOMPARE(f.controls().elapsed()->text(), "12" + sep + "3  Hr");
    // Alarm word 5 has two bits set: two lines fill, the first in red, and the third stays empty.
    auto* line0 = f.controls().alarm(0);
    QCOMPARE(line0->text(), QString("System Initializing"));
    QCOMPARE(f.controls().alarm(1)->text(), QString("Flow is below low limit"));
    QCOMPARE(f.controls().alarm(2)->text(), QString());
    QVERIFY(line0->styleSheet().contains("red"));

    // With no bit set the first line says so in black and the second line is cleared.
    f.meter.setValue(106, "0");
    QVERIFY(refreshed.wait(3000));
    QCOMPARE(line0->text(), QString("No alarms"));
    QVERIFY(line0->styleSheet().contains("black"));
    QCOMPARE(f.controls().alarm(1)->text(), QString());

    f.meter.setValue(106, "A");
    QVERIFY(refreshed.wait(3000));
    QCOMPARE(line0->text(), QString("Unknown alarm"));

    // Unit codes without a name keep the names shown before.
    f.meter.setValue(38, "2");
    f.meter.setValue(22, "40");
    QVERIFY(refreshed.wait(3000));
    QVERIFY(f.controls().temperature()->text().endsWith(" Deg C"));
    QVERIFY(f.controls().flow()->text().endsWith(" MMSCFD"));
}

void LiveTest::failedReadingsShowTheirFailureTexts() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(3000));
    // Set by hand: a failed refresh writes only the first alarm line, so this text must survive
    // it.
    f.controls().alarm(1)->setText("kept");
    f.meter.injectFault(Fault::NoReply, -1);
    // The long wait is needed because a refresh against a silent meter takes seconds.
    QVERIFY(refreshed.wait(8000));
    // A reading the meter did not give shows as not read, never as 0.
    QCOMPARE(f.controls().flow()->text(), QString("----"));
    QCOMPARE(f.controls().elapsed()->text(), QString("----"));
    QCOMPARE(f.controls().alarm(0)->text(), QString("No response"));
    QCOMPARE(f.controls().alarm(1)->text(), QString("kept"));
    // The failed unit reads also raise a prompt, which f.prompt records.
    QVERIFY(f.prompt.askedTexts().contains("Error in updating unit string"));
}

void LiveTest::oneUnreadReadingIsNotReadOnScreenAndChart_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("why");
    QTest::newRow("no answer") << "silent"
                               << "Not read: the meter did not answer";
    QTest::newRow("NaN") << "NaN"
                         << "Not read: the meter answered NaN";
    QTest::newRow("not a number") << "abc"
                                  << "Not read: the meter's answer is not a number";
}

void LiveTest::oneUnreadReadingIsNotReadOnScreenAndChart() {
    QFETCH(QString, failure);
    QFETCH(QString, why);
    MeterFixture f;
    f.meter.setValue(0, "123.456");
    // Set before start-up so the flow chart samples every half second from the first.
    QSettings().setValue("Chart Settings/ChartSampleTime0", "0.5");
    QVERIFY(f.startUp());
    auto* flow = f.controls().flow();
    QTRY_VERIFY_WITH_TIMEOUT(flow->text().endsWith(" SCFM"), 5000);
    const auto& chart = f.main->mainChart(0);
    // Wait until a good flow is shown and the chart holds more than one sample, so a last good
    // value exists before the failure.
    QTRY_VERIFY_WITH_TIMEOUT(chart.rows().size() > 1, 5000);

    // The three ways a read fails, one per data row: no reply, a NaN answer, or text that does not
    // parse as a number.
    if (failure == "silent") {
        f.meter.setUnanswered(0, true);
    } else if (failure == "NaN") {
        f.meter.setNaN(0, true);
    } else {
        f.meter.setValue(0, failure);
    }
    QTRY_COMPARE_WITH_TIMEOUT(flow->text(), QString("----"), 8000);
    QVERIFY(ui::StaleMarks::isStale(flow));
    QCOMPARE(flow->toolTip().section(u'\n', 0, 0), why);
    // 123.456 was the last value read; the tooltip keeps it after the reason on its first line.
    QVERIFY(flow->toolTip().contains("Last good value 123"));
    // The other readings go on as read.
    QVERIFY(!ui::StaleMarks::isStale(f.controls().temperature()));
    // The flow chart leaves a gap: no 0 is plotted, and no line crosses it.
    QTRY_VERIFY_WITH_TIMEOUT(std::isnan(chart.rows().back()), 8000);
    // Every good sample was above 100, so a row that is neither NaN nor above 100 would be a 0 or
    // a value plotted for the failed read.
    for (const double row : chart.rows()) {
        QVERIFY(std::isnan(row) || row > 100);
    }
}

void LiveTest::configurationWindowAlarmSlots() {
    MeterFixture f;
    // 65535 sets all sixteen low bits, so every alarm slot the window has gets a text.
    f.meter.setValue(106, "65535");
    QVERIFY(f.startUp());
    auto* config = f.main->configWindow();
    config->updateAlarms();
    const ConfigureControls controls{config};
    auto* slot11 = controls.alarm(11);
    QTRY_COMPARE_WITH_TIMEOUT(slot11->text(), QString("4-20 mA temperature out of range"), 3000);
    QCOMPARE(controls.alarm(0)->text(), QString("System Initializing"));
    QCOMPARE(controls.alarm(9)->text(), QString("Frequency output out of range"));
    // Every slot has a place of its own inside the frame, in decoding order, none clipped.
    auto* frame = controls.alarmFrame();
    int lastBottom = 0;
    // Twelve slots: each must sit inside the frame, start no higher than the previous one's
    // bottom, and be wide and tall enough for its text and font.
    for (int i = 0; i < 12; ++i) {
        auto* slot = controls.alarm(i);
        QCOMPARE(slot->parentWidget(), frame);
        QVERIFY2(frame->rect().contains(slot->geometry()), qPrintable(slot->objectName()));
        QVERIFY(slot->geometry().top() >= lastBottom);
        QVERIFY(slot->sizeHint().width() <= slot->width());
        QVERIFY(slot->fontMetrics().height() <= slot->height());
        lastBottom = slot->geometry().bottom();
    }
}

void LiveTest::nothingIsSentBeforeTheMeterIsConnected() {
    MeterFixture f;
    // The meter is not marked connected here, so ten ticks of the chart timer must put nothing on
    // the wire.
    for (int i = 0; i < 10; ++i) {
        f.main->tmrCharts_Timer();
    }
    // Whatever a tick started would keep a conversation or the wire busy until it is done.
    QVERIFY(f.settle());
    QVERIFY(f.meter.receivedBytes().isEmpty());
    QCOMPARE(f.controls().flow()->text(), QString("----"));
    // Flow and total each have their own not-read mark, four and three dashes.
    QCOMPARE(f.controls().total()->text(), QString("---"));
}

void LiveTest::configurationWindowBlanksTheReadings() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(3000));
    f.state.ConfigActive = true;
    f.meter.clearLog();
    // With the configuration window active the flow box is blanked to six spaces, not shown as not
    // read.
    QTRY_COMPARE_WITH_TIMEOUT(f.controls().flow()->text(), QString(6, ' '), 3000);
    // Two more refreshes fall due while the window is open, and pass without a read.
    const auto twoMore = shell::LiveSchedule::Clock::now() + std::chrono::milliseconds(1200);
    // 1200 ms covers two more half-second refreshes; once the next tick lies beyond it, both have
    // come and gone.
    QTRY_VERIFY_WITH_TIMEOUT(f.main->nextTick() > twoMore, 5000);
    QVERIFY(f.settle());
    // R 000 is the flow read, so its absence shows that no refresh read while the window was open.
    QVERIFY(!f.meter.requests().contains("R 000"));
    f.state.ConfigActive = false;
    QVERIFY(refreshed.wait(3000));
    QVERIFY(f.controls().flow()->text().endsWith("SCFM"));
}

void LiveTest::slowMeterDoesNotPileRefreshesUp() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.meter.injectFault(Fault::NoReply, -1);
    f.meter.clearLog();
    // A refresh against a silent meter takes seconds; meanwhile ticks start no second one.
    const auto later = shell::LiveSchedule::Clock::now() + std::chrono::milliseconds(1500);
    QTRY_VERIFY_WITH_TIMEOUT(f.main->nextTick() > later, 5000);
    // A silent R 022 is sent four times in all, as in the wire-order test, so exactly four means a
    // single refresh ran in those 1.5 s.
    QCOMPARE(f.meter.requests().count("R 022"), 4);
}

void LiveTest::nanQuestionAskedOnceThenSwitchedOff() {
    MeterFixture f;
    f.meter.setNaN(0, true);
    // The queued answer accepts the question, which is what switches NaN detection off below.
    f.prompt.push({true, {}});
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    // Three refreshes, all reading NaN, yet the question comes only once.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(refreshed.wait(3000));
    }
    QCOMPARE(f.prompt.askedTexts(),
             QStringList({"Invalid value detected (NaN), Index =0     Do you want to disable "
                          "Nan Detect ?"}));
    QVERIFY(f.params.NanDetectOff());
    QCOMPARE(f.controls().flow()->text(), QString("----"));
}

void LiveTest::unpluggedMeterAndItsReturn() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(3000));
    f.meter.unplug();
    // Up to 10 s for the loop to notice the unplugged meter; the main window stays up meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(f.controls().alarm(0)->text(), QString("No response"), 10000);
    QVERIFY(f.main->isVisible());
    QVERIFY(f.meter.replug());
    // After the replug the link recovers without a restart and the alarms read normally again.
    QTRY_COMPARE_WITH_TIMEOUT(f.controls().alarm(0)->text(), QString("No alarms"), 10000);
}

namespace {

// Counts the paint events of the widgets it watches.
struct PaintCount : QObject {
    // Returns false so each watched widget still gets its paint; counts are kept by object name,
    // so watched widgets need names of their own.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched->objectName()];
        }
        return false;
    }
    QMap<QString, int> paints;
};

} // namespace

void LiveTest::unchangedReadingsAreNotRepainted() {
    MeterFixture f;
    f.meter.setValue(0, "12.5"); // readings held still
    f.meter.setValue(12, "21.5");
    f.meter.setValue(20, "345.5");
    f.meter.setValue(21, "7.25");
    f.meter.setValue(106, "5"); // two alarm lines
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    // Two refreshes first, so every box already shows these readings before the watching starts.
    QVERIFY(refreshed.wait(3000));
    QVERIFY(refreshed.wait(3000));
    PaintCount count;
    // The status line's counters go on counting; the rest of the line stays as it is.
    const MainControls c = f.controls();
    const std::vector<QWidget*> watched{c.flow(),   c.temperature(), c.total(),  c.elapsed(),
                                        c.alarm(0), c.alarm(1),      c.alarm(2), c.alarm(3),
                                        c.port(),   c.linkState(),   c.trace(),  c.visit()};
    for (QWidget* control : watched) {
        control->installEventFilter(&count);
    }
    // Same readings, same alarm word: nothing on the screen changes, nothing is painted again.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(refreshed.wait(3000));
        // Delivers any paint a change would have queued before the count is read.
        QCoreApplication::processEvents();
    }
    QVERIFY2(count.paints.isEmpty(), qPrintable(QStringList(count.paints.keys()).join(", ")));
    // A new flow is painted, and only in its own box.
    f.meter.setValue(0, "13.5");
    QVERIFY(refreshed.wait(3000));
    QTRY_VERIFY(count.paints.value("TxtFlow") > 0);
    QCOMPARE(count.paints.keys(), QStringList({"TxtFlow"}));
}

void LiveTest::loopWakesOnlyWhenSomethingIsDue() {
    MeterFixture f;
    QVERIFY(f.startUp());
    auto* timer = f.controls().liveTimer();
    QVERIFY(timer != nullptr);
    QSignalSpy wakes(timer, &QTimer::timeout);
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    // Six refreshes at half a second each take about three seconds, well within the 10 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 6, 10000);
    // A refresh every half second and the two charts every two seconds fall on the same ticks:
    // about one wake a refresh where a steady 100 ms tick makes five. A stall under load adds a
    // few.
    QVERIFY2(
        wakes.count() <= 2 * refreshed.count() + 3,
        qPrintable(
            QStringLiteral("%1 wakes, %2 refreshes").arg(wakes.count()).arg(refreshed.count())));
    // Between wakes the loop knows when it is next due, within the half-second period. (That
    // moment may just have passed, with its wake not yet delivered, on a busy machine.)
    QVERIFY(timer->isActive());
    // nextTick never lies more than one refresh period ahead of now.
    QVERIFY(f.main->nextTick() <=
            shell::LiveSchedule::Clock::now() + std::chrono::milliseconds(500));
}

namespace {

// Presses a protected button and answers the password dialog.
void enterPassword(MeterFixture& f, const char* button, const QString& password) {
    // Clicking a protected button opens the password dialog and disables the main window until it
    // closes; the field hides what is typed.
    f.child<QPushButton>(button)->click();
    auto* dialog = f.main->passwordDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(!f.main->isEnabled());
    auto* text = PasswordControls{dialog}.password();
    QCOMPARE(text->echoMode(), QLineEdit::Password);
    text->setText(password);
    PasswordControls{dialog}.enter()->click();
}

} // namespace

void LiveTest::masterCodeOpensFactoryAccessAndRunsTheAction() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QSignalSpy done(f.main.get(), &shell::Form_main::actionFinished);
    // The master code is accepted and two writes reach the meter, in this order, the last being
    // the reset's own S 57 2.
    enterPassword(f, "Check_reset_total", "6582");
    QVERIFY(done.wait(5000));
    QCOMPARE(writesOf(f.meter.requests()), QStringList({"S 024 5093", "S 57 2"}));
    QVERIFY(f.state.PasswordAccepted);
    QVERIFY(f.main->isEnabled());
    // The dialog is gone once the action has run, and no prompt was raised.
    QVERIFY(f.main->passwordDialog() == nullptr);
    QVERIFY(f.prompt.asked().empty());
}

void LiveTest::passwordIsAskedOncePerRun() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QSignalSpy done(f.main.get(), &shell::Form_main::actionFinished);
    enterPassword(f, "Check_sim", "8651");
    QVERIFY(done.wait(5000));
    // Either flag may be set, depending on how far the simulation window has got by now.
    QVERIFY(f.state.SimulationRequested || f.state.SimulationOpen);
    // The simulation window opens and logs in on its own; then nothing asks again.
    QTRY_VERIFY(f.main->simulationWindow() != nullptr && !f.main->simulationWindow()->busy());
    f.meter.clearLog();
    f.controls().resetTotal()->click();
    // The password is accepted for this run: the reset runs with no dialog and writes only S 57 2.
    QVERIFY(f.main->passwordDialog() == nullptr);
    QVERIFY(done.wait(5000));
    QCOMPARE(writesOf(f.meter.requests()), QStringList({"S 57 2"}));
}

void LiveTest::wrongPasswordAsksAgainNextTime() {
    MeterFixture f;
    QVERIFY(f.startUp());
    // A wrong code raises one prompt, leaves the password unaccepted and the reset unwritten; the
    // next click asks again.
    enterPassword(f, "Check_reset_total", "1111");
    QTRY_COMPARE_WITH_TIMEOUT(f.prompt.askedTexts(), QStringList({"Wrong password"}), 5000);
    QVERIFY(!f.state.PasswordAccepted);
    QVERIFY(f.main->isEnabled());
    QVERIFY(!writesOf(f.meter.requests()).contains("S 57 2"));
    f.controls().resetTotal()->click();
    QVERIFY(f.main->passwordDialog() != nullptr);
}

void LiveTest::noAnswerToThePassword() {
    MeterFixture f;
    QVERIFY(f.startUp());
    // With the meter silent the password check gets no reply and ends in a prompt, with the main
    // window enabled again.
    f.meter.injectFault(Fault::NoReply, -1);
    enterPassword(f, "Check_Log", "8651");
    QTRY_COMPARE_WITH_TIMEOUT(f.prompt.askedTexts(), QStringList({"No Answer Detected"}), 8000);
    QVERIFY(!f.state.PasswordAccepted);
    QVERIFY(f.main->isEnabled());
}

void LiveTest::closingTheDialogRunsNothing() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QSignalSpy done(f.main.get(), &shell::Form_main::actionFinished);
    f.controls().resetTotal()->click();
    auto* dialog = f.main->passwordDialog();
    QVERIFY(dialog != nullptr);
    // Closing the dialog instead of entering a code must re-enable the window, run nothing and
    // write nothing.
    dialog->close();
    QVERIFY(f.main->isEnabled());
    QVERIFY(f.settle());
    QCOMPARE(done.count(), 0);
    QVERIFY(writesOf(f.meter.requests()).isEmpty());
    QVERIFY(!f.state.PasswordAccepted);
}

void LiveTest::resetTotalWithoutAnswer() {
    MeterFixture f;
    QVERIFY(f.startUp());
    // Accepted beforehand, so the click goes straight to the reset and meets the silent meter.
    f.state.PasswordAccepted = true;
    f.meter.injectFault(Fault::NoReply, -1);
    QSignalSpy done(f.main.get(), &shell::Form_main::actionFinished);
    f.controls().resetTotal()->click();
    QVERIFY(done.wait(8000));
    QVERIFY(f.prompt.askedTexts().contains("Reset Total Failed - No Response"));
}

void LiveTest::configureChecksTheModel() {
    MeterFixture f;
    // Register 23 holds the model text; any model other than KR420 is refused with a prompt and
    // the window stays hidden.
    f.meter.setValue(23, "KX100 V1.0");
    QVERIFY(f.startUp());
    f.state.PasswordAccepted = true;
    QSignalSpy done(f.main.get(), &shell::Form_main::actionFinished);
    f.controls().configure()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(f.prompt.askedTexts(),
             QStringList({"Meter is not model KR420. Please visit the Orin website to download "
                          "the correct view software."}));
    QVERIFY(f.main->configWindow()->isHidden());

    // A KR420 reply lets the window open and marks configuration active.
    f.meter.setValue(23, "KR420 V2.10");
    f.controls().configure()->click();
    QVERIFY(done.wait(5000));
    QVERIFY(f.main->configWindow()->isVisible());
    QVERIFY(f.state.ConfigActive);
    // The window goes once its refresh has stopped; then the main window reads again.
    f.main->configWindow()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!f.state.ConfigActive, 5000);
    QVERIFY(f.main->configWindow()->isHidden());
}

QTEST_MAIN(LiveTest)
#include "LiveTest.moc"
