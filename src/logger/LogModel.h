#pragma once

#include "tables/Catalogue.h"
#include "tables/Units.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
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
// A name chosen for the workbook: an old ".xls" name is saved as ".xlsx".
[[nodiscard]] QString workbookFileName(const QString& chosen);

// When the logging tick writes a row. The first row of a run comes at once; after that a row
// comes each time the countdown runs out.
class LogCadence {
public:
    explicit LogCadence(long long countdown) : m_countdown(countdown) {}
    // A new run: its first tick writes a row.
    void startRun() { m_firstRow = true; }
    // One logging tick; true when it writes a row.
    [[nodiscard]] bool tick(long long sampleTime);

private:
    long long m_countdown;
    bool m_firstRow = false;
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

// One logged row as the log view shows it: "12/15/26 16:50:03  125.4  1520.8  " and CR LF.
[[nodiscard]] QString logLine(const QDateTime& time, const std::vector<double>& values);

// A date and time as a spreadsheet serial number: days since 30 December 1899.
[[nodiscard]] double spreadsheetSerial(const QDateTime& time);

} // namespace logger
