#pragma once

#include "validation/ZTestHistory.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace validation {

// The fixed edge of the warning band: a run with |value| above it is a warning.
inline constexpr double kWarningEdge = 0.8;
// How far ahead of the last run a crossing is projected.
inline constexpr double kProjectionYears = 5.0;
// What a trend needs: at least this many runs, spread over at least this many days.
inline constexpr int kTrendMinRuns = 3;
inline constexpr double kTrendMinDays = 30.0;

// Where the trend line meets a level (the warning edge or the failure limit) on the side it
// drifts to.
struct Crossing {
    double level = 0;   // signed: -0.8 for a line falling through the lower edge
    bool limit = false; // the failure limit, not the warning edge
    QDateTime at;       // where the line meets it
    // The range from the slope's uncertainty (95 %): the earliest date, and the latest one
    // when the slower line still meets the level at all.
    QDateTime earliest;
    std::optional<QDateTime> latest;
    bool reached = false; // the line met the level before the last run
};

// A least-squares line through one meter's runs, value against calendar time.
struct Trend {
    enum class Kind {
        NotEnoughRuns, // fewer than three runs, or spread over less than 30 days
        NoDrift,       // a line, but its slope is not distinguishable from zero
        Drift,
    };
    Kind kind = Kind::NotEnoughRuns;
    int runs = 0;
    double spanDays = 0;
    QDateTime first; // the runs' first and last dates
    QDateTime last;
    double slopePerYear = 0;
    double slopeErrorPerYear = 0;    // standard error of the slope
    double valueAtLast = 0;          // the line's value at the last run
    std::vector<Crossing> crossings; // in the order met, within five years of the last run

    // The line's value at a date.
    [[nodiscard]] double valueAt(const QDateTime& when) const;
    // "Drift +0.120 per year (± 0.010 standard error), 5 runs over 3.1 years; reaches the
    // warning band edge 0.8 around 2026-05-01 (2025-11-02 to 2027-01-15)", or the reason
    // there is none: "Not enough runs for a trend", "No drift distinguishable from zero".
    [[nodiscard]] QString text() const;
};

// The trend of a meter's runs (any order). `limit` is the meter's failure limit when known.
[[nodiscard]] Trend trendOf(const std::vector<HistoryRecord>& runs, std::optional<double> limit);

} // namespace validation
