// Trend buffers, Y ranges, schedules and stored chart settings, without a window.

#include "charts/Trend.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>

using namespace charts;
using namespace std::chrono_literals;

namespace {

std::vector<double> sequence(int count, double first = 1) {
    std::vector<double> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(TrendBuffer, FirstSampleAfterAResetFillsEveryRow) {
    TrendBuffer b;
    double ref = -5;
    const YRange r = b.sampleMain(7.5, 20, ref);
    EXPECT_EQ(b.rows(), std::vector<double>(20, 7.5));
    EXPECT_EQ(ref, 7.5);
    EXPECT_EQ(r, (YRange{7.5, 7.5}));

    TrendBuffer w;
    EXPECT_EQ(w.sampleWindow(3, 300), (YRange{3, 3}));
    EXPECT_EQ(w.rows().size(), 300U);
}

TEST(TrendBuffer, MainChartShiftsAndTakesWindowRowsAsTheyAre) {
    TrendBuffer b;
    b.setRows(sequence(5));
    double ref = 99;
    EXPECT_EQ(b.sampleMain(0, 5, ref), (YRange{0, 5}));
    EXPECT_EQ(b.rows(), (std::vector<double>{2, 3, 4, 5, 0}));
    EXPECT_EQ(ref, 99); // only a reset chart's first sample sets the reference

    // Fewer rows than points: grown to N, then shifted.
    b.setRows(sequence(3));
    (void)b.sampleMain(9, 5, ref);
    ASSERT_EQ(b.rows().size(), 5U);
    EXPECT_EQ(b.rows().back(), 9);
    EXPECT_EQ(b.rows().front(), 2);

    // More rows than points (a window's rows handed over): the newest are kept and the chart
    // goes on scrolling.
    b.setRows(sequence(7));
    EXPECT_EQ(b.sampleMain(-4, 5, ref), (YRange{-4, 7}));
    EXPECT_EQ(b.rows(), (std::vector<double>{4, 5, 6, 7, -4}));
    (void)b.sampleMain(8, 5, ref);
    EXPECT_EQ(b.rows(), (std::vector<double>{5, 6, 7, -4, 8}));
}

TEST(TrendBuffer, WindowResizeKeepsTheNewestSamples) {
    TrendBuffer grow;
    grow.setRows(sequence(100, 1));
    const YRange r = grow.sampleWindow(500, 300);
    ASSERT_EQ(grow.rows().size(), 300U);
    for (size_t i = 0; i < 199; ++i) {
        ASSERT_EQ(grow.rows()[i], 1) << i; // padded with the oldest
    }
    for (size_t i = 199; i < 299; ++i) {
        ASSERT_EQ(grow.rows()[i], static_cast<double>(i - 198)) << i;
    }
    EXPECT_EQ(grow.rows()[299], 500);
    EXPECT_EQ(r, (YRange{1, 500}));

    TrendBuffer shrink;
    shrink.setRows(sequence(300, 1));
    (void)shrink.sampleWindow(0, 100);
    ASSERT_EQ(shrink.rows().size(), 100U);
    EXPECT_EQ(shrink.rows().front(), 202); // the newest 99 of the old samples
    EXPECT_EQ(shrink.rows()[98], 300);
    EXPECT_EQ(shrink.rows()[99], 0);

    TrendBuffer byOne;
    byOne.setRows(sequence(10));
    (void)byOne.sampleWindow(42, 11);
    std::vector<double> expected = sequence(10);
    expected.push_back(42);
    EXPECT_EQ(byOne.rows(), expected);
}

TEST(TrendBuffer, DroppedSamplesAndMarginPreview) {
    EXPECT_TRUE(dropSample(-1e9));
    EXPECT_TRUE(dropSample(-2e9));
    EXPECT_TRUE(dropSample(std::nan("")));
    EXPECT_FALSE(dropSample(-999999999));
    EXPECT_FALSE(dropSample(0));

    TrendBuffer b;
    b.setRows({100, 90, 110});
    EXPECT_EQ(b.marginPreview(0), (YRange{90, 110}));
    EXPECT_EQ(b.marginPreview(2), (YRange{89, 111}));
}

TEST(TrendBuffer, GapsAreSkippedByEveryRange) {
    // A gap between readings: the ranges, the margin preview and the % Scale reference are the
    // readings' alone.
    TrendBuffer b;
    b.setRows({kGap, 100, kGap, 110});
    double ref = 0;
    EXPECT_EQ(b.sampleMain(90, 4, ref), (YRange{90, 110}));
    EXPECT_EQ(b.sampleMain(kGap, 4, ref), (YRange{90, 110}));
    EXPECT_TRUE(isGap(b.rows().back()));
    EXPECT_EQ(b.sampleWindow(kGap, 6), (YRange{90, 110})); // resized, padded with a gap
    EXPECT_EQ(oldestReading(b.rows()), 110);               // rows: gap, gap, 110, 90, gap, gap
    const YRange preview = b.marginPreview(2);
    EXPECT_NEAR(preview.min, 88.9, 1e-6);
    EXPECT_NEAR(preview.max, 111.1, 1e-6);
    // Nothing but gaps: no range at all, and a reference of 0.
    b.setRows({kGap, kGap});
    EXPECT_FALSE(hasReadings(b.marginPreview(2)));
    EXPECT_FALSE(hasReadings(b.sampleWindow(kGap, 2)));
    EXPECT_EQ(oldestReading(b.rows()), 0);
}

TEST(YRanges, ThreeModes) {
    ChartSettings s;
    s.ScaleMode = PercentScale;
    s.VerticalMargin = 2.0F;
    EXPECT_EQ(scaledRange(s, 0, 5, 6), (YRange{-1, 1}));
    EXPECT_EQ(scaledRange(s, 100, 5, 600), (YRange{99, 101}));
    s.ScaleMode = ManualSettings;
    EXPECT_EQ(scaledRange(s, 100, 5, 6), (YRange{25, 50}));
    s.ScaleMode = Auto;
    EXPECT_EQ(scaledRange(s, 100, 5, 6), (YRange{5, 6}));
    s.ScaleMode = 7; // anything else scales automatically too
    EXPECT_EQ(scaledRange(s, 100, 5, 6), (YRange{5, 6}));
}

TEST(AxisTicks, RoundStepsThatTellTheTicksApart) {
    const struct {
        double lo, hi;
        bool wholeSteps;
        AxisTicks ticks;
    } cases[] = {
        {1, 2, true, {1, 0}},                    // an empty chart's rows: 1 and 2
        {1, 20, true, {5, 0}},                   // 5 10 15 20
        {1, 1000, true, {200, 0}},               // the longest window
        {122.22144, 124.69056, false, {0.5, 1}}, // a flat line with its one percent either side
        {0, 1, false, {0.2, 1}},
        {25, 50, false, {5, 0}},
        {-51, -49, false, {0.5, 1}},
        {1234567.5, 1234568.5, false, {0.2, 1}},
        {1e9, 1e9 + 40, false, {10, 0}},
        {0.001, 0.002, false, {0.0002, 4}},
        {5, 5, false, {1, 0}}, // no width: whatever, but no endless ticks
    };
    for (const auto& c : cases) {
        const AxisTicks ticks = axisTicks(c.lo, c.hi, c.wholeSteps);
        EXPECT_DOUBLE_EQ(ticks.interval, c.ticks.interval) << c.lo << " to " << c.hi;
        EXPECT_EQ(ticks.decimals, c.ticks.decimals) << c.lo << " to " << c.hi;
    }
    EXPECT_EQ(axisTicks(0.001, 0.002, false).labelFormat(), QString("%.4f"));
}

TEST(DueTime, OneSampleAfterAStallAndNoBurst) {
    DueTime due;
    const auto t0 = DueTime::Clock::time_point{} + 1h;
    due.start(t0, 0.5);
    int samples = 0;
    for (int tick = 1; tick <= 20; ++tick) { // 100 ms ticks: every fifth one samples
        samples += due.due(t0 + tick * 100ms) ? 1 : 0;
    }
    EXPECT_EQ(samples, 3); // at 0.6, 1.1 and 1.6 s (a sample falls after its due time)

    DueTime late;
    late.start(t0, 2);
    EXPECT_TRUE(late.due(t0 + 11s)); // five sample times missed: one sample
    int burst = 0;
    for (int tick = 1; tick <= 19; ++tick) {
        burst += late.due(t0 + 11s + tick * 100ms) ? 1 : 0;
    }
    EXPECT_EQ(burst, 0);
    EXPECT_TRUE(late.due(t0 + 13s + 100ms)); // the schedule restarted from the late sample
}

TEST(PauseGaps, SampleTimesMissedBecomeGapRows) {
    // Time since the last sample, in sample times of 2 s, and the gap rows owed before the new
    // sample on a chart of 20 points.
    const struct {
        double periods;
        int gaps;
    } cases[] = {{1, 0}, {2, 0}, {2.1, 1}, {3, 2}, {5.4, 4}, {20, 19}, {40, 20}};
    const auto t0 = PauseGaps::Clock::time_point{} + 1h;
    for (const auto& c : cases) {
        PauseGaps pauses;
        EXPECT_EQ(pauses.before(t0, 2, 20), 0); // the first sample follows nothing
        const auto at = t0 + std::chrono::duration_cast<PauseGaps::Clock::duration>(
                                 std::chrono::duration<double>(2 * c.periods));
        EXPECT_EQ(pauses.before(at, 2, 20), c.gaps) << c.periods;
        // The pause is over: the next sample on time owes nothing.
        EXPECT_EQ(pauses.before(at + 2s, 2, 20), 0) << c.periods;
    }
    PauseGaps forgotten;
    (void)forgotten.before(t0, 2, 20);
    forgotten.forget();
    EXPECT_EQ(forgotten.before(t0 + 60s, 2, 20), 0);

    // The sample time lowered from 10 s to 0.5 s six seconds after a sample: the schedule
    // restarts at once, and the sample it takes missed nothing. Later ones count in 0.5 s.
    PauseGaps changed;
    (void)changed.before(t0, 10, 20);
    EXPECT_EQ(changed.before(t0 + 6s, 0.5, 20), 0);
    EXPECT_EQ(changed.before(t0 + 6s + 500ms, 0.5, 20), 0);
    EXPECT_EQ(changed.before(t0 + 8s, 0.5, 20), 2);
}

TEST(PauseGaps, GapRowsBreakTheLineAndKeepTheSpan) {
    // Samples every 2 s with a 10 s pause: the rows hold one sample time each, the pause as
    // gaps, so the last reading before it sits as many rows back as seconds / 2.
    TrendBuffer b;
    PauseGaps pauses;
    double ref = 0;
    auto t = PauseGaps::Clock::time_point{} + 1h;
    for (double v : {1.0, 2.0, 3.0}) {
        for (int g = pauses.before(t, 2, 10); g > 0; --g) {
            (void)b.sampleMain(kGap, 10, ref);
        }
        (void)b.sampleMain(v, 10, ref);
        t += 2s;
    }
    t += 8s; // 10 s since the last sample
    for (int g = pauses.before(t, 2, 10); g > 0; --g) {
        (void)b.sampleMain(kGap, 10, ref);
    }
    (void)b.sampleMain(4, 10, ref);
    const std::vector<double>& rows = b.rows();
    ASSERT_EQ(rows.size(), 10U);
    EXPECT_EQ(rows.back(), 4);
    for (size_t i = 5; i < 9; ++i) {
        EXPECT_TRUE(isGap(rows.at(i))) << i;
    }
    EXPECT_EQ(rows.at(4), 3);
}

TEST(ChartSettings, DefaultsAndStoredValues) {
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    const ChartSettings chart0 = loadSettings(store, 0);
    const ChartSettings chart1 = loadSettings(store, 1);
    EXPECT_EQ(chart0.DataType, 0);
    EXPECT_EQ(chart1.DataType, 1);
    EXPECT_EQ(chart1.NumPoints, 20);
    EXPECT_EQ(chart1.SampleTime, 2);
    EXPECT_EQ(chart1.ScaleMode, Auto);
    EXPECT_FLOAT_EQ(chart1.VerticalMargin, 0.2F);
    EXPECT_EQ(chart1.ChartMin, 25);
    EXPECT_EQ(chart1.ChartMax, 50);
    EXPECT_EQ(titleOf(chart0.DataType), "FLOW");
    EXPECT_EQ(titleOf(chart1.DataType), "TOTAL");
    EXPECT_EQ(titleOf(2), "TEMPERATURE");
    EXPECT_EQ(parameterOf(2), 12);
    EXPECT_EQ(timeAxisLabel(chart0.NumPoints * chart0.SampleTime, u"#.0"),
              "TIME ( 40" + QLocale().decimalPoint() + "0 secs )");

    store.setValue("Chart Settings/NumPoints1", "300");
    store.setValue("Chart Settings/ChartSampleTime1", "0.5");
    store.setValue("Chart Settings/DataType1", "2");
    store.setValue("Chart Settings/VerticalMarginFixed1", "abc"); // not a number: the default
    store.setValue("Chart Settings/ChartMax1", "120.5");
    const ChartSettings stored = loadSettings(store, 1);
    EXPECT_EQ(stored.NumPoints, 300);
    EXPECT_EQ(stored.SampleTime, 0.5);
    EXPECT_EQ(stored.DataType, 2);
    EXPECT_EQ(stored.ScaleMode, Auto);
    EXPECT_EQ(stored.ChartMax, 120.5F);
    EXPECT_EQ(loadSettings(store, 0).NumPoints, 20); // the other chart's keys are its own

    // Stored texts read back as the numbers saved, every digit of them.
    for (const float v : {999999.5F, -1000000.0F, 1234.567F, 0.2F, 12.3457F}) {
        store.setValue("Chart Settings/ChartMin0", settingText(v));
        EXPECT_EQ(loadSettings(store, 0).ChartMin, v) << v;
    }
    EXPECT_EQ(settingText(0.2F), "0.2");
    EXPECT_EQ(settingText(999999.5F), "999999.5");
}

TEST(Entries, WholeTextMustBeANumber) {
    double v = 0;
    EXPECT_TRUE(readEntry(" 500 ", v));
    EXPECT_EQ(v, 500);
    EXPECT_TRUE(readEntry("0.5", v));
    EXPECT_EQ(v, 0.5);
    for (const char* text : {"", "abc", "5x", "1.2.3", "1,500"}) {
        EXPECT_FALSE(readEntry(QString::fromLatin1(text), v)) << text;
    }

    // Under a decimal comma the comma is the decimal point, never a thousands separator.
    struct Comma {
        Comma() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~Comma() { QLocale::setDefault(before); }
        QLocale before;
    } german;
    const struct {
        const char* text;
        double value;
    } comma[] = {{"0,5", 0.5}, {"1,500", 1.5}, {"12,3457", 12.3457}, {"2.5", 2.5}};
    for (const auto& c : comma) {
        EXPECT_TRUE(readEntry(QString::fromLatin1(c.text), v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_FALSE(readEntry("1.000,5", v));
}

} // namespace
