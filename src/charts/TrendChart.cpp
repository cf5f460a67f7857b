#include "charts/TrendChart.h"

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

namespace charts {

TrendChart::TrendChart(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_series = new QLineSeries(chart);
    chart->addSeries(m_series);
    m_x = new QValueAxis(chart);
    m_y = new QValueAxis(chart);
    m_x->setLabelFormat(QStringLiteral("%d"));
    m_y->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    m_series->attachAxis(m_x);
    m_series->attachAxis(m_y);
    m_y->setRange(m_range.min, m_range.max);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing, false);
}

void TrendChart::setRows(const std::vector<double>& rows) {
    // A chart with a single row is waiting for its first sample: nothing to draw yet.
    const size_t shown = rows.size() > 1 ? rows.size() : 0;
    m_points.resize(static_cast<qsizetype>(shown));
    for (size_t i = 0; i < shown; ++i) {
        m_points[static_cast<qsizetype>(i)] = QPointF(static_cast<double>(i + 1), rows[i]);
    }
    m_series->replace(m_points);
    if (m_xCount != m_points.size() && !m_points.isEmpty()) {
        m_xCount = m_points.size();
        m_x->setRange(1, static_cast<double>(std::max<qsizetype>(m_xCount, 2)));
    }
}

void TrendChart::setYRange(const YRange& range) {
    if (range == m_range) {
        return;
    }
    m_range = range;
    // The minimum is set before the maximum. An axis cannot draw a range of no width (all
    // samples equal, or an upside-down % Scale band), so it gets one percent around the value.
    double lo = range.min;
    double hi = range.max;
    if (!(hi > lo)) {
        const double pad = lo != 0 ? std::abs(lo) / 100 : 1;
        hi = lo + pad;
        lo -= pad;
    }
    m_y->setMin(lo);
    m_y->setMax(hi);
}

void TrendChart::setTitleText(const QString& title) {
    if (!title.isEmpty() && chart()->title() != title) {
        chart()->setTitle(title);
    }
}

void TrendChart::setXTitle(const QString& title) {
    m_x->setTitleText(title);
    m_x->setTitleVisible(true);
}

QString TrendChart::titleText() const {
    return chart()->title();
}

QString TrendChart::xTitle() const {
    return m_x->titleText();
}

qsizetype TrendChart::pointCount() const {
    return m_series->count();
}

} // namespace charts
