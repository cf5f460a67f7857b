// The main window's trend charts and the two chart windows against the software meter.

#include "../shell/MeterFixture.h"
#include "../ui/TextFits.h"
#include "ChartControls.h"

#include "charts/Form_Chart.h"
#include "charts/MainChart.h"
#include "charts/TrendChart.h"
#include "tables/NumberFormat.h"

#include <QChart>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QValueAxis>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <optional>

class ChartWindowTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithNothingStored();
    void mainChartsSampleTheMeter();
    void unreadSamplesLeaveAGap();
    void pauseInSamplingIsAGap();
    void chartsOpensBothWindowsSideBySide();
    void entryLimits_data();
    void entryLimits();
    void minAndMaxRules();
    void saveHandsTheWindowToTheMainChart();
    void mainChartScrollsAfterASaveWithFewerPoints();
    void decimalCommaSaveKeepsTheEntries();
    void sampleOfAnOldQuantityIsDropped();
    void yAxisShowsEveryRange_data();
    void yAxisShowsEveryRange();
    void newSampleRateSamplesAtTheNextTick();
    void backgroundLooksAsTheThemePaintsIt();
};

namespace {

// A decimal-comma locale for as long as it lives.
struct GermanLocale {
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(previous); }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;
    QLocale previous;
};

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

// Picks a quantity in a chart window's list, as a click does.
void chooseQuantity(charts::Form_Chart* window, int index) {
    auto* list = ChartControls{window}.quantity();
    list->setCurrentIndex(index);
    emit list->activated(index);
}

QValueAxis* yAxis(const charts::TrendChart* view) {
    return qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).first());
}

QValueAxis* xAxis(const charts::TrendChart* view) {
    return qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal).first());
}

// The labels an axis shows: one at each multiple of its tick interval within its range.
QStringList labelsOf(const QValueAxis* axis) {
    QStringList labels;
    if (axis->tickType() != QValueAxis::TicksDynamic || axis->tickAnchor() != 0) {
        return labels;
    }
    const QByteArray format = axis->labelFormat().toLatin1();
    const double step = axis->tickInterval();
    const double slack = step * 1e-9;
    for (double k = std::ceil((axis->min() - slack) / step); k * step <= axis->max() + slack; ++k) {
        labels << QString::asprintf(format.constData(), k * step);
    }
    return labels;
}

} // namespace

void ChartWindowTest::defaultsWithNothingStored() {
    MeterFixture f;
    const MainChartControls mainControls{f.main.get()};
    QVERIFY(f.startUp());
    const auto& chart0 = f.main->mainChart(0);
    const auto& chart1 = f.main->mainChart(1);
    QCOMPARE(chart0.view()->titleText(), QString("FLOW"));
    QCOMPARE(chart1.view()->titleText(), QString("TOTAL"));
    QCOMPARE(chart1.settings.NumPoints, 20);
    QCOMPARE(chart1.settings.SampleTime, 2.0);
    QCOMPARE(chart1.settings.ScaleMode, int(charts::Auto));
    const QString span = "TIME ( " + decimal("40.0") + " secs )";
    QCOMPARE(mainControls.timeAxis(0)->text(), span);
    QCOMPARE(mainControls.timeAxis(1)->text(), span);
    // One time caption per chart: the label under it, no axis title as well.
    QVERIFY(xAxis(chart0.view())->titleText().isEmpty());
    // No sample yet: the row axis reads 1 and 2, not 1 1 1 1 2.
    QCOMPARE(labelsOf(xAxis(chart0.view())), QStringList({"1", "2"}));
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
    QCOMPARE(labelsOf(xAxis(chart.view())), QStringList({"5", "10", "15", "20"}));
    // The configuration window stops the samples; its closing lets them go on.
    f.state.ConfigActive = true;
    f.meter.setValue(12, "71");
    // A wait for nothing to happen: two sample times and more in which no sample may come.
    QTest::qWait(1200);
    QCOMPARE(chart.rows().back(), 70.5);
    f.state.ConfigActive = false;
    QTRY_COMPARE_WITH_TIMEOUT(chart.rows().back(), 71.0, 3000);
}

void ChartWindowTest::unreadSamplesLeaveAGap() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.state.ConfigActive = true; // the live loop takes no samples of its own meanwhile
    auto& chart = f.main->mainChart(1);
    chart.UpdateMainChart(-1e9); // the first sample after a reset: the chart stays reset
    QCOMPARE(chart.rows().size(), size_t(1));
    chart.UpdateMainChart(5);
    chart.UpdateMainChart(6);
    const auto range = chart.yRange();
    // Later samples the meter did not give are gaps: the line stops there, the range and the
    // % Scale reference stay the readings'.
    chart.UpdateMainChart(-1e9);
    chart.UpdateMainChart(std::nan(""));
    const auto& rows = chart.rows();
    QVERIFY(std::isnan(rows.back()) && std::isnan(rows.at(rows.size() - 2)));
    QCOMPARE(rows.at(rows.size() - 3), 6.0);
    QCOMPARE(chart.yRange(), range);
    QCOMPARE(chart.refValue(), 5.0);
    QCOMPARE(chart.view()->lineCount(), 1);
    chart.UpdateMainChart(7);
    QCOMPARE(chart.view()->lineCount(), 1 + 1); // a second stretch after the gap
    QCOMPARE(chart.yRange(), (charts::YRange{5, 7}));
}

void ChartWindowTest::pauseInSamplingIsAGap() {
    MeterFixture f;
    const MainChartControls mainControls{f.main.get()};
    QSettings().setValue("Chart Settings/ChartSampleTime0", "0.5");
    QSettings().setValue("Chart Settings/DataType0", "2"); // temperature
    f.meter.setValue(12, "70.5");
    QVERIFY(f.startUp());
    const auto& chart = f.main->mainChart(0);
    QTRY_COMPARE_WITH_TIMEOUT(chart.rows().size(), size_t(20), 3000);
    const QString caption = mainControls.timeAxis(0)->text();
    QCOMPARE(caption, "TIME ( " + decimal("10.0") + " secs )");
    QCOMPARE(chart.view()->lineCount(), 1);

    // The configuration window holds the samples for more than three sample times.
    f.state.ConfigActive = true;
    const auto pausedAt = charts::DueTime::Clock::now();
    f.meter.setValue(12, "71");
    QTRY_VERIFY_WITH_TIMEOUT(chart.due.next() > pausedAt + std::chrono::milliseconds(2000), 5000);
    f.state.ConfigActive = false;
    QTRY_COMPARE_WITH_TIMEOUT(chart.rows().back(), 71.0, 3000);

    // The line stops before the pause and starts again after it, each row still one sample
    // time, so the caption's 10 s is what the rows cover.
    const auto& rows = chart.rows();
    QCOMPARE(rows.size(), size_t(20));
    auto gapEnd = rows.end() - 1;
    auto gapStart = gapEnd;
    while (gapStart != rows.begin() && charts::isGap(*(gapStart - 1))) {
        --gapStart;
    }
    QVERIFY2(gapEnd - gapStart >= 3, qPrintable(QString::number(gapEnd - gapStart)));
    QVERIFY(gapStart != rows.begin());
    QCOMPARE(*(gapStart - 1), 70.5);
    QCOMPARE(chart.view()->lineCount(), 2);
    QCOMPARE(mainControls.timeAxis(0)->text(), caption);
}

void ChartWindowTest::chartsOpensBothWindowsSideBySide() {
    MeterFixture f;
    const MainChartControls mainControls{f.main.get()};
    QVERIFY(f.startUp());
    mainControls.setup()->click();
    auto* one = f.main->chartWindow(0);
    const ChartControls oneControls{one};
    auto* two = f.main->chartWindow(1);
    QVERIFY(one && two);
    QVERIFY(one->isVisible() && two->isVisible());
    QCOMPARE(one->objectName(), QString("Form_Chart_1"));
    QCOMPARE(two->objectName(), QString("Form_Chart_2"));
    QCOMPARE(one->windowTitle(), f.main->windowTitle() + " - Chart 1");
    QCOMPARE(two->windowTitle(), f.main->windowTitle() + " - Chart 2");
    // Side by side from the left edge, as far as the screen allows; never off it.
    const QRect screen = one->screen()->availableGeometry();
    QCOMPARE(one->frameGeometry().left(), screen.left());
    QVERIFY(two->frameGeometry().left() > one->frameGeometry().left());
    QCOMPARE(two->frameGeometry().top(), one->frameGeometry().top());
    for (QWidget* w : {static_cast<QWidget*>(one), static_cast<QWidget*>(two)}) {
        QVERIFY2(screen.contains(w->frameGeometry()), qPrintable(w->objectName()));
    }
    QCOMPARE(oneControls.title()->text(), QString("Chart 1 Setup"));
    QCOMPARE(oneControls.points()->text(), QString("20"));
    QCOMPARE(oneControls.sampleTime()->text(), decimal("2.0"));
    QCOMPARE(oneControls.min()->text(), decimal("25.0000"));
    QVERIFY(!oneControls.min()->isEnabled());
    QVERIFY(oneControls.scale(2)->isChecked());
    QCOMPARE(clippedTexts(one), QStringList());
    QCOMPARE(clippedTexts(two), QStringList());
    // Pressed again, the same windows are placed again.
    mainControls.setup()->click();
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
    MainChartControls{f.main.get()}.setup()->click();
    auto* window = f.main->chartWindow(0);
    const ChartControls controls{window};
    if (box == "txtVerticalMargin") {
        controls.scale(0)->click();
    }
    auto* edit = controls.box(box);
    enter(edit, typed, pressEnter);
    QCOMPARE(edit->text(), shown);
    if (box == "txtNumPoints") {
        QCOMPARE(window->copy().NumPoints, shown.toInt());
        QCOMPARE(controls.timeAxis()->text(), charts::timeAxisLabel(shown.toInt() * 2.0, u"0.0"));
    }
}

void ChartWindowTest::minAndMaxRules() {
    MeterFixture f;
    QVERIFY(f.startUp());
    MainChartControls{f.main.get()}.setup()->click();
    auto* window = f.main->chartWindow(1);
    const ChartControls controls{window};
    controls.scale(1)->click();
    auto* min = controls.min();
    auto* max = controls.max();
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
    enter(controls.sampleTime(), "20", false);
    QCOMPARE(controls.sampleTime()->text(), decimal("2.00"));
}

void ChartWindowTest::saveHandsTheWindowToTheMainChart() {
    MeterFixture f;
    const MainChartControls mainControls{f.main.get()};
    f.meter.setValue(12, "70.5");
    QVERIFY(f.startUp());
    mainControls.setup()->click();
    auto* window = f.main->chartWindow(0);
    const ChartControls controls{window};
    enter(controls.points(), "30", true);
    controls.scale(0)->click(); // % Scale around the flow
    chooseQuantity(window, 2);
    QCOMPARE(window->rows().size(), size_t(1)); // cut to one row for the new quantity
    QCOMPARE(window->chart()->titleText(), QString("TEMPERATURE"));
    window->UpdateChart(70.5);
    QCOMPARE(window->rows().size(), size_t(30));
    QCOMPARE(window->refValue(), 70.5); // the band follows the new quantity
    controls.save()->click();

    const auto& main = f.main->mainChart(0);
    QCOMPARE(main.refValue(), 70.5);
    QCOMPARE(main.settings.DataType, 2);
    QCOMPARE(main.settings.NumPoints, 30);
    QCOMPARE(main.rows(), window->rows());
    QCOMPARE(main.view()->titleText(), QString("TEMPERATURE"));
    QCOMPARE(mainControls.timeAxis(0)->text(), charts::timeAxisLabel(60, u"0.0"));
    QSettings stored;
    QCOMPARE(stored.value("Chart Settings/NumPoints0").toString(), QString("30"));
    QCOMPARE(stored.value("Chart Settings/DataType0").toString(), QString("2"));
    QCOMPARE(stored.value("Chart Settings/VerticalMarginFixed0").toString(), QString("0"));
    QCOMPARE(stored.value("Chart Settings/ChartSampleTime0").toString(), QString("2"));
    QCOMPARE(stored.value("Chart Settings/ChartMin0").toString(), QString("25"));
    QVERIFY(!stored.contains("Chart Settings/DataType1"));

    // Closed and opened again: a fresh copy of the main chart, with the window's sample time.
    enter(controls.sampleTime(), "5", true);
    window->close();
    QTRY_VERIFY(!f.main->chartWindow(0));
    mainControls.setup()->click();
    window = f.main->chartWindow(0);
    QCOMPARE(ChartControls{window}.sampleTime()->text(), decimal("5.0"));
    QCOMPARE(window->rows().size(), main.rows().size());
}

void ChartWindowTest::mainChartScrollsAfterASaveWithFewerPoints() {
    MeterFixture f;
    QSettings().setValue("Chart Settings/ChartSampleTime0", "0.5");
    f.meter.setValue(0, "100");
    QVERIFY(f.startUp());
    const auto& main = f.main->mainChart(0);
    QTRY_COMPARE_WITH_TIMEOUT(main.rows().size(), size_t(20), 3000);
    MainChartControls{f.main.get()}.setup()->click();
    auto* window = f.main->chartWindow(0);
    const ChartControls controls{window};
    // Fewer points saved before the window's next sample: the main chart takes 20 rows for 10.
    enter(controls.points(), "10", true);
    controls.save()->click();
    QCOMPARE(main.settings.NumPoints, 10);
    for (const double v : {101.0, 102.0}) {
        f.meter.setValue(0, QString::number(v));
        QTRY_COMPARE_WITH_TIMEOUT(main.rows().back(), v, 3000);
    }
    QCOMPARE(main.rows().size(), size_t(10));
    QCOMPARE(main.rows().at(8), 101.0); // it scrolls
    QCOMPARE(main.view()->pointCount(), 10);
}

void ChartWindowTest::decimalCommaSaveKeepsTheEntries() {
    MeterFixture f;
    std::optional<GermanLocale> comma(std::in_place);
    QVERIFY(f.startUp());
    MainChartControls{f.main.get()}.setup()->click();
    auto* window = f.main->chartWindow(1);
    const ChartControls controls{window};
    enter(controls.sampleTime(), "0,5", true);
    controls.scale(1)->click();
    enter(controls.max(), "999999,5", true);
    enter(controls.min(), "1,500", true);
    QCOMPARE(controls.min()->text(), QString("1,5000"));
    controls.save()->click();
    comma.reset();

    const auto& main = f.main->mainChart(1);
    QCOMPARE(main.settings.SampleTime, 0.5);
    QCOMPARE(main.settings.ChartMin, 1.5F);
    QCOMPARE(main.settings.ChartMax, 999999.5F);
    QSettings stored;
    QCOMPARE(stored.value("Chart Settings/ChartSampleTime1").toString(), QString("0.5"));
    QCOMPARE(stored.value("Chart Settings/ChartMin1").toString(), QString("1.5"));
    QCOMPARE(stored.value("Chart Settings/ChartMax1").toString(), QString("999999.5"));
}

void ChartWindowTest::sampleOfAnOldQuantityIsDropped() {
    MeterFixture f;
    QSettings().setValue("Chart Settings/ChartSampleTime0", "0.5");
    f.meter.setValue(0, "100");
    f.meter.setValue(12, "70.5");
    QVERIFY(f.startUp());
    auto& main = f.main->mainChart(0);
    QTRY_COMPARE_WITH_TIMEOUT(main.rows().size(), size_t(20), 3000);
    MainChartControls{f.main.get()}.setup()->click();
    auto* window = f.main->chartWindow(0);

    // The wire is taken from a thread of the test's own, so both flow samples are on their way
    // and wait behind it.
    auto taking = std::async(std::launch::async, [&f] { return f.link.hold(); });
    QTRY_VERIFY_WITH_TIMEOUT(taking.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             5000);
    std::unique_ptr<meterlink::LinkHold> wire = taking.get();
    QTRY_VERIFY_WITH_TIMEOUT(main.sampling && window->sampling, 5000);
    // The user turns both charts to the temperature meanwhile.
    chooseQuantity(window, 2);
    ChartControls{window}.save()->click();
    QCOMPARE(main.settings.DataType, 2);
    // The flow reads come back (100): neither chart takes them.
    wire.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!main.sampling && !window->sampling, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(main.rows().size(), size_t(20), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(window->rows().size(), size_t(20), 3000);
    QCOMPARE(main.rows(), std::vector<double>(20, 70.5));
    QCOMPARE(window->rows(), std::vector<double>(20, 70.5));
}

void ChartWindowTest::yAxisShowsEveryRange_data() {
    QTest::addColumn<QString>("scaleMode");
    QTest::addColumn<QStringList>("samples");
    QTest::addColumn<double>("axisMin");
    QTest::addColumn<double>("axisMax");
    // A total over a million moving by one unit: labels must tell the ticks apart.
    QTest::newRow("large total") << "2" << QStringList{"1234567.5", "1234568.5"} << 1234567.5
                                 << 1234568.5;
    // The % Scale band of a negative reference runs from above to below.
    QTest::newRow("negative % Scale") << "0" << QStringList{"-50"} << -51.0 << -49.0;
    QTest::newRow("Min above Max") << "1" << QStringList{"30"} << 25.0 << 50.0;
    // A flat line gets one percent either side of its value.
    QTest::newRow("flat line") << "2" << QStringList{"123.456"} << 123.456 - 1.23456
                               << 123.456 + 1.23456;
    QTest::newRow("growing total") << "2" << QStringList{"3", "7", "19"} << 3.0 << 19.0;
}

void ChartWindowTest::yAxisShowsEveryRange() {
    QFETCH(QString, scaleMode);
    QFETCH(QStringList, samples);
    QFETCH(double, axisMin);
    QFETCH(double, axisMax);
    MeterFixture f;
    QSettings store;
    store.setValue("Chart Settings/ChartSampleTime1", "0.5");
    store.setValue("Chart Settings/VerticalMarginFixed1", scaleMode);
    store.setValue("Chart Settings/VerticalMargin1", "4");
    store.setValue("Chart Settings/ChartMin1", "50");
    store.setValue("Chart Settings/ChartMax1", "25");
    f.meter.setValue(20, samples.first());
    QVERIFY(f.startUp());
    const auto& chart = f.main->mainChart(1);
    for (const QString& sample : samples) {
        f.meter.setValue(20, sample);
        QTRY_COMPARE_WITH_TIMEOUT(chart.rows().back(), sample.toDouble(), 3000);
    }
    const QValueAxis* axis = yAxis(chart.view());
    QCOMPARE(axis->min(), axisMin);
    QCOMPARE(axis->max(), axisMax);
    for (const double v : chart.rows()) { // the line is inside the plot
        QVERIFY(v >= axis->min() && v <= axis->max());
    }
    // Labels a person reads: a few round numbers, none repeated, never an exponent.
    QStringList labels = labelsOf(axis);
    const QString shown = labels.join(' ');
    QVERIFY2(labels.size() >= 2 && labels.size() <= 6, qPrintable(shown));
    QVERIFY2(!shown.contains('e'), qPrintable(shown));
    const QString step = QString::number(axis->tickInterval(), 'g', 15);
    QVERIFY2(QRegularExpression("^(0\\.0*)?[125]0*$").match(step).hasMatch(), qPrintable(step));
    labels.removeDuplicates();
    QVERIFY2(labels.size() == shown.count(' ') + 1, qPrintable(shown));
}

void ChartWindowTest::newSampleRateSamplesAtTheNextTick() {
    MeterFixture f;
    QVERIFY(f.startUp());
    MainChartControls{f.main.get()}.setup()->click();
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(3000));
    // The live loop sleeps until the next sample it knows of; a rate entered in a window moves
    // that window's sample to now, and the loop wakes at the next 100 ms tick for it.
    auto* window = f.main->chartWindow(1);
    const ChartControls controls{window};
    enter(controls.sampleTime(), "10", true);
    const auto entered = charts::DueTime::Clock::now();
    QVERIFY(window->due.next() <= entered);
    QVERIFY(f.main->nextTick() <= entered + std::chrono::milliseconds(100));
    // Saved in the second window, both its trend and the main chart sample at the next tick.
    QTRY_VERIFY(window->due.next() > entered); // the sample has been taken
    controls.save()->click();
    const auto saved = charts::DueTime::Clock::now();
    QVERIFY(f.main->mainChart(1).due.next() <= saved);
    QVERIFY(f.main->nextTick() <= saved + std::chrono::milliseconds(100));
    QTRY_VERIFY(f.main->mainChart(1).due.next() > saved + std::chrono::seconds(9));
}

// The chart's background is painted as a plain fill rather than the theme's gradient of one
// colour; a trend drawn on it must come out pixel for pixel as on the theme's own background.
void ChartWindowTest::backgroundLooksAsTheThemePaintsIt() {
    const QBrush theme = QChart().backgroundBrush();
    if (theme.gradient() == nullptr) {
        QSKIP("this Qt's chart theme has no gradient background");
    }
    charts::TrendChart view;
    view.resize(420, 260);
    view.setTitleText(QStringLiteral("Flow"));
    view.setRows({1.0, 2.5, charts::kGap, 3.0, 2.0, 2.2});
    view.setYRange({0.0, 4.0});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage plain = view.grab().toImage();
    view.chart()->setBackgroundBrush(theme);
    const QImage themed = view.grab().toImage();
    QCOMPARE(plain.size(), themed.size());
    QVERIFY(plain == themed);
}

QTEST_MAIN(ChartWindowTest)
#include "ChartWindowTest.moc"
