#pragma once

#include "tables/Catalogue.h"
#include "tables/Units.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

class QSettings;

namespace logger {

// The parameters the logger offers, in the order of its check boxes: CSV, flow, flow in NM3/H,
// gas temperature, total, elapsed time.
[[nodiscard]] const std::array<int, 6>& offeredParameters();

// A logged parameter's title: catalogue name and unit in brackets ("Flow [SCFM]", "Csv []").
[[nodiscard]] QString parameterTitle(int parameter, const tables::CurrentUnits& units,
                                     const tables::ParameterCatalogue& catalogue);

// A sample time as the three lists show it: hours 0 to 24, minutes and seconds 0 to 60.
struct SampleTimeParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
[[nodiscard]] SampleTimeParts splitSampleTime(long long seconds);
[[nodiscard]] long long sampleTimeOf(int hours, int minutes, int seconds);

// The logger's stored settings.
[[nodiscard]] QString defaultLogFileName();
[[nodiscard]] QString loadLogFileName(QSettings& settings);
[[nodiscard]] long long loadSampleTime(QSettings& settings);
// The name a chosen workbook is saved under, or nothing when the name is not a spreadsheet's
// (its extension does not start with "xl"). The workbook is always written as .xlsx, so any
// other spreadsheet extension (".xls", ".xlsm", ".xltx") is replaced by ".xlsx": a spreadsheet
// program refuses .xlsx content under another extension.
[[nodiscard]] std::optional<QString> workbookFileName(const QString& chosen);

// When the logging tick writes a row: at once when a run starts, then every `sampleTime` ticks
// counted from that first row, so that a row's elapsed seconds match its time stamp in every
// run. A new sample time takes effect from the next row.
class LogCadence {
public:
    void startRun(long long sampleTime);
    // One logging tick; true when a row is due.
    [[nodiscard]] bool tick(long long sampleTime);

private:
    long long m_countdown = 0;
    bool m_firstRow = false;
};

// A logged value the meter did not give: its workbook cell stays empty and the log view shows
// "----". Never a number, so no record can take it for one.
inline constexpr double kNotLogged = std::numeric_limits<double>::quiet_NaN();
[[nodiscard]] inline bool isNotLogged(double v) {
    return std::isnan(v);
}

// The latest readings of the logged parameters, by parameter. A parameter that stays selected
// through a change of the selection keeps its reading; one that is ticked starts without one
// and gets it from the first preview read begun after it was ticked, so no row holds a value
// that was never read.
class LatestValues {
public:
    // A new selection, in column order.
    void select(const std::vector<int>& selection);
    // Numbers the selections; a preview notes it when it begins.
    [[nodiscard]] int version() const { return m_version; }
    // One preview read, begun under selection `version`: the value logged and the value shown
    // (none when the second read was not made or failed). A logged value that is not a number
    // or the no-answer value was not read: it is logged as kNotLogged and the preview shows
    // "----" with `why`, the reason the meter gave no value.
    void take(int version, int parameter, double logged, std::optional<double> shown,
              const QString& why = {});

    // Every selected parameter has been read since it was ticked.
    [[nodiscard]] bool complete() const;
    // The values a row logs, in column order.
    [[nodiscard]] std::vector<double> values() const;
    [[nodiscard]] std::optional<double> shown(int parameter) const;
    // Why the preview shows no value for a parameter that has been read; empty otherwise.
    [[nodiscard]] QString notShownWhy(int parameter) const;

private:
    struct Entry {
        int since = 0; // the selection that ticked it
        std::optional<double> logged;
        std::optional<double> shown;
        QString why;
    };
    std::vector<int> m_selection;
    std::map<int, Entry> m_entries;
    int m_version = 0;
};

// The last logged rows as text, oldest first; never more than eight.
class LogLines {
public:
    void push(const QString& line);
    [[nodiscard]] QString text() const;

private:
    std::array<QString, 9> m_slots;
    int m_index = 0;
};

// One logged row as the log view shows it: "12/15/26 16:50:03  125.4  1520.8  " and CR LF; a
// value not read shows as "----".
[[nodiscard]] QString logLine(const QDateTime& time, const std::vector<double>& values);

// A row's time stamp: the time in whole seconds, as the log view shows it.
[[nodiscard]] QDateTime rowTime(const QDateTime& now);

// A date and time as a spreadsheet serial number: days since 30 December 1899.
[[nodiscard]] double spreadsheetSerial(const QDateTime& time);

} // namespace logger
