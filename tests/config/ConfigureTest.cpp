// The configuration window against the software meter: its fill, its refreshes, its editors
// and its close.

#include "../shell/MeterFixture.h"
#include "../ui/DefaultLocale.h"
#include "../ui/TextFits.h"
#include "../ui/Wheel.h"
#include "ConfigControls.h"
#include "OpenConfig.h"

#include "config/ConfigReads.h"
#include "config/Form_Configure.h"
#include "tables/NumberFormat.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

using virtualmeter::Fault;

class ConfigureTest : public QObject {
    Q_OBJECT
private slots:
    void firstActivationFillsTheScreen();
    void optionFlagsHideTheOutputAreas();
    void fullRefreshReadsInOrder_data();
    void fullRefreshReadsInOrder();
    void passwordLevel();
    void editorsWriteAndShowTheReadBack_data();
    void editorsWriteAndShowTheReadBack();
    void cancelledEditorSendsNothing();
    void unitChoicesWriteTheMeterCode();
    void refusedUnitReturnsToTheMetersUnit();
    void resetCrcAndResetTotal();
    void closeWaitsForARunningTick();
    void closeWithAnEditorBoxOpen();
    void outputChoices();
    void pulseFieldsFollowTheOutputAndOption_data();
    void pulseFieldsFollowTheOutputAndOption();
    void wheelWritesOnlyToAListTheUserChose();
    void typedNumbersUnderADecimalComma_data();
    void typedNumbersUnderADecimalComma();
    void passwordEditorSendsOnlyWhatItCan();
};

namespace {

QString magnitude(double v, const char* unit) {
    return tables::MagnitudeFormat(v) + QLatin1String(unit);
}

} // namespace

void ConfigureTest::firstActivationFillsTheScreen() {
    OpenConfig c([](virtualmeter::VirtualMeter& m) {
        m.setValue(42, "abc");
        m.setValue(31, "1"); // the 4-20 mA output carries the temperature
    });
    QVERIFY(c.f.startUp());
    // Until the first fill the pulse fields show their start texts.
    for (const auto& [name, text] :
         {std::pair{"Text_maxfreq", "Max Freq="}, std::pair{"Text_maxflo", "Maxflo="},
          std::pair{"Text_pu", "P/u="}, std::pair{"Text_up", "U/p="}}) {
        QCOMPARE(ConfigureControls{c.f.main->configWindow()}.field(name)->text(), QString(text));
    }
    c.config = c.f.openConfig();
    QVERIFY(c.config != nullptr);
    QVERIFY(c.f.state.ConfigActive);
    QCOMPARE(c.text("Text_hiflolmt"), magnitude(1000, " SCFM"));
    QCOMPARE(c.text("Text_lotmplmt"), magnitude(-40, " Deg F"));
    QCOMPARE(c.text("Text_pswd"), QString("***"));
    QCOMPARE(c.text("Text_serial_nb"), QString("KR-004217"));
    QCOMPARE(c.text("Text_main_version"), QString("KR420 V2.10"));
    QCOMPARE(c.text("Text_filter"), tables::MaskFormat(1.0, u"0.0") + " Sec");
    QCOMPARE(c.text("Text_20maFlo"), magnitude(1000, " Deg F"));
    QCOMPARE(c.text("Text_4maFlo"), magnitude(0, " Deg F"));
    QCOMPARE(c.text("Text_maxfreq"), QString("Max Freq= 1000 Hz"));
    QCOMPARE(c.text("Text_maxflo"), QString("Max Flow= 1000 SCFM"));
    QCOMPARE(c.text("Text_pu"), QString("Pulse per Unit= 1"));
    QVERIFY(c.text("Text_elapsed").endsWith(" Hrs"));
    QVERIFY(c.text("Text_flo_eng").endsWith(" SCFM"));
    QCOMPARE(c.ui().passwordLevel()->text(), QString("Level 2"));
    QCOMPARE(c.ui().dataSelect()->currentIndex(), 1);
    // The pulse option starts at its first entry with its two fields open.
    QVERIFY(c.ui().maxFrequency()->isEnabled());
    QVERIFY(!c.ui().pulsesPerUnit()->isEnabled());
    // Every caption and every value shown fits its place, alarms included.
    c.f.meter.setValue(106, "65535");
    c.config->updateAlarms();
    QTRY_VERIFY_WITH_TIMEOUT(!c.ui().alarm(11)->text().isEmpty(), 3000);
    QCOMPARE(clippedTexts(c.config), QStringList());
    // Clickable fields say so.
    auto* limit = c.ui().highFlowLimit();
    QCOMPARE(limit->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!limit->toolTip().isEmpty());
    // Nothing was written while the window filled itself.
    for (const QString& r : c.f.meter.requests()) {
        QVERIFY2(!r.startsWith("S "), qPrintable(r));
    }
}

void ConfigureTest::optionFlagsHideTheOutputAreas() {
    for (const char* flags : {"0", "1"}) {
        OpenConfig c([flags](virtualmeter::VirtualMeter& m) { m.setValue(247, flags); });
        QVERIFY(c.open());
        const bool shown = QByteArray(flags) == "1";
        QCOMPARE(c.ui().pulseFrame()->isVisible(), shown);
        QCOMPARE(c.ui().digitalOutputFrame()->isVisible(), shown);
    }
}

void ConfigureTest::fullRefreshReadsInOrder_data() {
    QTest::addColumn<QString>("gas");
    QTest::addColumn<QStringList>("limit");
    QTest::newRow("one gas") << "3" << QStringList();
    // The component limit is read in mix mode only, after the mix rows.
    QTest::newRow("gas mix") << "9" << QStringList({"R 222"});
}

void ConfigureTest::fullRefreshReadsInOrder() {
    QFETCH(QString, gas);
    QFETCH(QStringList, limit);
    MeterFixture f;
    f.meter.setValue(28, gas);
    QVERIFY(f.startUp());
    f.state.ConfigActive = true; // the live loop stays off the wire
    QVERIFY(f.settle());
    f.meter.clearLog();
    // Blocks this thread: no timer of the program sends anything meanwhile.
    (void)config::readCfgScreen(f.params, 2.1);
    QStringList expected{"R 029", "R 032", "R 035", "R 037", "R 300", "R 043", "R 034",
                         "R 391", "R 392", "R 393", "R 102", "R 103", "R 104", "R 105",
                         "R 231", "R 31",  "R 025", "R 026", "R 249", "R 243", "R 030",
                         "R 044", "R 114", "R 115", "R 23",  "R 042", "R 028", "R 109"};
    for (int p = 184; p <= 195; ++p) { // mix components before firmware 5
        expected << QStringLiteral("R %1").arg(p);
    }
    expected << limit << "R 247";
    QCOMPARE(f.meter.requests(), expected);
}

void ConfigureTest::passwordLevel() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.state.ConfigActive = true;
    QString reply;
    QVERIFY(f.link.SendSetting("S 24 5093\r", reply));
    QCOMPARE(config::readPasswordLevel(f.link).text, QString("Level 2"));
    f.meter.injectFault(Fault::NoReply, 4);
    // No level is no level 0.
    const app::Reading unread = config::readPasswordLevel(f.link);
    QCOMPARE(unread.text, QString("Level ----"));
    QVERIFY(!unread.good);
    QCOMPARE(unread.why, QString("Not read: the meter did not answer"));
}

void ConfigureTest::editorsWriteAndShowTheReadBack_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("shown");
    QTest::newRow("high flow") << "Text_hiflolmt"
                               << "100"
                               << "S 102  100" << magnitude(100, " SCFM");
    QTest::newRow("low temp") << "Text_lotmplmt"
                              << "-40"
                              << "S 105 -40" << magnitude(-40, " Deg F");
    QTest::newRow("filter") << "Text_filter"
                            << ".5"
                            << "S 300  .5" << magnitude(0.5, " sec");
    QTest::newRow("low flow") << "Text_loflolmt"
                              << "2.5"
                              << "S 103  2.5"
                              << " 2.5 SCFM";
    // Pipe sizes come back in the write's own reply.
    QTest::newRow("pipe") << "Text_pipe_id"
                          << "2"
                          << "S 032 2.00000000" << magnitude(2, " in");
    // A size the meter refuses: the field shows what the meter kept.
    QTest::newRow("pipe refused") << "Text_pipe_id"
                                  << "1200"
                                  << "S 032 1200.00000000" << magnitude(2.067, " in");
    QTest::newRow("password") << "Text_pswd"
                              << "a1b"
                              << "S 042 a1b"
                              << "***";
    QTest::newRow("max flow") << "Text_maxflo"
                              << "500"
                              << "S 044  500"
                              << "Max Flow= 500 SCFM";
    QTest::newRow("pulses per unit") << "Text_pu"
                                     << "10"
                                     << "S 114  10"
                                     << "Pulse per Unit= 10";
}

void ConfigureTest::editorsWriteAndShowTheReadBack() {
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, request);
    QFETCH(QString, shown);
    OpenConfig c;
    QVERIFY(c.open());
    if (control == "Text_pu") {
        c.ui().pulsesPerUnit()->setEnabled(true);
    }
    c.f.meter.clearLog();
    QVERIFY(c.edit(control.toLatin1().constData(), typed));
    const QStringList requests = c.f.meter.requests();
    QVERIFY2(requests.contains(request), qPrintable(requests.join('|')));
    if (control == "Text_pipe_id") {
        QVERIFY(!requests.contains("R 032")); // no read-back of its own
    }
    QTRY_COMPARE_WITH_TIMEOUT(c.text(control.toLatin1().constData()), shown, 3000);
    const auto asked = c.f.prompt.asked();
    QCOMPARE(asked.back().kind, app::PromptRequest::Kind::Input);
    QCOMPARE(asked.back().masked, control == "Text_pswd");
    QCOMPARE(asked.back().title,
             control == "Text_pswd" ? QString("Password setting") : QString("GX1View"));
}

void ConfigureTest::cancelledEditorSendsNothing() {
    OpenConfig c;
    QVERIFY(c.open());
    const QString before = c.text("Text_cutoff");
    c.f.meter.clearLog();
    c.f.prompt.push({false, "5"});
    QVERIFY(c.click("Text_cutoff"));
    QVERIFY(c.edit("Text_kfact", "")); // an empty entry counts as a cancel
    for (const QString& r : c.f.meter.requests()) {
        QVERIFY2(!r.startsWith("S "), qPrintable(r));
    }
    QCOMPARE(c.text("Text_cutoff"), before);
}

void ConfigureTest::unitChoicesWriteTheMeterCode() {
    OpenConfig c;
    QVERIFY(c.open());
    c.f.meter.clearLog();
    QVERIFY(c.choose("Combo_flo_unit", 24)); // SM3/D
    QVERIFY(c.f.meter.requests().contains("S 22 27"));
    QCOMPARE(c.f.params.units().FlowUnit, QString("SM3/D"));
    QVERIFY(c.text("Text_hiflolmt").endsWith(" SM3/D"));
    QVERIFY(c.ui().flowUnit()->isEnabled());
    QVERIFY(c.choose("Combo_flo_unit", 12)); // MMSCFD
    QVERIFY(c.f.meter.requests().contains("S 22 15"));
    QVERIFY(c.choose("Combo_temp_unit", 1));
    QVERIFY(c.f.meter.requests().contains("S 38 1"));
    QVERIFY(c.text("Text_lotmplmt").endsWith(" Deg C"));
    // The write, then the unit refresh, then the full refresh in the new units.
    const QStringList r = c.f.meter.requests();
    const auto write = r.indexOf("S 38 1");
    QVERIFY(r.indexOf("R 022", write) > write);
    QVERIFY(r.indexOf("R 029", write) > r.indexOf("R 036", write));
}

void ConfigureTest::refusedUnitReturnsToTheMetersUnit() {
    OpenConfig c;
    QVERIFY(c.open());
    c.f.meter.refuseOutside(22, {0, 11});
    QVERIFY(c.choose("Combo_flo_unit", 12));
    QVERIFY(c.f.meter.requests().contains("S 22 15"));
    QCOMPARE(c.ui().flowUnit()->currentIndex(), 0);
    QVERIFY(c.text("Text_hiflolmt").endsWith(" SCFM"));
}

void ConfigureTest::resetCrcAndResetTotal() {
    OpenConfig c;
    QVERIFY(c.open());
    c.f.meter.clearLog();
    c.f.prompt.push({false, {}}); // Cancel
    QVERIFY(c.click("Check_Set_Database_CRC"));
    QCOMPARE(c.f.prompt.asked().back().text,
             QString("You are about to re-calculate and set the CRC for critical data.  OK to "
                     "proceed ?"));
    QCOMPARE(c.f.prompt.asked().back().kind, app::PromptRequest::Kind::OkCancel);
    QVERIFY(!c.f.meter.requests().contains("S 57 159"));
    QVERIFY(c.click("Check_Set_Database_CRC")); // OK
    QVERIFY(c.f.meter.requests().contains("S 57 159"));

    c.f.prompt.clear();
    // Only the command goes unanswered: a count of faults could be spent on a periodic tick.
    c.f.meter.setUnanswered(57, true);
    QVERIFY(c.click("Check_reset_total"));
    QVERIFY(c.f.prompt.askedTexts().contains("No response detected"));
}

void ConfigureTest::closeWaitsForARunningTick() {
    OpenConfig c;
    QVERIFY(c.open());
    // A silent meter makes a tick take seconds: the close has to wait for it.
    c.f.meter.injectFault(Fault::NoReply, -1);
    QTRY_VERIFY_WITH_TIMEOUT(c.config->session().tickRunning(), 3000);
    bool cleanWhenGone = false;
    connect(c.config, &config::Form_Configure::unloaded, c.config, [&] {
        cleanWhenGone = !c.config->session().tickRunning() && !c.config->session().closing();
    });
    QSignalSpy unloaded(c.config, &config::Form_Configure::unloaded);
    QVERIFY(c.config->close() == false); // refused for now
    QVERIFY(c.config->isVisible());
    QVERIFY(c.f.state.ConfigActive);
    // The tick stays on the wire while the meter is silent: give the close the time to go
    // wrongly, and see that it does not.
    QTest::qWait(300);
    QVERIFY(c.config->session().tickRunning());
    QVERIFY(unloaded.isEmpty());
    c.f.meter.clearFaults();
    QVERIFY(unloaded.wait(20000));
    QVERIFY(cleanWhenGone);
    QVERIFY(!c.config->isVisible());
    QVERIFY(!c.f.state.ConfigActive);
    // The main window reads again.
    QSignalSpy refreshed(c.f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(3000));
    // "Configure" again loads and fills the window anew.
    QSignalSpy activated(c.config, &config::Form_Configure::activated);
    c.config->showWindow(c.f.main.get());
    QVERIFY(activated.wait(10000));
    QVERIFY(c.f.state.ConfigActive);
}

void ConfigureTest::closeWithAnEditorBoxOpen() {
    OpenConfig c;
    QVERIFY(c.open());
    // The user clicks a field, leaves its box open and closes the window.
    c.f.prompt.holdAnswers(true);
    QSignalSpy finished(c.config, &config::Form_Configure::editorFinished);
    QSignalSpy unloaded(c.config, &config::Form_Configure::unloaded);
    QTest::mouseClick(c.ui().highFlowLimit(), Qt::LeftButton);
    QTRY_COMPARE(c.f.prompt.openCount(), 1);
    QVERIFY(c.config->session().editing());
    c.f.meter.clearLog();
    QVERIFY(c.config->close() == false);
    // The box gets its default (Cancel): the editor ends without a write and the window goes.
    QTRY_COMPARE(c.f.prompt.openCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, 20000);
    QVERIFY(!c.config->session().editing());
    QCOMPARE(c.f.meter.requests().filter(QRegularExpression("^S ")), QStringList());
    // Opened again, the window's editors work.
    c.f.prompt.holdAnswers(false);
    QSignalSpy activated(c.config, &config::Form_Configure::activated);
    c.config->showWindow(c.f.main.get());
    QVERIFY(activated.wait(10000));
    QVERIFY(c.edit("Text_hiflolmt", "100"));
    QVERIFY(c.f.meter.requests().contains("S 102  100"));
}

void ConfigureTest::outputChoices() {
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.choose("cmbOutputSelect", 6));
    QVERIFY(c.f.meter.requests().contains("S 243 6"));
    QVERIFY(c.ui().outputSelect()->isEnabled());
    QVERIFY(c.choose("Combo_420_data_select", 1));
    QVERIFY(c.f.meter.requests().contains("S 31 1"));
    QVERIFY(c.text("Text_20maFlo").endsWith(" Deg F"));
    QVERIFY(c.text("Text_4maFlo").endsWith(" Deg F"));
    // The 4 mA editor shows its read-back in the temperature unit at once.
    QVERIFY(c.edit("Text_4maFlo", "-20"));
    QCOMPARE(c.text("Text_4maFlo"), magnitude(-20, " Deg F"));
    QVERIFY(c.choose("Combo_namur", 2));
    QVERIFY(c.f.meter.requests().contains("S 249 2"));
    QCOMPARE(c.ui().namur()->currentIndex(), 2);
}

void ConfigureTest::pulseFieldsFollowTheOutputAndOption_data() {
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("editable"); // fields open after the option is set
    QTest::newRow("none") << 0 << 0 << "";
    QTest::newRow("pulse, max flow") << 1 << 0 << "Text_maxfreq Text_maxflo";
    QTest::newRow("pulse, per unit") << 1 << 1 << "Text_pu";
    QTest::newRow("pulse, per pulse") << 1 << 2 << "Text_up";
    QTest::newRow("alarm") << 6 << 0 << "";
}

void ConfigureTest::pulseFieldsFollowTheOutputAndOption() {
    QFETCH(int, output);
    QFETCH(int, option);
    QFETCH(QString, editable);
    OpenConfig c(
        [output](virtualmeter::VirtualMeter& m) { m.setValue(243, QString::number(output)); });
    QVERIFY(c.open());
    auto* pulseOption = c.ui().pulseOption();
    // At opening the option list follows the output, and max frequency and flow are open.
    QCOMPARE(pulseOption->isEnabled(), output == 1);
    // An unrelated edit's full refresh leaves them so: the rule follows changes of the output.
    QVERIFY(c.edit("Text_ref_temp", "60"));
    QVERIFY(c.ui().maxFrequency()->isEnabled());
    QVERIFY(c.ui().maxFlow()->isEnabled());
    QVERIFY(!c.ui().pulsesPerUnit()->isEnabled());
    if (output == 1) {
        pulseOption->setCurrentIndex(option);
    } else {
        QVERIFY(c.choose("cmbOutputSelect", output == 0 ? 2 : 0)); // a user's choice applies
        QVERIFY(c.f.meter.requests().contains(QStringLiteral("S 243 %1").arg(output == 0 ? 2 : 0)));
    }
    for (const char* name : {"Text_maxfreq", "Text_maxflo", "Text_pu", "Text_up"}) {
        QCOMPARE(c.ui().field(name)->isEnabled(),
                 editable.split(' ').contains(QLatin1String(name)));
    }
}

void ConfigureTest::wheelWritesOnlyToAListTheUserChose() {
    OpenConfig c([](virtualmeter::VirtualMeter& m) { m.setValue(28, "250"); });
    QVERIFY(c.open());
    QVERIFY(QTest::qWaitForWindowActive(c.config));
    c.f.meter.clearLog();
    // The pointer rests on each list while the wheel turns: nothing is chosen, nothing written.
    for (const char* name :
         {"Combo_flo_unit", "Combo_temp_unit", "Combo_press_unit", "Combo_gas_select",
          "Combo_420_data_select", "Combo_namur", "cmbOutputSelect"}) {
        auto* list = c.ui().list(name);
        const int before = list->currentIndex();
        turnWheel(list, 2);
        QCOMPARE(list->currentIndex(), before);
    }
    QVERIFY(c.f.settle()); // a write the wheel started would be on the wire until now
    QCOMPARE(writes(c.f.meter.requests()), QStringList());

    // A list the user has clicked takes the wheel; the first notch writes and the list waits
    // for the meter, so the second notch does not write another unit behind it.
    auto* flow = c.ui().flowUnit();
    QTest::mouseClick(flow, Qt::LeftButton);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QSignalSpy finished(c.config, &config::Form_Configure::editorFinished);
    turnWheel(flow, 2);
    QVERIFY(finished.wait(10000));
    QVERIFY(c.f.settle()); // a second write behind the first would have ended by now
    QCOMPARE(writes(c.f.meter.requests()), QStringList({"S 22 1"}));
    QCOMPARE(flow->currentText(), QString("SCFH"));
    QVERIFY(flow->isEnabled());
    QCOMPARE(c.config->focusWidget(), flow); // back with the list the user chose
}

void ConfigureTest::typedNumbersUnderADecimalComma_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("request"); // empty: nothing is written
    QTest::newRow("pipe 2,5") << "Text_pipe_id"
                              << "2,5"
                              << "S 032 2.50000000";
    QTest::newRow("k factor 1,02") << "Text_kfact"
                                   << "1,02"
                                   << "S 231  1.02";
    QTest::newRow("mix 12,5") << "Text_mix_pct(0)"
                              << "12,5"
                              << "S 184 12.500000";
    QTest::newRow("pipe abc") << "Text_pipe_id"
                              << "abc" << QString();
    QTest::newRow("k factor 1..2") << "Text_kfact"
                                   << "1..2" << QString();
    QTest::newRow("mix o.5") << "Text_mix_pct(0)"
                             << "o.5" << QString();
}

void ConfigureTest::typedNumbersUnderADecimalComma() {
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, request);
    const DefaultLocale german(DefaultLocale::decimalComma());
    OpenConfig c([](virtualmeter::VirtualMeter& m) { m.setValue(28, "250"); });
    QVERIFY(c.open());
    QVERIFY(c.text("Text_pipe_id").startsWith("2,067")); // shown the user's way
    const QString before = c.text(control.toLatin1().constData());
    c.f.meter.clearLog();
    c.f.prompt.clear();
    QVERIFY(c.edit(control.toLatin1().constData(), typed));
    const QStringList w = writes(c.f.meter.requests());
    if (request.isEmpty()) {
        QCOMPARE(w, QStringList());
        const QString message = c.f.prompt.askedTexts().last();
        QVERIFY2(message.startsWith('"' + typed + "\" is not a number."), qPrintable(message));
        QVERIFY(message.contains("\".\" or \",\""));
        QVERIFY(message.endsWith("Nothing was sent to the meter."));
        QCOMPARE(c.text(control.toLatin1().constData()), before);
    } else {
        QCOMPARE(w.first(), request);
    }
}

void ConfigureTest::passwordEditorSendsOnlyWhatItCan() {
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(!c.text("Text_pswd").isEmpty());
    // What the meter cannot take as typed is refused, and the box never repeats it.
    c.f.meter.clearLog();
    for (const char* typed : {"Kühl€", "twenty-four-characters!!"}) {
        QVERIFY(c.edit("Text_pswd", QString::fromUtf8(typed)));
        QCOMPARE(writes(c.f.meter.requests()), QStringList());
        const QString message = c.f.prompt.askedTexts().last();
        QVERIFY2(message.startsWith("The password "), qPrintable(message));
        QVERIFY(!message.contains(QString::fromUtf8(typed).left(4)));
    }
    // A password the meter no longer answers for is not written, and never shows the old
    // asterisks.
    c.f.meter.setUnanswered(42, true);
    QVERIFY(c.edit("Text_pswd", "x9"));
    QVERIFY(c.f.meter.requests().contains("S 042 x9"));
    QCOMPARE(c.text("Text_pswd"), QString("not written"));
    QVERIFY(!c.ui().password()->toolTip().contains("x9"));
}

QTEST_MAIN(ConfigureTest)
#include "ConfigureTest.moc"
