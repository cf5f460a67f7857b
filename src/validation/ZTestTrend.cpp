/*
 * Fits a least-squares line to one meter's recorded values against calendar time, decides whether
 * its slope is real drift, and projects where the line meets the warning edge and the failure
 * limit. trendOf turns each record's date and time into a fractional Julian day and fills the run
 * count, span and first and last dates. It stops there when the runs are too few or too close
 * together. Otherwise it derives the slope, its standard error and a Student's t margin, and for a
 * drift adds crossings whose earliest and latest dates come from the slope plus and minus that
 * margin. Trend::text renders the result as one line, and valueAt reads the line at any date.
 */
#include "validation/ZTestTrend.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace validation {

namespace {

constexpr double kDaysPerYear = 365.25;
constexpr qint64 kMsPerDay = 86'400'000;

// Two-sided 95 % quantiles of Student's t for 1 to 30 degrees of freedom; 1.96 beyond.
constexpr std::array<double, 30> kT95{12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                      2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                      2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                      2.060,  2.056, 2.052, 2.048, 2.045, 2.042};

// trendOf passes runs minus two, which is at least 1 there because three runs are required; 5 runs
// give 3 degrees and 3.182. Zero, negative or more than 30 degrees fall back to the normal
// quantile 1.96.
double t95(int degrees) {
    return degrees >= 1 && degrees <= 30 ? kT95.at(static_cast<std::size_t>(degrees - 1)) : 1.96;
}

// Calendar days as the runs' clocks wrote them; a change of daylight saving time is not a
// drift.
double dayOf(const HistoryRecord& r) {
    // The Julian day number plus the fraction of the day, so 18:00 adds 0.75. It is built from the
    // written date and clock fields rather than from a time since an epoch, so no time zone
    // enters.
    return static_cast<double>(r.date.toJulianDay()) + r.time.msecsSinceStartOfDay() / 86.4e6;
}

QDateTime dateOfDay(double day) {
    const auto whole = static_cast<qint64>(std::floor(day));
    // The fraction left after the floor becomes whole milliseconds, so day 2460000.25 gives 06:00
    // on that Julian day. A remainder that rounds up to a full day is carried by addMSecs into the
    // next date.
    const auto ms = static_cast<int>(std::llround((day - static_cast<double>(whole)) * kMsPerDay));
    return QDateTime(QDate::fromJulianDay(whole), QTime(0, 0)).addMSecs(ms);
}

QString isoDate(const QDateTime& when) {
    return when.date().toString(Qt::ISODate);
}

QString number(double v, int decimals) {
    // The C locale always writes a point as the decimal separator, whatever the PC's language.
    return QLocale::c().toString(v, 'f', decimals);
}

} // namespace

double Trend::valueAt(const QDateTime& when) const {
    // Days from the last run, negative before it, scaled by the per-year slope. With slopePerYear
    // 0.12, a date 182.625 days after the last run reads valueAtLast plus 0.06.
    const double days = static_cast<double>(last.msecsTo(when)) / kMsPerDay;
    return valueAtLast + slopePerYear * days / kDaysPerYear;
}

Trend trendOf(const std::vector<HistoryRecord>& runs, std::optional<double> limit) {
    Trend trend;
    trend.runs = static_cast<int>(runs.size());
    // No runs gives NotEnoughRuns with a zero span and null dates.
    if (runs.empty()) {
        return trend;
    }
    double minDay = dayOf(runs.front());
    double maxDay = minDay;
    for (const HistoryRecord& r : runs) {
        // Minimum and maximum are used rather than front and back, so the runs may come in any
        // order.
        minDay = std::min(minDay, dayOf(r));
        maxDay = std::max(maxDay, dayOf(r));
    }
    trend.spanDays = maxDay - minDay;
    trend.first = dateOfDay(minDay);
    trend.last = dateOfDay(maxDay);
    // spanDays, first and last stay filled even here: ten runs within 20 days give NotEnoughRuns
    // with spanDays 20.
    if (trend.runs < kTrendMinRuns || trend.spanDays < kTrendMinDays) {
        return trend;
    }

    // Least squares of value on days since the first run.
    const double n = trend.runs;
    // x is measured in days from the first run, which keeps the sums near the span rather than
    // near Julian day numbers in the millions.
    double meanX = 0;
    double meanY = 0;
    for (const HistoryRecord& r : runs) {
        meanX += dayOf(r) - minDay;
        meanY += r.value;
    }
    meanX /= n;
    meanY /= n;
    double sxx = 0;
    double sxy = 0;
    for (const HistoryRecord& r : runs) {
        const double dx = dayOf(r) - minDay - meanX;
        sxx += dx * dx;
        sxy += dx * (r.value - meanY);
    }
    // sxx is above zero here, because a span of at least 30 days means at least two different x
    // values.
    const double slope = sxy / sxx; // per day
    double sse = 0;
    for (const HistoryRecord& r : runs) {
        const double e = r.value - (meanY + slope * (dayOf(r) - minDay - meanX));
        sse += e * e;
    }
    const int degrees = trend.runs - 2;
    // The slope's standard error is sqrt(sse / (n - 2) / sxx). A perfect fit gives 0 and so a zero
    // margin.
    const double slopeError = std::sqrt(sse / degrees / sxx);
    trend.slopePerYear = slope * kDaysPerYear;
    trend.slopeErrorPerYear = slopeError * kDaysPerYear;
    const double lastX = trend.spanDays;
    // The fitted value at the latest run, whose x is the whole span.
    trend.valueAtLast = meanY + slope * (lastX - meanX);

    // A slope within its 95 % interval of zero says nothing about where the meter goes. The
    // records keep two decimals, so a slope that moves the value by less than their rounding
    // over the runs' span is no drift either.
    const double margin = t95(degrees) * slopeError;
    // A significant slope of 0.0001 per day over 40 days moves the value by 0.004, which is under
    // 0.005, so it is still NoDrift.
    if (std::abs(slope) <= margin || std::abs(slope) * trend.spanDays < 0.005) {
        trend.kind = Trend::Kind::NoDrift;
        return trend;
    }
    trend.kind = Trend::Kind::Drift;

    // Only the side the line heads to is checked, so a falling line is tested against -0.8 and the
    // negative limit.
    const double direction = slope > 0 ? 1.0 : -1.0;
    std::vector<std::pair<double, bool>> levels{{kWarningEdge, false}};
    // A missing, zero or negative limit leaves only the warning edge.
    if (limit && *limit > 0) {
        levels.emplace_back(*limit, true);
    }
    // The horizon is five years past the last run, in days since the first run, on the same x
    // scale that meets uses.
    const double horizon = lastX + kProjectionYears * kDaysPerYear;
    for (const auto& [size, isLimit] : levels) {
        const double level = direction * size;
        // Where a line through the runs' centre with slope s meets the level.
        const auto meets = [&](double s) { return meanX + (level - meanY) / s; };
        const double at = meets(slope);
        // A crossing beyond the horizon is left out. One before the last run, even one before the
        // first, is kept and marked reached.
        if (at > horizon) {
            continue;
        }
        Crossing c;
        c.level = level;
        c.limit = isLimit;
        c.at = dateOfDay(minDay + at);
        c.reached = at <= lastX;
        // steep is the slope pushed away from zero by the margin and slow is pulled toward zero.
        // Through the same centre, the steeper line meets a level beyond the mean sooner. The min
        // and max keep earliest no later than at, and latest no sooner.
        const double steep = slope + direction * margin;
        const double slow = slope - direction * margin;
        c.earliest = dateOfDay(minDay + std::min(meets(steep), at));
        if (slow * direction > 0) {
            c.latest = dateOfDay(minDay + std::max(meets(slow), at));
        }
        trend.crossings.push_back(c);
    }
    // Sorted by date so text lists them in the order met; a limit under 0.8 comes before the edge.
    std::sort(trend.crossings.begin(), trend.crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.at < b.at; });
    return trend;
}

QString Trend::text() const {
    switch (kind) {
    case Kind::NotEnoughRuns:
        return QStringLiteral("Not enough runs for a trend");
    case Kind::NoDrift:
        return QStringLiteral("No drift distinguishable from zero");
    case Kind::Drift:
        break;
    }
    // With slope 0.12, error 0.01 and 5 runs over 1130 days this gives "Drift +0.120 per year (±
    // 0.010 standard error), 5 runs over 3.1 years". A negative slope carries its own minus sign,
    // and a span under 365.25 days is shown in whole days.
    QString text =
        QStringLiteral("Drift %1%2 per year (± %3 standard error), %4 runs over %5 %6")
            .arg(slopePerYear > 0 ? QStringLiteral("+") : QString(), number(slopePerYear, 3),
                 number(slopeErrorPerYear, 3), QString::number(runs))
            .arg(spanDays >= kDaysPerYear ? number(spanDays / kDaysPerYear, 1)
                                          : number(spanDays, 0),
                 spanDays >= kDaysPerYear ? QStringLiteral("years") : QStringLiteral("days"));
    if (crossings.empty()) {
        return text + QStringLiteral("; the line meets neither the warning band edge nor the "
                                     "limit within five years");
    }
    for (const Crossing& c : crossings) {
        const QString what =
            c.limit ? QStringLiteral("the limit %1").arg(number(c.level, 2))
                    : QStringLiteral("the warning band edge %1").arg(number(c.level, 1));
        const QString range =
            c.latest ? QStringLiteral("%1 to %2").arg(isoDate(c.earliest), isoDate(*c.latest))
                     : QStringLiteral("%1 at the earliest").arg(isoDate(c.earliest));
        // A crossing already reached shows only its central date. A coming one adds the range, or
        // only the earliest date when latest is empty.
        text += c.reached
                    ? QStringLiteral("; met %1 around %2").arg(what, isoDate(c.at))
                    : QStringLiteral("; reaches %1 around %2 (%3)").arg(what, isoDate(c.at), range);
    }
    return text;
}

} // namespace validation
