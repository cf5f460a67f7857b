/*
 * Mirrors the monitor's trace ring as a table for the trace window. On each `changed`, pull
 * fetches the events after the cursor m_next, drops the oldest rows to make room and appends the
 * new ones with row insert signals. While paused, pull does nothing and the cursor stays put, so
 * resuming through setPaused pulls everything since the old cursor. Cells, headers and the text
 * export all come from the trace formatting functions.
 */
#include "app/TraceModel.h"

#include "app/LinkMonitor.h"

#include <vector>

namespace app {

TraceModel::TraceModel(LinkMonitor& monitor, QObject* parent)
    : QAbstractTableModel(parent), m_monitor(monitor) {
    connect(&monitor, &LinkMonitor::changed, this, &TraceModel::pull);
    // Pulled once at construction, so rows already in the ring appear at once.
    pull();
}

int TraceModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TraceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : meterlink::kTraceColumns;
}

QVariant TraceModel::data(const QModelIndex& index, int role) const {
    // Also guards against a row number past the stored rows.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const meterlink::LinkEvent& e = event(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return meterlink::traceField(e, static_cast<meterlink::TraceColumn>(index.column()), false);
    case Qt::ToolTipRole:
        // Only the Time column has a tooltip, taken from traceField's other form of the time.
        if (index.column() == static_cast<int>(meterlink::TraceColumn::Time)) {
            return meterlink::traceField(e, meterlink::TraceColumn::Time, true);
        }
        return {};
    case kFailedRole:
        // True only for exchanges that failed; other kinds of event are never flagged.
        return e.kind == meterlink::LinkEvent::Kind::Exchange && !e.ok();
    default:
        return {};
    }
}

QVariant TraceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < meterlink::kTraceColumns) {
        return meterlink::traceColumnTitles().at(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TraceModel::setPaused(bool paused) {
    m_paused = paused;
    pull();
}

void TraceModel::clear() {
    // Empties the ring as well as the rows, with a model reset.
    m_monitor.trace().clear();
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TraceModel::pull() {
    if (m_paused) {
        return;
    }
    std::vector<meterlink::LinkEvent> fresh;
    // rowsSince fills `fresh` and returns the cursor to continue from next time.
    m_next = m_monitor.trace().rowsSince(m_next, fresh);
    if (fresh.empty()) {
        return;
    }
    const std::size_t capacity = m_monitor.trace().capacity();
    if (m_rows.size() + fresh.size() > capacity) {
        // The oldest rows go first, as in the ring.
        const std::size_t drop = std::min(m_rows.size(), m_rows.size() + fresh.size() - capacity);
        if (drop > 0) {
            // Removal is signalled separately from, and before, the insertion, so views drop rows
            // before new ones arrive.
            beginRemoveRows({}, 0, static_cast<int>(drop) - 1);
            m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(drop));
            endRemoveRows();
        }
    }
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(fresh.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
    endInsertRows();
}

const meterlink::LinkEvent& TraceModel::event(int row) const {
    // at() throws std::out_of_range for a row outside the stored rows.
    return m_rows.at(static_cast<std::size_t>(row));
}

QString TraceModel::text() const {
    // The header line comes first, then one line per row, each ending with a newline.
    QString out = meterlink::traceHeaderLine() + u'\n';
    for (const meterlink::LinkEvent& e : m_rows) {
        out += meterlink::traceLine(e) + u'\n';
    }
    return out;
}

} // namespace app
