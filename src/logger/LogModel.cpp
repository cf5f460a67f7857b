/*
 * Holds the logger's logic that needs no widgets: titles of the offered readings, splitting and
 * joining a sample time, the workbook name kept in the settings, the countdown that says when a
 * row is due, the latest readings of the selected parameters, the short log view, and row times as
 * spreadsheet serials. LatestValues is the state the reads share: select raises a version, and
 * take drops a read whose version is older than its entry's.
 */
#include "logger/LogModel.h"

#include "platform/Platform.h"
#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"

#include <QSettings>

#include <algorithm>

namespace logger {

const std::array<int, 6>& offeredParameters() {
    static constexpr std::array<int, 6> kOffered{15, 0, 8, 12, 20, 21};
    return kOffered;
}

QString parameterTitle(int parameter, const tables::CurrentUnits& units,
                       const tables::ParameterCatalogue& catalogue) {
    const auto row = catalogue.row(parameter);
    QString unit;
    // Parameter 21 is given "Hrs" whatever its catalogue row says.
    if (parameter == 21) {
        unit = QStringLiteral("Hrs");
    } else if (row) {
        switch (row->unitKind) {
        case tables::UnitKind::Flow:
        case tables::UnitKind::Total:
        case tables::UnitKind::Temperature:
            unit = units.nameOf(row->unitKind);
            break;
        case tables::UnitKind::Own:
            unit = row->unit;
            break;
        default:
            break;
        }
    }
    // A parameter with no catalogue row is titled by its number, e.g. 7 gives "7 []".
    return (row ? row->name : QString::number(parameter)) + QStringLiteral(" [") + unit + u']';
}

SampleTimeParts splitSampleTime(long long seconds) {
    SampleTimeParts p;
    // Negative times count as zero, and each part is capped. For example, 3725 s gives 1 h 2 min 5
    // s, but beyond 24 h the parts no longer add up to the input.
    seconds = std::max(0LL, seconds);
    p.hours = static_cast<int>(std::min(24LL, seconds / 3600));
    seconds -= p.hours * 3600LL;
    p.minutes = static_cast<int>(std::min(60LL, seconds / 60));
    seconds -= p.minutes * 60LL;
    p.seconds = static_cast<int>(std::min(60LL, seconds));
    return p;
}

long long sampleTimeOf(int hours, int minutes, int seconds) {
    return hours * 3600LL + minutes * 60LL + seconds;
}

QString defaultLogFileName() {
    if constexpr (platform::kWindows) {
        return QStringLiteral("c:\\users\\test1.xlsx");
    } else {
        return tables::documentsFile(QStringLiteral("test1.xlsx"));
    }
}

QString loadLogFileName(QSettings& settings) {
    const QString stored = settings.value(QStringLiteral("Log_Setting/Filename")).toString();
    // A stored name that is no spreadsheet name falls back to the default.
    return workbookFileName(stored).value_or(defaultLogFileName());
}

long long loadSampleTime(QSettings& settings) {
    const QString stored =
        settings.value(QStringLiteral("LogSetting/SampleTime"), QStringLiteral("5")).toString();
    const long long seconds = tables::LeadingInteger(stored);
    // A stored time that does not lead with a positive number becomes 5 s.
    return seconds > 0 ? seconds : 5;
}

std::optional<QString> workbookFileName(const QString& chosen) {
    // Names may come from either platform: a folder ends at the last slash of either kind.
    const qsizetype nameStart = std::max(chosen.lastIndexOf(u'/'), chosen.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = chosen.lastIndexOf(u'.');
    // The dot must lie in the file name, not in a folder, and the extension must begin with
    // lower-case "xl". For example, "C:\logs\run.xls" becomes "C:\logs\run.xlsx", while "a.b/run"
    // gives nothing.
    if (dot < nameStart || !QStringView(chosen).mid(dot + 1).startsWith(u"xl")) {
        return std::nullopt;
    }
    return chosen.left(dot + 1) + QStringLiteral("xlsx");
}

void LogCadence::startRun(long long sampleTime) {
    m_countdown = sampleTime;
    m_firstRow = true;
}

bool LogCadence::tick(long long sampleTime) {
    // The first tick after startRun logs at once. With a sample time of 5, rows fall on ticks 1, 6
    // and 11. The sample time is read again at each row, and values below 1 act as 1.
    if (!m_firstRow && --m_countdown > 0) {
        return false;
    }
    m_firstRow = false;
    m_countdown = std::max(1LL, sampleTime);
    return true;
}

void LatestValues::select(const std::vector<int>& selection) {
    // Parameters kept keep their readings. A new one is stamped with the new version, so reads
    // begun for an earlier selection are dropped.
    ++m_version;
    std::map<int, Entry> kept;
    for (const int parameter : selection) {
        const auto old = m_entries.find(parameter);
        kept[parameter] = old != m_entries.end() ? old->second : Entry{m_version, {}, {}, {}};
    }
    m_entries = std::move(kept);
    m_selection = selection;
}

void LatestValues::take(int version, int parameter, double logged, std::optional<double> shown,
                        const QString& why) {
    const auto entry = m_entries.find(parameter);
    if (entry == m_entries.end() || version < entry->second.since) {
        return; // read for a selection that did not hold this parameter
    }
    // A failed read is a reading: the row logs it as not read, and the preview stops showing
    // the value before it as if it were current.
    const bool read = !std::isnan(logged) && !tables::isNoAnswer(logged);
    // A failed read still sets logged, so complete() counts the parameter as answered.
    entry->second.logged = read ? logged : kNotLogged;
    if (shown && (std::isnan(*shown) || tables::isNoAnswer(*shown))) {
        shown.reset();
    }
    entry->second.shown = read ? shown : std::nullopt;
    entry->second.why = entry->second.shown ? QString() : why;
}

QString LatestValues::notShownWhy(int parameter) const {
    const auto entry = m_entries.find(parameter);
    // A reason is given only when a reading was logged but has no value to show.
    return entry != m_entries.end() && entry->second.logged && !entry->second.shown
               ? entry->second.why
               : QString();
}

bool LatestValues::complete() const {
    return std::all_of(m_entries.begin(), m_entries.end(),
                       [](const auto& e) { return e.second.logged.has_value(); });
}

std::vector<double> LatestValues::values() const {
    std::vector<double> v;
    v.reserve(m_selection.size());
    for (const int parameter : m_selection) {
        // at() cannot miss, because select builds the entries from the same list as m_selection.
        v.push_back(m_entries.at(parameter).logged.value_or(kNotLogged));
    }
    return v;
}

std::optional<double> LatestValues::shown(int parameter) const {
    const auto entry = m_entries.find(parameter);
    return entry != m_entries.end() ? entry->second.shown : std::nullopt;
}

void LogLines::push(const QString& line) {
    // Once a ninth line is pushed, all lines shift up one and the last slot is emptied, so the
    // view keeps the newest eight lines.
    m_slots.at(static_cast<size_t>(m_index)) = line;
    ++m_index;
    if (m_index > 8) {
        for (size_t i = 0; i < 8; ++i) {
            m_slots.at(i) = m_slots.at(i + 1);
        }
        m_index = 8;
        m_slots.at(8).clear();
    }
}

QString LogLines::text() const {
    QString all;
    for (const QString& slot : m_slots) {
        all += slot;
    }
    return all;
}

QString logLine(const QDateTime& time, const std::vector<double>& values) {
    QString line = time.toString(QStringLiteral("M/d/yy HH:mm:ss")) + QStringLiteral("  ");
    for (const double v : values) {
        // Each line ends with CRLF because text() simply joins the slots.
        line += (isNotLogged(v) ? QStringLiteral("----") : tables::MaskFormat(v, u"0.0")) +
                QStringLiteral("  ");
    }
    return line + QStringLiteral("\r\n");
}

QDateTime rowTime(const QDateTime& now) {
    const QTime t = now.time();
    QDateTime whole = now;
    // Milliseconds are dropped, so rows carry whole seconds.
    whole.setTime(QTime(t.hour(), t.minute(), t.second()));
    return whole;
}

double spreadsheetSerial(const QDateTime& time) {
    // A serial is the number of days since 30 Dec 1899 plus the fraction of the day, so noon on 31
    // Dec 1899 is 1.5.
    static const QDate kEpoch(1899, 12, 30);
    return static_cast<double>(kEpoch.daysTo(time.date())) +
           static_cast<double>(time.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace logger
