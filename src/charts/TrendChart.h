#pragma once

#include "charts/Trend.h"

#include <QChartView>

#include <vector>

class QLineSeries;
class QValueAxis;

namespace charts {

class TrendLine;

// One trend, row 1 at the left, in a chart with a title and two value axes; the time span is told
// by the label under the chart, not by an axis title as well. The line is drawn straight from
// the rows at paint time: a sample hands over its rows in one call and costs no geometry work,
// and an axis is only touched when its range changes, so a sample stays cheap as N grows.
class TrendChart : public QChartView {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    void setRows(const std::vector<double>& rows);
    void setYRange(const YRange& range);
    void setTitleText(const QString& title);

    [[nodiscard]] YRange yRange() const { return m_range; }
    [[nodiscard]] QString titleText() const;
    // The points drawn: none while the chart waits for its first sample.
    [[nodiscard]] qsizetype pointCount() const;
    // The separate stretches of line drawn: one more for each gap inside the trend.
    [[nodiscard]] int lineCount() const;

private:
    QLineSeries* m_series = nullptr; // empty: it gives the axes their domain
    QValueAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    TrendLine* m_line = nullptr;
    YRange m_range{0, 1};
    qsizetype m_xCount = -1;
};

} // namespace charts
