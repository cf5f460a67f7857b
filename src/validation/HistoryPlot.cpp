/*
 * Draws one meter's Z-Test history as a value-over-time chart using a painter only, and wraps that
 * drawing in a QImage of a given size. paintHistory scales everything from the painter's font:
 * margins, line widths and marker sizes follow its height. historyImage picks the font from the
 * image height, so the drawing keeps its proportions at any size. Values are mapped symmetrically
 * around zero and time linearly from the earliest to the latest run, and each run is marked in its
 * verdict's colour.
 */
#include "validation/HistoryPlot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace validation {

QColor verdictColour(VerdictKind kind) {
    switch (kind) {
    case VerdictKind::Pass:
        return {0x2E, 0x7D, 0x32};
    case VerdictKind::Warning:
        return {0xEF, 0x8F, 0x00};
    case VerdictKind::Fail:
        return {0xC6, 0x28, 0x28};
    case VerdictKind::SensorFailure:
        return {0x6A, 0x1B, 0x9A};
    case VerdictKind::Other:
        break;
    }
    // Other, and any value outside the switch, fall back to this colour.
    return {0x61, 0x61, 0x61};
}

void paintHistory(QPainter& painter, const QRectF& area, const std::vector<HistoryRecord>& runs,
                  const Trend& trend, std::optional<double> limit) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Qt::white);
    const QFontMetricsF fm(painter.font());
    // Lines and marks grow with the lettering, so a large image for paper looks like the small one.
    const double unit = std::max(1.0, fm.height() / 14);
    // The margins leave room on the left for a value label as wide as "-0.00", one line at the top
    // and right, and two and a half lines at the bottom for the dates.
    const QRectF plot = area.adjusted(fm.horizontalAdvance(QStringLiteral("-0.00")) + 12,
                                      fm.height(), -fm.height(), -2.5 * fm.height());
    // When there is nothing to draw, or the plot would be under 20 pixels either way, this
    // restores the painter state and returns, leaving only the white area.
    if (runs.empty() || plot.width() < 20 || plot.height() < 20) {
        painter.restore();
        return;
    }

    // Time from the first run to the last one (at least a month); values to the band, the
    // limit and the runs, with a margin.
    QDateTime from = runs.front().when();
    QDateTime to = from;
    double top = kWarningEdge;
    for (const HistoryRecord& r : runs) {
        from = std::min(from, r.when());
        to = std::max(to, r.when());
        top = std::max(top, std::abs(r.value));
    }
    if (limit) {
        top = std::max(top, *limit);
    }
    // Adds 10% headroom and rounds up to a tenth: a top of 1.5 gives ceil(16.5) / 10 = 1.7.
    top = std::ceil(top * 1.1 * 10) / 10;
    // Widening short spans also keeps span above zero when every run has the same time, so x never
    // divides by zero.
    if (from.daysTo(to) < 30) {
        from = from.addDays(-15);
        to = to.addDays(15);
    }
    const double span = static_cast<double>(from.msecsTo(to));
    const auto x = [&](const QDateTime& t) {
        return plot.left() + plot.width() * static_cast<double>(from.msecsTo(t)) / span;
    };
    // Zero sits at the plot's centre and ±top at its edges; with top 1.7, a value of 0.85 lands
    // halfway between the centre and the top.
    const auto y = [&](double v) { return plot.center().y() - plot.height() / 2 * v / top; };

    // The warning band, the limit, the frame.
    painter.fillRect(
        QRectF(QPointF(plot.left(), y(kWarningEdge)), QPointF(plot.right(), y(-kWarningEdge))),
        QColor(0xE8, 0xF5, 0xE9));
    painter.setPen(QPen(QColor(0xEF, 0x8F, 0x00), unit, Qt::DashLine));
    for (const double v : {kWarningEdge, -kWarningEdge}) {
        painter.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
    }
    if (limit) {
        painter.setPen(QPen(QColor(0xC6, 0x28, 0x28), 1.5 * unit, Qt::DashLine));
        for (const double v : {*limit, -*limit}) {
            painter.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
        }
    }
    painter.setPen(QPen(Qt::gray, unit));
    painter.drawLine(QPointF(plot.left(), y(0)), QPointF(plot.right(), y(0)));
    painter.setPen(QPen(Qt::black, unit));
    painter.drawRect(plot);

    // Value ticks at the band edges, the limit and zero; date ticks at both ends and between.
    QList<double> values{0, kWarningEdge, -kWarningEdge};
    if (limit) {
        values << *limit << -*limit;
    }
    for (const double v : values) {
        const QString label = QString::number(v, 'f', 2);
        painter.drawText(
            QRectF(area.left(), y(v) - fm.height() / 2, plot.left() - area.left() - 6, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // Five dates are drawn, at 0, ¼, ½, ¾ and the whole span. Each label is clamped so it stays
    // inside area instead of being centred past its edge.
    for (int i = 0; i <= 4; ++i) {
        const QDateTime t = from.addMSecs(static_cast<qint64>(span * i / 4));
        const QString label = t.date().toString(Qt::ISODate);
        const double w = fm.horizontalAdvance(label);
        const double cx = std::clamp(x(t), area.left() + w / 2, area.right() - w / 2);
        painter.drawText(QPointF(cx - w / 2, plot.bottom() + fm.height() * 1.3), label);
    }

    // The trend line joins its values at trend.first and trend.last, unless there were too few
    // runs for one.
    if (trend.kind != Trend::Kind::NotEnoughRuns) {
        painter.setPen(QPen(QColor(0x15, 0x65, 0xC0), 1.5 * unit, Qt::DashDotLine));
        painter.drawLine(QPointF(x(trend.first), y(trend.valueAt(trend.first))),
                         QPointF(x(trend.last), y(trend.valueAt(trend.last))));
    }
    // Markers come last so they sit above the band, the lines and the trend.
    for (const HistoryRecord& r : runs) {
        const QColor c = verdictColour(verdictKind(r.verdict));
        painter.setPen(QPen(c.darker(130), unit));
        painter.setBrush(c);
        painter.drawEllipse(QPointF(x(r.when()), y(r.value)), 4 * unit, 4 * unit);
    }
    painter.restore();
}

QImage historyImage(const std::vector<HistoryRecord>& runs, const Trend& trend,
                    std::optional<double> limit, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    // The font grows with the image: 840 pixels tall gives 30-pixel lettering, and anything under
    // 336 pixels tall gets the 11-pixel floor.
    font.setPixelSize(std::max(11, size.height() / 28));
    painter.setFont(font);
    paintHistory(painter, QRectF(QPointF(0, 0), QSizeF(size)), runs, trend, limit);
    return image;
}

} // namespace validation
