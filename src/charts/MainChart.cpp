/*
 * Keeps one trend of the main window: its settings, its schedule and a TrendBuffer of samples
 * drawn into the TrendChart view. The two init calls load the stored settings and sample time.
 * takeSample and UpdateMainChart then feed readings, turn missed sample times into gaps and
 * rescale the view.
 */
#include "charts/MainChart.h"

#include "charts/TrendChart.h"

#include <QLabel>
#include <QSettings>

namespace charts {

MainChart::MainChart(int index, TrendChart* view, QLabel* xLabel)
    : settings(defaultSettings(index)), m_index(index), m_view(view), m_xLabel(xLabel) {}

void MainChart::initMainCharts(QSettings& store) {
    settings = loadSettings(store, m_index);
    setXLabel(timeAxisLabel(settings.NumPoints * settings.SampleTime, u"#.0"));
    reset();
    showTitle();
}

// The schedule first falls due one sample time from now; windowSampleTime starts equal to the
// stored rate.
void MainChart::initUpdateRates(QSettings& store, DueTime::Clock::time_point now) {
    settings.SampleTime = loadSampleTime(store, m_index);
    windowSampleTime = settings.SampleTime;
    due.start(now, settings.SampleTime);
}

void MainChart::UpdateMainChart(double value) {
    if (dropSample(value)) {
        if (m_buffer.fresh()) {
            return;
        }
        value = kGap;
    }
    // sampleMain fits the rows to NumPoints; on an empty trend it fills them with the value and
    // makes that value the % Scale reference.
    const YRange samples = m_buffer.sampleMain(value, settings.NumPoints, m_refValue);
    m_view->setRows(m_buffer.rows());
    // A trend of gaps alone keeps the range it had: there is nothing to scale it by.
    if (hasReadings(samples) || settings.ScaleMode != Auto) {
        // The range is kept so that a chart window opened later starts with it.
        m_range = scaledRange(settings, m_refValue, samples.min, samples.max);
        m_view->setYRange(m_range);
    }
}

void MainChart::takeSample(int dataType, double value, DueTime::Clock::time_point at) {
    if (dataType != settings.DataType) {
        return;
    }
    for (int gaps = m_gaps.before(at, settings.SampleTime, settings.NumPoints); gaps > 0; --gaps) {
        UpdateMainChart(kGap);
    }
    UpdateMainChart(value);
}

void MainChart::reset() {
    m_buffer.reset();
    m_gaps.forget();
    m_view->setRows(m_buffer.rows());
}

void MainChart::setRows(std::vector<double> rows) {
    m_buffer.setRows(std::move(rows));
    m_gaps.forget();
    m_view->setRows(m_buffer.rows());
}

void MainChart::showTitle() {
    m_view->setTitleText(titleOf(settings.DataType));
}

// The label is optional; without one, the text is dropped.
void MainChart::setXLabel(const QString& text) {
    if (m_xLabel != nullptr) {
        m_xLabel->setText(text);
    }
}

} // namespace charts
