#pragma once

#include "link/LinkEvent.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>

namespace app {

class LinkMonitor;

// The trace window's rows: the link's last exchanges, taken from the monitor's ring a batch
// at a time, so the link never waits for the view.
class TraceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // True for an exchange that failed.
    static constexpr int kFailedRole = Qt::UserRole + 1;

    explicit TraceModel(LinkMonitor& monitor, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // While paused the rows stay as they are; the ring goes on recording, and resuming shows
    // what it holds by then.
    void setPaused(bool paused);
    [[nodiscard]] bool paused() const { return m_paused; }
    // Forgets the rows, here and in the ring.
    void clear();
    // Takes the rows recorded since the last call (nothing while paused).
    void pull();

    [[nodiscard]] const meterlink::LinkEvent& event(int row) const;
    // The column titles and every row, one line each, as in a trace file.
    [[nodiscard]] QString text() const;

private:
    LinkMonitor& m_monitor;
    std::deque<meterlink::LinkEvent> m_rows;
    std::uint64_t m_next = 0;
    bool m_paused = false;
};

} // namespace app
