#pragma once

#include "link/LinkEvent.h"
#include "link/LinkHealth.h"
#include "link/TraceRing.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>

namespace app {

// The program's view of the link: its health for the status line and the ring of its last
// exchanges for the trace window, both fed by the link's events. The events arrive on the
// link's thread; `changed` is emitted on the monitor's own thread, once for each batch of
// events, so the windows redraw at most a few times a second however busy the link is.
//
// An event that changes what the status line says (a failure, a lost or reopened port, the
// first answer after failures) wakes the monitor's thread and is shown within kBatch. An
// answered exchange only moves the counters and the trace: it does not wake the thread, which
// shows it just before it next goes to sleep (a conversation's result wakes it soon enough),
// and at the latest after kLatest.
class LinkMonitor : public QObject, public meterlink::LinkEventSink {
    Q_OBJECT
public:
    static constexpr auto kBatch = std::chrono::milliseconds(50);
    static constexpr auto kLatest = std::chrono::milliseconds(1000);

    explicit LinkMonitor(std::size_t traceRows = meterlink::TraceRing::kCapacity,
                         QObject* parent = nullptr);

    void linkEvent(const meterlink::LinkEvent& event) override;

    [[nodiscard]] meterlink::LinkHealthSnapshot health() const;
    // The trace file of the run stopped on a write error (from any thread); shown with the
    // link's health from the next batch on.
    void traceStopped(const QString& why);
    // Why the trace file stopped; empty while it writes, or when there is none.
    [[nodiscard]] QString traceError() const;
    [[nodiscard]] meterlink::TraceRing& trace() { return m_trace; }

signals:
    void changed();

private:
    void beforeSleep();
    void wake();
    void show();

    mutable std::mutex m_mutex;
    meterlink::LinkHealth m_health;
    QString m_traceError;
    meterlink::TraceRing m_trace;
    std::atomic<bool> m_unshown{false};  // events since `changed` was last emitted
    std::atomic<bool> m_woken{false};    // a wake-up for the batch is on its way
    std::atomic<bool> m_sweeping{false}; // m_sweep runs: quiet events will be shown
    bool m_lazy = false;                 // the thread tells when it goes to sleep
    QTimer m_batch;
    QTimer m_sweep;
    QElapsedTimer m_lastShown;
};

} // namespace app
