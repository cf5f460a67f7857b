/*
 * Table models for the history window: one lists meters with serial, run count and last date, the
 * other lists one meter's runs across seven columns. Both are flat tables that answer zero rows
 * and columns under any valid parent, and they build each cell's text only when a view asks for
 * it. The meters model owns its vector and replaces it with a model reset; the runs model only
 * points at a vector held elsewhere.
 */
#include "validation/HistoryModels.h"

#include "validation/HistoryPlot.h"

#include <QBrush>
#include <QLocale>

namespace validation {

namespace {

// Dates and times in the order that sorts: the runs of many years read at a glance. As the
// record wrote them, without making a local date-time, which asks the time zone rules.
QString dateTimeText(const HistoryRecord& r) {
    // An ISO date, a space and a 24-hour time, so the text sorts in time order.
    return r.date.toString(Qt::ISODate) + u' ' + r.time.toString(u"HH:mm:ss");
}

} // namespace

QString serialText(const QString& serial) {
    // An empty serial is shown as a placeholder, in the tables and in the PDF title alike.
    return serial.isEmpty() ? QStringLiteral("(no serial number)") : serial;
}

void HistoryMetersModel::setMeters(std::vector<MeterSummary> meters) {
    // The reset tells attached views to drop every row and read the new ones.
    beginResetModel();
    m_meters = std::move(meters);
    endResetModel();
}

const MeterSummary* HistoryMetersModel::meter(int row) const {
    // Out-of-range rows, negative ones included, give nullptr instead of throwing; data relies on
    // this for invalid indexes, whose row is -1.
    return row >= 0 && row < rowCount() ? &m_meters.at(static_cast<std::size_t>(row)) : nullptr;
}

// A linear search that returns the first row with this serial, or -1 when none matches.
int HistoryMetersModel::rowOf(const QString& serial) const {
    for (std::size_t i = 0; i < m_meters.size(); ++i) {
        if (m_meters[i].serial == serial) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int HistoryMetersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_meters.size());
}

int HistoryMetersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant HistoryMetersModel::data(const QModelIndex& index, int role) const {
    const MeterSummary* m = meter(index.row());
    if (m == nullptr) {
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() == 1) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case 0:
        return serialText(m->serial);
    case 1:
        // QLocale formats with the user's group separator, so 12345 runs can show as "12,345".
        return QLocale().toString(m->runs);
    default:
        // Column 2 shows only the date of the last run, in ISO form.
        return m->last.date().toString(Qt::ISODate);
    }
}

QVariant HistoryMetersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const titles[] = {"Serial", "Runs", "Last date"};
    return QLatin1String(titles[section]);
}

// Only the pointer is kept, so the vector must outlive the model or setRuns must be called again
// first. Any change to the vector's size needs another setRuns before views learn of it.
void HistoryRunsModel::setRuns(const std::vector<HistoryRecord>* runs) {
    beginResetModel();
    m_runs = runs;
    endResetModel();
}

int HistoryRunsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || m_runs == nullptr ? 0 : static_cast<int>(m_runs->size());
}

int HistoryRunsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 7;
}

QVariant HistoryRunsModel::data(const QModelIndex& index, int role) const {
    // With no runs set the model is empty, and every cell is an empty QVariant.
    if (m_runs == nullptr || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const HistoryRecord& r = m_runs->at(static_cast<std::size_t>(index.row()));
    if (role == Qt::ForegroundRole && index.column() == 2) {
        // Only the verdict column is coloured, with the same colour the chart gives the run's
        // marker.
        return QBrush(verdictColour(verdictKind(r.verdict)));
    }
    if (role == Qt::TextAlignmentRole && index.column() == 1) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case 0:
        return dateTimeText(r);
    case 1:
        // Two decimals in the user's locale: 0.456 shows as "0.46", or "0,46" with a comma
        // separator.
        return QLocale().toString(r.value, 'f', 2);
    case 2:
        // trimmed removes the spaces around the recorded verdict.
        return r.verdict.trimmed();
    case 3:
        return r.temperature;
    case 4:
        return r.performedBy;
    case 5:
        return r.tag;
    default:
        return r.comments;
    }
}

QVariant HistoryRunsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const titles[] = {"Date and time", "Z-Test value", "Verdict", "Temperature",
                                         "Performed by",  "Tag",          "Comments"};
    return QLatin1String(titles[section]);
}

} // namespace validation
