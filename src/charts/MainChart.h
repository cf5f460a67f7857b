#pragma once

#include "charts/Trend.h"

class QLabel;
class QSettings;

namespace charts {

class TrendChart;

// One trend chart of the main window: its settings, samples and schedule, drawn into a view
// and described by the label under it. Its chart window works on a copy and hands it back.
class MainChart {
public:
    MainChart(int index, TrendChart* view, QLabel* xLabel);

    // Loads the stored settings, sets the label, resets the chart and titles it.
    void initMainCharts(QSettings& settings);
    // Sets the schedules from the stored sample time; the window's copy takes it too.
    void initUpdateRates(QSettings& settings, DueTime::Clock::time_point now);
    // Takes one sample; a dropped sample changes nothing.
    void UpdateMainChart(double value);
    // A sample read for `dataType`, due at `at`: dropped when the chart shows another quantity
    // by now; sample times missed since the last one go before it as gaps.
    void takeSample(int dataType, double value, DueTime::Clock::time_point at);

    // Back to one row, so that the next sample fills the chart.
    void reset();
    // Takes over a window's rows as they are.
    void setRows(std::vector<double> rows);
    // The reference of the % Scale band, renewed when the chart takes another quantity.
    void setRefValue(double refValue) { m_refValue = refValue; }
    void showTitle();
    void setXLabel(const QString& text);

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] TrendChart* view() const { return m_view; }
    [[nodiscard]] const std::vector<double>& rows() const { return m_buffer.rows(); }
    [[nodiscard]] double refValue() const { return m_refValue; }
    [[nodiscard]] YRange yRange() const { return m_range; }

    ChartSettings settings;
    DueTime due;
    // The sample time of the chart's window: kept while the window is closed.
    double windowSampleTime = 2;
    // A sample read is on its way.
    bool sampling = false;

private:
    int m_index;
    TrendChart* m_view;
    QLabel* m_xLabel;
    TrendBuffer m_buffer;
    PauseGaps m_gaps;
    double m_refValue = 0;
    YRange m_range;
};

} // namespace charts
