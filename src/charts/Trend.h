#pragma once

#include <QString>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

class QSettings;

namespace charts {

// Scale modes of a chart's Y axis.
enum ScaleMode : int { PercentScale = 0, ManualSettings = 1, Auto = 2 };

// The settings of one trend chart.
struct ChartSettings {
    int NumPoints = 20;
    double SampleTime = 2; // seconds
    int DataType = 0;      // 0 flow, 1 total, 2 temperature
    int ScaleMode = Auto;
    float VerticalMargin = 0.2F; // percent
    float ChartMin = 25;
    float ChartMax = 50;
};

// The defaults of a chart with nothing stored: chart 0 shows flow, chart 1 the total.
[[nodiscard]] ChartSettings defaultSettings(int index);
// The settings stored under "Chart Settings" for a chart; a missing or non-numeric value gives
// the default.
[[nodiscard]] ChartSettings loadSettings(QSettings& settings, int index);
// The stored sample time alone (read again when the schedules are set).
[[nodiscard]] double loadSampleTime(QSettings& settings, int index);

// The parameter a data type reads, and the chart's title for it (empty for an unknown type).
[[nodiscard]] int parameterOf(int dataType);
[[nodiscard]] QString titleOf(int dataType);

// The label of a chart's time axis: "TIME ( 40.0 secs )". `mask` is "#.0" or "0.0".
[[nodiscard]] QString timeAxisLabel(double spanSeconds, QStringView mask);

// The ticks of an axis a person reads: a step of 1, 2 or 5 times a power of ten (a whole number
// of rows at least on a row axis), at the step's multiples, so that its labels are round numbers
// that never repeat; at most six of them over the axis.
struct AxisTicks {
    double interval = 1;
    int decimals = 0; // as many as the step has
    // The printf format of the labels: fixed decimals, never an exponent.
    [[nodiscard]] QString labelFormat() const;
    bool operator==(const AxisTicks&) const = default;
};
[[nodiscard]] AxisTicks axisTicks(double lo, double hi, bool wholeSteps);

// A single-precision setting as stored text, exact.
[[nodiscard]] QString settingText(float value);

// A sample that is not a number or is the no-answer value is no reading: the first sample of a
// reset chart that is none is dropped (the chart stays reset); later ones take their place in
// the trend as a gap, so the line does not run across the time the meter gave nothing.
[[nodiscard]] bool dropSample(double value);
// The row a sample that is no reading leaves: drawn as a gap, skipped by every range.
inline constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
[[nodiscard]] inline bool isGap(double row) {
    return std::isnan(row);
}
// The oldest row that holds a reading (the reference of a % Scale band); 0 when none does.
[[nodiscard]] double oldestReading(const std::vector<double>& rows);

// The Y range of a chart.
struct YRange {
    double min = 0;
    double max = 0;
    friend bool operator==(const YRange&, const YRange&) = default;
};

// True when a range holds at least one reading (a trend of gaps only has none).
[[nodiscard]] inline bool hasReadings(const YRange& r) {
    return r.min <= r.max;
}

// The Y range a scale mode gives: % Scale around the reference value, the manual range, or
// the lowest and highest sample (`lo`, `hi`).
[[nodiscard]] YRange scaledRange(const ChartSettings& s, double refValue, double lo, double hi);

// The samples of one chart, oldest first. A chart with a single row is freshly reset: its
// next sample fills every row.
class TrendBuffer {
public:
    TrendBuffer() { reset(); }

    // Back to one row, so that the next sample fills the chart.
    void reset() { m_rows.assign(1, 0.0); }
    [[nodiscard]] bool fresh() const { return m_rows.size() == 1; }
    [[nodiscard]] const std::vector<double>& rows() const { return m_rows; }
    void setRows(std::vector<double> rows);

    // A main chart's sample with `n` points: the newest `n` samples are kept. Returns the
    // lowest and highest value it wrote or moved; sets `refValue` when the sample fills a
    // reset chart.
    YRange sampleMain(double value, int n, double& refValue);
    // A chart window's sample with `n` points: a changed `n` resizes the trend keeping its
    // newest samples, padded on the left with the oldest one.
    YRange sampleWindow(double value, int n);

    // The % Scale preview of a chart window: lowest to highest row, widened by the margin of
    // the oldest row.
    [[nodiscard]] YRange marginPreview(float margin) const;

private:
    YRange shift(double value);
    std::vector<double> m_rows;
};

// When a chart takes its next sample: due times advance by the sample time, and a schedule
// that has fallen behind starts again from now rather than catching up in a burst.
class DueTime {
public:
    using Clock = std::chrono::steady_clock;

    void start(Clock::time_point now, double sampleSeconds);
    void setSampleTime(double sampleSeconds) { m_period = toDuration(sampleSeconds); }
    void restartAt(Clock::time_point now) { m_next = now; }
    // True when a sample is due at `now`; the schedule then moves on.
    [[nodiscard]] bool due(Clock::time_point now);
    [[nodiscard]] Clock::time_point next() const { return m_next; }

private:
    static Clock::duration toDuration(double seconds);
    Clock::time_point m_next{};
    Clock::duration m_period{};
};

// Sample times that passed without a sample (the configuration window open, the link out)
// become gap rows: the line breaks across the pause instead of joining the samples either side,
// and every row stays one sample time, so the time axis's span stays what it says. A pause of
// up to two sample times is jitter and leaves no gap.
class PauseGaps {
public:
    using Clock = std::chrono::steady_clock;

    // The gap rows owed before a sample taken at `at`, at most `limit`; the sample is noted.
    // A sample after a change of the sample time owes none: the schedule restarted, nothing
    // was missed.
    [[nodiscard]] int before(Clock::time_point at, double sampleSeconds, int limit);
    // The next sample starts a new line of its own (a reset trend, rows taken from elsewhere).
    void forget() { m_last.reset(); }

private:
    std::optional<Clock::time_point> m_last;
    double m_sampleSeconds = 0; // the sample time of the sample at m_last
};

// What an entry box accepts: the whole text as a number ("." or the user's separator).
[[nodiscard]] bool readEntry(const QString& text, double& value);

} // namespace charts
