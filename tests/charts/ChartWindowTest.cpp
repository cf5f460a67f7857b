// The main window's trend charts and the two chart windows against the software meter.

#include "../shell/MeterFixture.h"
#include "../ui/TextFits.h"

#include "charts/Form_Chart.h"
#include "charts/MainChart.h"
#include "charts/TrendChart.h"
#include "tables/NumberFormat.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>

class ChartWindowTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithNothingStored();
    void mainChartsSampleTheMeter();
    void droppedSampleChangesNothing();
    void chartsOpensBothWindowsSideBySide();
    void entryLimits_data();
    void entryLimits();
    void minAndMaxRules();
    void saveHandsTheWindowToTheMainChart();
};

namespace {

QString decimal(const char* text) {
    return QString::fromLatin1(text).replace('.', QLocale().decimalPoint());
}

// Types into a box and presses Enter, or leaves the box.
void enter(QLineEdit* box, const QString& text, bool pressEnter) {
    box->setFocus();
    box->setText(text);
    if (pressEnter) {
        QTest::keyClick(box, Qt::Key_Return);
    } else {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }
}

} // namespace

void ChartWindowTest::defaultsWithNothingStored() {
    MeterFixture f;
    QVERIFY(f.startUp());
    const auto& chart0 = f.main->mainChart(0);
    const auto& chart1 = f.main->mainChart(1);
    QCOMPARE(chart0.view()->titleText(), QString("FLOW"));
    QCOMPARE(chart1.view()->titleText(), QString("TOTAL"));
    QCOMPARE(chart1.settings.NumPoints, 20);
    QCOMPARE(chart1.settings.SampleTime, 2.0);
    QCOMPARE(chart1.settings.ScaleMode, int(charts::Auto));
    const QString span = "TIME ( " + decimal("40.0") + " secs )";
    QCOMPARE(f.child<QLabel>("lblXaxis(0)")->text(), span);
    QCOMPARE(f.child<QLabel>("lblXaxis(1)")->text(), span);
    QCOMPARE(chart0.view()->xTitle(), span);
}

void ChartWindowTest::mainChartsSampleTheMeter() {
    MeterFixture f;
    QSettings().setValue("Chart Settings/ChartSampleTime0", "0.5");
    QSettings().setValue("Chart Settings/DataType0", "2"); // temperature
    f.meter.setValue(12, "70.5");
    QVERIFY(f.startUp());
    const auto& chart = f.main->mainChart(0);
    QTRY_COMPARE_WITH_TIMEOUT(chart.rows().size(), size_t(20), 3000);
    QCOMPARE(chart.rows().front(), 70.5);
    QCOMPARE(chart.view()->titleText(), QString("TEMPERATURE"));
    QCOMPARE(chart.view()->pointCount(), 20);
    QCOMPARE(chart.yRange(), (charts::YRange{70.5, 70.5}));
    // The configuration window stops the samples; its closing lets them go on.
    f.state.ConfigActive = true;
    f.meter.setValue(12, "71");
    QTest::qWait(1200);
    QCOMPARE(chart.rows().back(), 70.5);
    f.state.ConfigActive = false;
    QTRY_COMPARE_WITH_TIMEOUT(chart.rows().back(), 71.0, 3000);
}

void ChartWindowTest::droppedSampleChangesNothing() {
    MeterFixture f;
    QVERIFY(f.startUp());
    auto& chart = f.main->mainChart(1);
    chart.UpdateMainChart(-1e9); // the first sample after a reset: the chart stays reset
    QCOMPARE(chart.rows().size(), size_t(1));
    chart.UpdateMainChart(5);
    chart.UpdateMainChart(6);
    const auto rows = chart.rows();
    const auto range = chart.yRange();
    chart.UpdateMainChart(-1e9);
    chart.UpdateMainChart(std::nan(""));
    QCOMPARE(chart.rows(), rows);
    QCOMPARE(chart.yRange(), range);
    QCOMPARE(chart.refValue(), 5.0);
}

void ChartWindowTest::chartsOpensBothWindowsSideBySide() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.child<QPushButton>("Check_chart")->click();
    auto* one = f.main->chartWindow(0);
    auto* two = f.main->chartWindow(1);
    QVERIFY(one && two);
    QVERIFY(one->isVisible() && two->isVisible());
    QCOMPARE(one->objectName(), QString("Form_Chart_1"));
    QCOMPARE(two->objectName(), QString("Form_Chart_2"));
    QCOMPARE(one->windowTitle(), f.main->windowTitle());
    // Side by side from the top-left corner, as far as the screen allows; never off it.
    const QRect screen = one->screen()->availableGeometry();
    QCOMPARE(one->frameGeometry().topLeft(), screen.topLeft());
    QVERIFY(two->frameGeometry().left() > one->frameGeometry().left());
    QCOMPARE(two->frameGeometry().top(), one->frameGeometry().top());
    for (QWidget* w : {static_cast<QWidget*>(one), static_cast<QWidget*>(two)}) {
        QVERIFY2(screen.contains(w->frameGeometry()), qPrintable(w->objectName()));
    }
    QCOMPARE(one->findChild<QLabel*>("Label_Flow")->text(), QString("Chart 1 Setup"));
    QCOMPARE(one->findChild<QLineEdit*>("txtNumPoints")->text(), QString("20"));
    QCOMPARE(one->findChild<QLineEdit*>("txtSampleRate")->text(), decimal("2.0"));
    QCOMPARE(one->findChild<QLineEdit*>("txtMin")->text(), decimal("25.0000"));
    QVERIFY(!one->findChild<QLineEdit*>("txtMin")->isEnabled());
    QVERIFY(one->findChild<QRadioButton*>("Option1(2)")->isChecked());
    QCOMPARE(clippedTexts(one), QStringList());
    QCOMPARE(clippedTexts(two), QStringList());
    // Pressed again, the same windows are placed again.
    f.child<QPushButton>("Check_chart")->click();
    QCOMPARE(f.main->chartWindow(0), one);
    // The window takes samples of its own.
    QTRY_VERIFY_WITH_TIMEOUT(one->rows().size() == 20, 5000);
}

void ChartWindowTest::entryLimits_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<QString>("shown");
    QTest::newRow("500 on Enter") << "txtNumPoints"
                                  << "500" << true << "500";
    QTest::newRow("500 on leaving") << "txtNumPoints"
                                    << "500" << false << "20";
    QTest::newRow("300 on leaving") << "txtNumPoints"
                                    << "300" << false << "300";
    QTest::newRow("4") << "txtNumPoints"
                       << "4" << true << "20";
    QTest::newRow("1001") << "txtNumPoints"
                          << "1001" << true << "20";
    QTest::newRow("letters") << "txtNumPoints"
                             << "abc" << true << "20";
    QTest::newRow("rate 0.5") << "txtSampleRate"
                              << "0.5" << true << decimal("0.5");
    QTest::newRow("rate 10") << "txtSampleRate"
                             << "10" << true << decimal("10.0");
    QTest::newRow("rate 0.4") << "txtSampleRate"
                              << "0.4" << true << decimal("2.0");
    QTest::newRow("rate 10.1") << "txtSampleRate"
                               << "10.1" << false << decimal("2.0");
    QTest::newRow("margin 0") << "txtVerticalMargin"
                              << "0" << true << decimal("0.0");
    QTest::newRow("margin 101") << "txtVerticalMargin"
                                << "101" << true << decimal("0.2");
}

void ChartWindowTest::entryLimits() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, pressEnter);
    QFETCH(QString, shown);
    MeterFixture f;
    QVERIFY(f.startUp());
    f.child<QPushButton>("Check_chart")->click();
    auto* window = f.main->chartWindow(0);
    if (box == "txtVerticalMargin") {
        window->findChild<QRadioButton*>("Option1(0)")->click();
    }
    auto* edit = window->findChild<QLineEdit*>(box);
    enter(edit, typed, pressEnter);
    QCOMPARE(edit->text(), shown);
    if (box == "txtNumPoints") {
        QCOMPARE(window->copy().NumPoints, shown.toInt());
        QCOMPARE(window->findChild<QLabel*>("lbl_XAxis")->text(),
                 charts::timeAxisLabel(shown.toInt() * 2.0, u"0.0"));
    }
}

void ChartWindowTest::minAndMaxRules() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.child<QPushButton>("Check_chart")->click();
    auto* window = f.main->chartWindow(1);
    window->findChild<QRadioButton*>("Option1(1)")->click();
    auto* min = window->findChild<QLineEdit*>("txtMin");
    auto* max = window->findChild<QLineEdit*>("txtMax");
    QVERIFY(min->isEnabled() && max->isEnabled());
    enter(min, "50", true); // equal to Max: accepted
    QCOMPARE(window->copy().ChartMin, 50.0F);
    QCOMPARE(min->text(), decimal("50.0000"));
    enter(max, "50", true); // equal to Min: refused
    QCOMPARE(window->copy().ChartMax, 50.0F);
    enter(max, "40", true);
    QCOMPARE(max->text(), decimal("50.0000"));
    enter(max, "2000000", true);
    QCOMPARE(window->copy().ChartMax, 50.0F);
    enter(max, "60", false);
    QCOMPARE(window->copy().ChartMax, 60.0F);
    // The other box must hold a number.
    max->setText("x");
    enter(min, "10", true);
    QCOMPARE(window->copy().ChartMin, 50.0F);
    // The rejected rate of the second window shows two decimals when the box is left.
    enter(window->findChild<QLineEdit*>("txtSampleRate"), "20", false);
    QCOMPARE(window->findChild<QLineEdit*>("txtSampleRate")->text(), decimal("2.00"));
}

void ChartWindowTest::saveHandsTheWindowToTheMainChart() {
    MeterFixture f;
    f.meter.setValue(12, "70.5");
    QVERIFY(f.startUp());
    f.child<QPushButton>("Check_chart")->click();
    auto* window = f.main->chartWindow(0);
    enter(window->findChild<QLineEdit*>("txtNumPoints"), "30", true);
    auto* parameter = window->findChild<QComboBox*>("cmbDataDisplayed");
    parameter->setCurrentIndex(2);
    emit parameter->activated(2);
    QCOMPARE(window->rows().size(), size_t(1)); // cut to one row for the new quantity
    QCOMPARE(window->chart()->titleText(), QString("TEMPERATURE"));
    window->UpdateChart(70.5);
    QCOMPARE(window->rows().size(), size_t(30));
    window->findChild<QPushButton*>("Check_Save")->click();

    const auto& main = f.main->mainChart(0);
    QCOMPARE(main.settings.DataType, 2);
    QCOMPARE(main.settings.NumPoints, 30);
    QCOMPARE(main.rows(), window->rows());
    QCOMPARE(main.view()->titleText(), QString("TEMPERATURE"));
    QCOMPARE(f.child<QLabel>("lblXaxis(0)")->text(), charts::timeAxisLabel(60, u"0.0"));
    QSettings stored;
    QCOMPARE(stored.value("Chart Settings/NumPoints0").toString(), QString("30"));
    QCOMPARE(stored.value("Chart Settings/DataType0").toString(), QString("2"));
    QCOMPARE(stored.value("Chart Settings/VerticalMarginFixed0").toString(), QString("2"));
    QCOMPARE(stored.value("Chart Settings/ChartSampleTime0").toString(), QString("2"));
    QCOMPARE(stored.value("Chart Settings/ChartMin0").toString(), QString("25"));
    QVERIFY(!stored.contains("Chart Settings/DataType1"));

    // Closed and opened again: a fresh copy of the main chart, with the window's sample time.
    enter(window->findChild<QLineEdit*>("txtSampleRate"), "5", true);
    window->close();
    QTRY_VERIFY(!f.main->chartWindow(0));
    f.child<QPushButton>("Check_chart")->click();
    window = f.main->chartWindow(0);
    QCOMPARE(window->findChild<QLineEdit*>("txtSampleRate")->text(), decimal("5.0"));
    QCOMPARE(window->rows().size(), main.rows().size());
}

QTEST_MAIN(ChartWindowTest)
#include "ChartWindowTest.moc"
