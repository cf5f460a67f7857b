#include "charts/Trend.h"

#include "tables/NumberFormat.h"

#include <QLocale>
#include <QSettings>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace charts {

namespace {

// The running lowest and highest values start outside any sample, so that a total above a
// million or a reading below minus a million is its own limit.
constexpr double kRunningMin = std::numeric_limits<double>::infinity();
constexpr double kRunningMax = -std::numeric_limits<double>::infinity();

// A stored number, or nothing when the key is absent or its text is not a number.
bool storedNumber(QSettings& settings, const QString& key, double& value) {
    const QVariant stored = settings.value(QStringLiteral("Chart Settings/") + key);
    return stored.isValid() && readEntry(stored.toString(), value);
}

void widen(YRange& r, double v) {
    if (isGap(v)) {
        return;
    }
    r.min = std::min(r.min, v);
    r.max = std::max(r.max, v);
}

} // namespace

ChartSettings defaultSettings(int index) {
    ChartSettings s;
    s.DataType = index;
    return s;
}

ChartSettings loadSettings(QSettings& settings, int index) {
    ChartSettings s = defaultSettings(index);
    const QString i = QString::number(index);
    double v = 0;
    if (storedNumber(settings, QStringLiteral("NumPoints") + i, v)) {
        s.NumPoints = static_cast<int>(tables::RoundHalfEven(v));
    }
    s.SampleTime = loadSampleTime(settings, index);
    if (storedNumber(settings, QStringLiteral("DataType") + i, v)) {
        s.DataType = static_cast<int>(tables::RoundHalfEven(v));
    }
    if (storedNumber(settings, QStringLiteral("VerticalMarginFixed") + i, v)) {
        s.ScaleMode = static_cast<int>(tables::RoundHalfEven(v));
    }
    if (storedNumber(settings, QStringLiteral("VerticalMargin") + i, v)) {
        s.VerticalMargin = static_cast<float>(v);
    }
    if (storedNumber(settings, QStringLiteral("ChartMin") + i, v)) {
        s.ChartMin = static_cast<float>(v);
    }
    if (storedNumber(settings, QStringLiteral("ChartMax") + i, v)) {
        s.ChartMax = static_cast<float>(v);
    }
    return s;
}

double loadSampleTime(QSettings& settings, int index) {
    double v = 2;
    if (!storedNumber(settings, QStringLiteral("ChartSampleTime") + QString::number(index), v)) {
        v = 2;
    }
    return v;
}

int parameterOf(int dataType) {
    switch (dataType) {
    case 1:
        return 20;
    case 2:
        return 12;
    default:
        return 0;
    }
}

QString titleOf(int dataType) {
    switch (dataType) {
    case 0:
        return QStringLiteral("FLOW");
    case 1:
        return QStringLiteral("TOTAL");
    case 2:
        return QStringLiteral("TEMPERATURE");
    default:
        return {};
    }
}

QString timeAxisLabel(double spanSeconds, QStringView mask) {
    return QStringLiteral("TIME ( ") + tables::MaskFormat(spanSeconds, mask) +
           QStringLiteral(" secs )");
}

bool dropSample(double value) {
    return std::isnan(value) || tables::isNoAnswer(value);
}

double oldestReading(const std::vector<double>& rows) {
    const auto found = std::find_if(rows.begin(), rows.end(), [](double v) { return !isGap(v); });
    return found != rows.end() ? *found : 0;
}

YRange scaledRange(const ChartSettings& s, double refValue, double lo, double hi) {
    switch (s.ScaleMode) {
    case PercentScale: {
        double m = static_cast<double>(s.VerticalMargin) * refValue / 200;
        if (m == 0) {
            m = 1;
        }
        return {refValue - m, refValue + m};
    }
    case ManualSettings:
        return {s.ChartMin, s.ChartMax};
    default:
        return {lo, hi};
    }
}

void TrendBuffer::setRows(std::vector<double> rows) {
    m_rows = std::move(rows);
    if (m_rows.empty()) {
        reset();
    }
}

YRange TrendBuffer::shift(double value) {
    YRange r{kRunningMin, kRunningMax};
    std::move(m_rows.begin() + 1, m_rows.end(), m_rows.begin());
    for (size_t i = 0; i + 1 < m_rows.size(); ++i) {
        widen(r, m_rows[i]);
    }
    m_rows.back() = value;
    widen(r, value);
    return r;
}

YRange TrendBuffer::sampleMain(double value, int n, double& refValue) {
    const auto count = static_cast<size_t>(std::max(n, 1));
    if (fresh()) {
        m_rows.assign(count, value);
        refValue = value;
        return {value, value};
    }
    if (m_rows.size() < count) {
        // Rows added at the end start as the newest sample so far; the shift moves them left.
        m_rows.resize(count, m_rows.back());
    } else if (m_rows.size() > count) {
        // A window's rows were handed over before it took its new size: the newest are kept,
        // as a window keeps them, and the chart scrolls on.
        m_rows.erase(m_rows.begin(), m_rows.end() - static_cast<std::ptrdiff_t>(count));
    }
    return shift(value);
}

YRange TrendBuffer::sampleWindow(double value, int n) {
    const auto count = static_cast<size_t>(std::max(n, 1));
    if (fresh()) {
        m_rows.assign(count, value);
        return {value, value};
    }
    if (m_rows.size() == count) {
        return shift(value);
    }
    const std::vector<double> old = std::move(m_rows);
    const auto c = static_cast<long long>(old.size());
    const auto nn = static_cast<long long>(count);
    m_rows.assign(count, old.front()); // rows left of the old samples take the oldest one
    YRange r{kRunningMin, kRunningMax};
    for (long long row = 1; row <= nn - c - 1; ++row) {
        widen(r, old.front());
    }
    for (long long j = 1; j <= c; ++j) {
        const long long row = j + nn - c - 1;
        if (row >= 1 && row <= nn - 1) {
            m_rows[static_cast<size_t>(row - 1)] = old[static_cast<size_t>(j - 1)];
            widen(r, old[static_cast<size_t>(j - 1)]);
        }
    }
    m_rows.back() = value;
    widen(r, value);
    return r;
}

YRange TrendBuffer::marginPreview(float margin) const {
    YRange r{kRunningMin, kRunningMax};
    for (const double v : m_rows) {
        widen(r, v);
    }
    if (!hasReadings(r)) {
        return r;
    }
    const auto m = static_cast<float>(oldestReading(m_rows) * static_cast<double>(margin) / 200);
    return {r.min - static_cast<double>(m), r.max + static_cast<double>(m)};
}

AxisTicks axisTicks(double lo, double hi, bool wholeSteps) {
    constexpr double kMostSteps = 5;
    AxisTicks ticks;
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span)) {
        return ticks;
    }
    const double least = span / kMostSteps;
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0}) {
        // A hair of slack: a span of exactly five steps takes that step, not the next one up.
        if (factor * power >= least * (1 - 1e-9)) {
            step = factor * power;
            break;
        }
    }
    if (wholeSteps) {
        step = std::max(step, 1.0);
    }
    ticks.interval = step;
    if (step < 1) {
        // 0.5 and 0.2 need one decimal, 0.05 two.
        ticks.decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 1, 15);
    }
    return ticks;
}

QString AxisTicks::labelFormat() const {
    return QStringLiteral("%.%1f").arg(decimals);
}

QString settingText(float value) {
    // The shortest text that reads back as the same number: "1234567", never "1.23457e+06".
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value);
    return QString::fromLatin1(text.data(), end.ptr - text.data());
}

void DueTime::start(Clock::time_point now, double sampleSeconds) {
    setSampleTime(sampleSeconds);
    m_next = now + m_period;
}

bool DueTime::due(Clock::time_point now) {
    if (now <= m_next) {
        return false;
    }
    m_next += m_period;
    if (m_next <= now) {
        // Fallen behind: one sample now, the next a whole sample time later.
        m_next = now + m_period;
    }
    return true;
}

int PauseGaps::before(Clock::time_point at, double sampleSeconds, int limit) {
    const std::optional<Clock::time_point> last = std::exchange(m_last, at);
    const double lastSampleSeconds = std::exchange(m_sampleSeconds, sampleSeconds);
    if (!last || lastSampleSeconds != sampleSeconds || !(sampleSeconds > 0) || at <= *last) {
        return 0;
    }
    const double periods = std::chrono::duration<double>(at - *last).count() / sampleSeconds;
    if (periods <= 2) {
        return 0;
    }
    // The new sample fills the last sample time of the pause; the ones before it are gaps.
    const double missed = std::round(periods) - 1;
    return static_cast<int>(std::clamp(missed, 0.0, static_cast<double>(std::max(0, limit))));
}

DueTime::Clock::duration DueTime::toDuration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

bool readEntry(const QString& text, double& value) {
    // Digit grouping is refused: under a decimal comma "1,500" is one and a half, not 1500.
    const QString t = text.trimmed();
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    QLocale user;
    user.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = c.toDouble(t, &ok);
    if (!ok) {
        v = user.toDouble(t, &ok);
    }
    if (ok && std::isfinite(v)) {
        value = v;
        return true;
    }
    return false;
}

} // namespace charts
