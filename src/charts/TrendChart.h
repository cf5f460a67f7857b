#pragma once

#include "charts/Trend.h"

#include <QChartView>

#include <vector>

class QLineSeries;
class QValueAxis;

namespace charts {

// One trend drawn as a line, row 1 at the left. Points are replaced in one call and an axis
// is only touched when its range or title changes, so a sample costs little as N grows.
class TrendChart : public QChartView {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    void setRows(const std::vector<double>& rows);
    void setYRange(const YRange& range);
    void setTitleText(const QString& title);
    void setXTitle(const QString& title);

    [[nodiscard]] YRange yRange() const { return m_range; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString xTitle() const;
    [[nodiscard]] qsizetype pointCount() const;

private:
    QLineSeries* m_series = nullptr;
    QValueAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    YRange m_range{0, 1};
    qsizetype m_xCount = -1;
    QList<QPointF> m_points; // kept so a sample reuses its memory
};

} // namespace charts
