#include "charts/TrendChart.h"

#include <QChart>
#include <QGraphicsItem>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <cmath>

namespace charts {

// The trend line inside the chart's plot area, mapped from the rows and the axis ranges when
// it is painted.
class TrendLine : public QGraphicsItem {
public:
    explicit TrendLine(QChart* chart) : QGraphicsItem(chart), m_chart(chart) {
        setZValue(10); // above the grid
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] {
            prepareGeometryChange();
            update();
        });
    }

    void setRows(const std::vector<double>& rows) {
        m_rows = rows;
        update();
    }
    void setRange(double xLast, double yMin, double yMax) {
        m_xLast = xLast;
        m_yMin = yMin;
        m_yMax = yMax;
        update();
    }
    [[nodiscard]] qsizetype count() const { return static_cast<qsizetype>(m_rows.size()); }
    // The stretches of line between gaps.
    [[nodiscard]] int runCount() const {
        int runs = 0;
        bool inRun = false;
        for (const double v : m_rows) {
            runs += !isGap(v) && !inRun ? 1 : 0;
            inRun = !isGap(v);
        }
        return runs;
    }

    [[nodiscard]] QRectF boundingRect() const override { return m_chart->plotArea(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/,
               QWidget* /*widget*/) override {
        const QRectF area = m_chart->plotArea();
        if (m_rows.empty() || area.isEmpty() || !(m_yMax > m_yMin) || !(m_xLast > 1)) {
            return;
        }
        const double xScale = area.width() / (m_xLast - 1);
        const double yScale = area.height() / (m_yMax - m_yMin);
        painter->save();
        painter->setClipRect(area.adjusted(-1, -1, 1, 1));
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QPen pen(QColor(0x20, 0x9f, 0xdf), 1);
        painter->setPen(pen);
        // A gap (a sample the meter did not give) ends one stretch of line and the next reading
        // starts another: no line runs across it. A reading alone between gaps is a dot.
        const auto drawRun = [painter, &pen](const QList<QPointF>& run) {
            if (run.size() == 1) {
                painter->setPen(QPen(pen.color(), 3, Qt::SolidLine, Qt::RoundCap));
                painter->drawPoint(run.front());
                painter->setPen(pen);
            } else if (run.size() > 1) {
                painter->drawPolyline(run.constData(), static_cast<int>(run.size()));
            }
        };
        m_points.clear();
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (isGap(m_rows[i])) {
                drawRun(m_points);
                m_points.clear();
                continue;
            }
            m_points.append(QPointF(area.left() + static_cast<double>(i) * xScale,
                                    area.bottom() - (m_rows[i] - m_yMin) * yScale));
        }
        drawRun(m_points);
        painter->restore();
    }

private:
    QChart* m_chart;
    std::vector<double> m_rows;
    double m_xLast = 2;
    double m_yMin = 0;
    double m_yMax = 1;
    QList<QPointF> m_points; // kept so a paint reuses its memory
};

namespace {

// The theme fills the chart's background with a gradient of one colour from top to bottom. A
// plain fill of that colour paints the same pixels, and the raster engine hands a gradient over
// a tall area to Qt's painting threads, which then wake on every repaint of the plot.
void plainBackground(QChart* chart) {
    const QGradient* gradient = chart->backgroundBrush().gradient();
    if (gradient == nullptr || gradient->stops().isEmpty()) {
        return;
    }
    const QColor colour = gradient->stops().front().second;
    for (const QGradientStop& stop : gradient->stops()) {
        if (stop.second != colour) {
            return;
        }
    }
    chart->setBackgroundBrush(colour);
}

// Sets an axis's range and its ticks for that range; the ticks only when they change, as setting
// them lays the chart out again.
void setAxisRange(QValueAxis* axis, double lo, double hi, bool wholeSteps) {
    const AxisTicks ticks = axisTicks(lo, hi, wholeSteps);
    if (axis->tickInterval() != ticks.interval) {
        axis->setTickInterval(ticks.interval);
    }
    if (const QString format = ticks.labelFormat(); format != axis->labelFormat()) {
        axis->setLabelFormat(format);
    }
    axis->setRange(lo, hi);
}

} // namespace

TrendChart::TrendChart(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    plainBackground(chart);
    m_series = new QLineSeries(chart);
    chart->addSeries(m_series);
    m_x = new QValueAxis(chart);
    m_y = new QValueAxis(chart);
    // Ticks at round values rather than at fixed fractions of the range.
    for (QValueAxis* axis : {m_x, m_y}) {
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
    }
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    m_series->attachAxis(m_x);
    m_series->attachAxis(m_y);
    setAxisRange(m_x, 1, 2, true);
    setAxisRange(m_y, m_range.min, m_range.max, false);
    setChart(chart);
    m_line = new TrendLine(chart);
    m_line->setRange(2, m_range.min, m_range.max);
}

void TrendChart::setRows(const std::vector<double>& rows) {
    // A chart with a single row is waiting for its first sample: nothing to draw yet.
    static const std::vector<double> kNothing;
    const std::vector<double>& shown = rows.size() > 1 ? rows : kNothing;
    m_line->setRows(shown);
    const auto count = static_cast<qsizetype>(shown.size());
    if (count > 1 && count != m_xCount) {
        m_xCount = count;
        setAxisRange(m_x, 1, static_cast<double>(count), true);
        m_line->setRange(static_cast<double>(count), m_y->min(), m_y->max());
    }
}

void TrendChart::setYRange(const YRange& range) {
    if (range == m_range) {
        return;
    }
    m_range = range;
    // Both ends are set in one call, so the chart lays itself out once. An upside-down range
    // (the % Scale band of a negative reference, Min above Max) is drawn the right way up; a
    // range of no width (all samples equal) gets one percent around the value.
    double lo = std::min(range.min, range.max);
    double hi = std::max(range.min, range.max);
    if (!(hi > lo)) {
        const double pad = lo != 0 ? std::abs(lo) / 100 : 1;
        hi = lo + pad;
        lo -= pad;
    }
    setAxisRange(m_y, lo, hi, false);
    m_line->setRange(m_x->max(), lo, hi);
}

void TrendChart::setTitleText(const QString& title) {
    if (!title.isEmpty() && chart()->title() != title) {
        chart()->setTitle(title);
    }
}

QString TrendChart::titleText() const {
    return chart()->title();
}

qsizetype TrendChart::pointCount() const {
    return m_line->count();
}

int TrendChart::lineCount() const {
    return m_line->runCount();
}

} // namespace charts
