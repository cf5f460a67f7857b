// The configuration window's gas pane against the software meter: the gas shown, the mix's
// check, the percentage editor, the gas choice and the scaling of the mix.

#include "OpenConfig.h"

#include "tables/NumberFormat.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

class ConfigureGasTest : public QObject {
    Q_OBJECT
private slots:
    void gasDisplay_data();
    void gasDisplay();
    void mixCheckColoursTheFrame();
    void normalisationWritesTheShownRows();
    void percentEditorOnOlderFirmware();
    void gasChoiceWritesItsCode();
    void normalisationWaitsForEveryComponent();
};

namespace {

// A firmware-5 meter with a mix of Methane and Nitrogen.
void mixMeter(virtualmeter::VirtualMeter& m, const char* code, const char* methane,
              const char* nitrogen) {
    m.setValue(23, "KR420 V5.02");
    m.setValue(28, code);
    m.setValue(496, methane);
    m.setValue(498, nitrogen);
}

} // namespace

void ConfigureGasTest::gasDisplay_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("mixMode");
    QTest::addColumn<bool>("locked");
    QTest::newRow("250") << "250" << true << false;
    QTest::newRow("9") << "9" << true << false;
    QTest::newRow("12") << "12" << false << false;
    QTest::newRow("250 locked") << "250" << true << true;
}

void ConfigureGasTest::gasDisplay() {
    QFETCH(QString, code);
    QFETCH(bool, mixMode);
    QFETCH(bool, locked);
    OpenConfig c([&code, locked](virtualmeter::VirtualMeter& m) {
        mixMeter(m, code.toLatin1().constData(), "50", "50");
        m.setValue(109, locked ? "1" : "0");
    });
    QVERIFY(c.open());
    auto* gas = c.ui().gas();
    QCOMPARE(gas->currentText(), QString("Gas Mix"));
    QCOMPARE(gas->count(), 13);
    QCOMPARE(gas->itemData(11).toInt(), 13); // Ethane
    QCOMPARE(c.text("Text_mix_pct(0)"), tables::MaskFormat(50, u"0.000000"));
    auto* normalize = c.ui().normalize();
    QCOMPARE(normalize->isVisible(), mixMode && !locked);
    QCOMPARE(normalize->isEnabled(), mixMode && !locked);
    QCOMPARE(gas->isEnabled(), !locked); // a locked gas frame is inert
    for (int i = 0; i < 12; ++i) {
        auto* field = c.ui().mixRow(i);
        QCOMPARE(field->isEnabled(), mixMode && !locked && i != 9);
    }
    QVERIFY(c.ui().mixRow(9)->isHidden());
    QCOMPARE(c.ui().mixTotal()->text(),
             mixMode ? QString("TOTAL    100%") : QString("TOTAL    100.000000%"));
    QVERIFY(writes(c.f.meter.requests()).isEmpty()); // the display's own selection wrote nothing
}

void ConfigureGasTest::mixCheckColoursTheFrame() {
    OpenConfig c([](virtualmeter::VirtualMeter& m) { mixMeter(m, "250", "50", "49.99"); });
    QVERIFY(c.open());
    auto* frame = c.ui().gasFrame();
    QCOMPARE(frame->palette().color(QPalette::Window), QColor(0xFF, 0xC0, 0xC0));
    QCOMPARE(c.ui().mixTotal()->text(), QString("TOTAL    99.99%"));
    // A single gas chosen after it: the frame returns to the window's background.
    QVERIFY(c.choose("Combo_gas_select", 3)); // Air
    QVERIFY(c.f.meter.requests().contains("S 28 3"));
    QCOMPARE(frame->palette().color(QPalette::Window), c.config->palette().color(QPalette::Window));

    OpenConfig limited([](virtualmeter::VirtualMeter& m) {
        mixMeter(m, "250", "40", "30");
        m.setValue(497, "30");
        m.setValue(222, "2");
    });
    QVERIFY(limited.open());
    QCOMPARE(limited.ui().gasFrame()->palette().color(QPalette::Window), QColor(0xFF, 0xC0, 0xC0));
}

void ConfigureGasTest::normalisationWritesTheShownRows() {
    OpenConfig c([](virtualmeter::VirtualMeter& m) {
        mixMeter(m, "250", "40", "40");
        m.setValue(505, "7"); // the hidden row: never written, so the others make up the rest
    });
    QVERIFY(c.open());
    c.f.meter.clearLog();
    QVERIFY(c.click("Check_Normalize_Gas_Pct"));
    const QStringList r = c.f.meter.requests();
    const QStringList w = writes(r);
    QCOMPARE(w.size(), 11);
    QCOMPARE(w.first(), QString("S 496 46.500000"));
    QVERIFY(w.contains("S 497 0.000000"));
    QVERIFY(w.contains("S 498 46.500000"));
    QVERIFY(w.filter("S 505").isEmpty());
    // The window then shows the mix the meter holds, read after the writes.
    QVERIFY(r.lastIndexOf("R 498") > r.indexOf("S 507 0.000000"));
    QCOMPARE(c.text("Text_mix_pct(2)"), tables::MaskFormat(46.5, u"0.000000"));
    QCOMPARE(c.ui().mixTotal()->text(), QString("TOTAL    100%"));
}

void ConfigureGasTest::percentEditorOnOlderFirmware() {
    OpenConfig c([](virtualmeter::VirtualMeter& m) { m.setValue(28, "250"); }); // firmware 2.10
    QVERIFY(c.open());
    c.f.meter.clearLog();
    QVERIFY(c.edit("Text_mix_pct(0)", "12.5"));
    const QStringList r = c.f.meter.requests();
    QVERIFY2(r.contains("S 184 12.500000"), qPrintable(r.join('|')));
    QVERIFY(r.indexOf("R 184") > r.indexOf("S 184 12.500000"));
    QVERIFY(r.filter(QRegularExpression("^[RS] (49|50)\\d")).isEmpty());
    QCOMPARE(c.f.prompt.asked().back().text, QString("Enter Gas Percent"));
    QCOMPARE(c.f.prompt.asked().back().title, QString("KR420 View"));
    // The box, asked from a conversation's thread, stands over this window.
    QCOMPARE(c.f.prompt.asked().back().owner.data(), static_cast<QObject*>(c.config));
    QTRY_COMPARE_WITH_TIMEOUT(c.text("Text_mix_pct(0)"), tables::MaskFormat(12.5, u"0.000000"),
                              3000);
}

void ConfigureGasTest::gasChoiceWritesItsCode() {
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.choose("Combo_gas_select", 11));
    QVERIFY(c.f.meter.requests().contains("S 28 13"));
    QCOMPARE(c.f.meter.value(28), QString("13"));
    QCOMPARE(c.ui().gas()->currentText(), QString("Ethane"));
}

void ConfigureGasTest::normalisationWaitsForEveryComponent() {
    OpenConfig c([](virtualmeter::VirtualMeter& m) {
        mixMeter(m, "250", "40", "40");
        m.setValue(497, "20");
        m.setUnanswered(497, true); // Carbon Dioxide does not answer: it shows as not read
    });
    QVERIFY(c.open());
    QCOMPARE(c.text("Text_mix_pct(1)"), QString("----"));
    // A mix with a row not read is not judged.
    QCOMPARE(c.ui().mixTotal()->text(), QString("TOTAL    ----"));
    c.f.meter.clearLog();
    QVERIFY(c.click("Check_Normalize_Gas_Pct"));
    QCOMPARE(writes(c.f.meter.requests()), QStringList());
    QVERIFY(c.f.prompt.askedTexts().last().contains("Carbon Dioxide"));
    QCOMPARE(c.f.prompt.asked().back().owner.data(), static_cast<QObject*>(c.config));
    QVERIFY(c.f.meter.requests().contains("R 497")); // it is read again meanwhile

    // Once it answers, the mix is whole and nothing needs scaling.
    c.f.meter.setUnanswered(497, false);
    QVERIFY(c.click("Check_Normalize_Gas_Pct")); // the refusal's own reading
    QCOMPARE(c.text("Text_mix_pct(1)"), tables::MaskFormat(20, u"0.000000"));
    c.f.meter.clearLog();
    QVERIFY(c.click("Check_Normalize_Gas_Pct"));
    QVERIFY(c.f.meter.requests().contains("S 497 20.000000"));
    QCOMPARE(c.f.meter.value(496), QString("40.000000"));
}

QTEST_MAIN(ConfigureGasTest)
#include "ConfigureGasTest.moc"
