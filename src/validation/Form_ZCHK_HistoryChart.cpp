// The history window's chart: the warning band, the meter's failure limit, the runs' line and
// the trend, and a mark per run in its verdict's colour, drawn once per meter shown.

#include "validation/Form_ZCHK_History.h"

#include "validation/HistoryModels.h"
#include "validation/HistoryPlot.h"
#include "validation/ZTest.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTimeAxis>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QTableView>
#include <QTimeZone>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace validation {

namespace {

QLineSeries* level(const QString& name, double value, qint64 from, qint64 to, const QPen& pen) {
    auto* s = new QLineSeries;
    s->setName(name);
    s->append(static_cast<double>(from), value);
    s->append(static_cast<double>(to), value);
    s->setPen(pen);
    return s;
}

constexpr int kMarkSize = 9;

// A run's mark: a circle for a pass, a square for any other verdict, in the verdict's colour.
// One image pixel per screen point: the series sets each picture off by half its width in
// pixels, so a larger picture for a dense screen would sit beside its run.
QImage markImage(VerdictKind kind) {
    QImage image(kMarkSize, kMarkSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(verdictColour(kind).darker(130), 1));
    painter.setBrush(verdictColour(kind));
    const QRectF mark = QRectF(0, 0, kMarkSize, kMarkSize).adjusted(0.5, 0.5, -0.5, -0.5);
    if (kind == VerdictKind::Pass) {
        painter.drawEllipse(mark);
    } else {
        painter.drawRect(mark);
    }
    return image;
}

QString verdictName(VerdictKind kind) {
    switch (kind) {
    case VerdictKind::Pass:
        return QStringLiteral("Pass");
    case VerdictKind::Warning:
        return QStringLiteral("Warning");
    case VerdictKind::Fail:
        return QStringLiteral("Fail");
    case VerdictKind::SensorFailure:
        return QStringLiteral("Sensor failure");
    case VerdictKind::Other:
        break;
    }
    return QStringLiteral("Other verdict");
}

} // namespace

void Form_ZCHK_History::scheduleChart() {
    if (!m_chartPending) {
        m_chartPending = true;
        QMetaObject::invokeMethod(this, &Form_ZCHK_History::drawPendingChart, Qt::QueuedConnection);
    }
}

void Form_ZCHK_History::drawPendingChart() {
    if (m_chartPending) {
        m_chartPending = false;
        // Fitted to the rows in view and a few either side, not to hundreds of runs.
        m_runTable->resizeColumnsToContents();
        drawChart();
    }
}

void Form_ZCHK_History::drawChart() {
    m_chart->removeAllSeries();
    m_chart->setTitle(m_runs.empty()
                          ? QString()
                          : QStringLiteral("Z-Test history of meter %1").arg(serialText(m_serial)));
    if (m_runs.empty()) {
        return;
    }
    // Each run's place in time and verdict, worked out once, as the marks go over the runs once
    // per verdict. A local date-time has the C library look at the zone file again, each time:
    // the zone's rules are read once and used for every run, where they place the first and the
    // last run as the local time does.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const auto inZone = [&zone](const HistoryRecord& r) {
        return QDateTime(r.date, r.time, zone).toMSecsSinceEpoch();
    };
    const bool zoneRules = zone.isValid() &&
                           inZone(m_runs.front()) == m_runs.front().when().toMSecsSinceEpoch() &&
                           inZone(m_runs.back()) == m_runs.back().when().toMSecsSinceEpoch();
    std::vector<double> xs;
    std::vector<VerdictKind> kinds;
    xs.reserve(m_runs.size());
    kinds.reserve(m_runs.size());
    for (const HistoryRecord& r : m_runs) {
        xs.push_back(static_cast<double>(zoneRules ? inZone(r) : r.when().toMSecsSinceEpoch()));
        kinds.push_back(verdictKind(r.verdict));
    }
    QDateTime from = m_runs.back().when();
    QDateTime to = m_runs.front().when();
    if (from.daysTo(to) < 30) {
        from = from.addDays(-15);
        to = to.addDays(15);
    }
    // A little room on either side, so the first and the last mark show whole.
    const qint64 pad = from.msecsTo(to) / 30;
    from = from.addMSecs(-pad);
    to = to.addMSecs(pad);
    double top = kWarningEdge;
    for (const HistoryRecord& r : m_runs) {
        top = std::max(top, std::abs(r.value));
    }
    if (m_limit) {
        top = std::max(top, *m_limit);
    }
    top = std::ceil(top * 1.15 * 10) / 10;
    const qint64 x0 = from.toMSecsSinceEpoch();
    const qint64 x1 = to.toMSecsSinceEpoch();
    // The axes first: each series is then laid out once, as it is attached, not again for the
    // new ranges.
    m_timeAxis->setRange(from, to);
    m_valueAxis->setRange(-top, top);
    const auto add = [this](QAbstractSeries* s) {
        m_chart->addSeries(s);
        s->attachAxis(m_timeAxis);
        s->attachAxis(m_valueAxis);
    };
    const auto hideMarker = [this](QAbstractSeries* s) {
        for (QLegendMarker* m : m_chart->legend()->markers(s)) {
            m->setVisible(false);
        }
    };

    const QColor amber(0xEF, 0x8F, 0x00);
    auto* upper = level(QString(), kWarningEdge, x0, x1, QPen(amber, 1, Qt::DashLine));
    auto* lower = level(QString(), -kWarningEdge, x0, x1, QPen(amber, 1, Qt::DashLine));
    auto* band = new QAreaSeries(upper, lower);
    // The area does not own its edges: they go with it when the chart is drawn again.
    upper->setParent(band);
    lower->setParent(band);
    band->setName(QStringLiteral("Warning band (±0.8)"));
    band->setBrush(QColor(0xE8, 0xF5, 0xE9));
    band->setPen(QPen(amber, 1, Qt::DashLine));
    add(band);
    if (m_limit) {
        const QPen red(QColor(0xC6, 0x28, 0x28), 1.5, Qt::DashLine);
        add(level(QStringLiteral("Failure limit (±%1)").arg(QLocale().toString(*m_limit, 'f', 2)),
                  *m_limit, x0, x1, red));
        QLineSeries* below = level(QString(), -*m_limit, x0, x1, red);
        add(below);
        hideMarker(below);
    }

    auto* line = new QLineSeries;
    line->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(m_runs.size()));
    for (std::size_t i = m_runs.size(); i-- > 0;) {
        points << QPointF(xs[i], m_runs[i].value);
    }
    line->replace(points);
    add(line);
    hideMarker(line);

    if (m_trend.kind != Trend::Kind::NotEnoughRuns) {
        auto* fit = new QLineSeries;
        fit->setName(QStringLiteral("Trend"));
        fit->setPen(QPen(QColor(0x15, 0x65, 0xC0), 2, Qt::DashDotLine));
        for (const QDateTime& t : {m_trend.first, m_trend.last}) {
            fit->append(static_cast<double>(t.toMSecsSinceEpoch()), m_trend.valueAt(t));
        }
        add(fit);
    }

    // One series of marks per verdict, so the legend says which colour is which.
    for (const VerdictKind kind : {VerdictKind::Pass, VerdictKind::Warning, VerdictKind::Fail,
                                   VerdictKind::SensorFailure, VerdictKind::Other}) {
        QList<QPointF> marks;
        for (std::size_t i = 0; i < m_runs.size(); ++i) {
            if (kinds[i] == kind) {
                marks << QPointF(xs[i], m_runs[i].value);
            }
        }
        if (marks.isEmpty()) {
            continue;
        }
        // The marks alone, without a line between them: a line series paints one picture per
        // mark itself, where a scatter series makes an item of the scene for every run.
        auto* s = new QLineSeries;
        s->setName(verdictName(kind));
        QPen noLine(verdictColour(kind));
        noLine.setStyle(Qt::NoPen);
        s->setPen(noLine);
        s->setMarkerSize(kMarkSize);
        s->setLightMarker(markImage(kind));
        s->replace(marks);
        add(s);
        for (QLegendMarker* m : m_chart->legend()->markers(s)) {
            m->setBrush(verdictColour(kind));
            m->setPen(QPen(verdictColour(kind).darker(130)));
        }
    }
}

} // namespace validation
