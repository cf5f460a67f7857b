#pragma once

#include "link/LinkEvent.h"
#include "link/LinkHealth.h"
#include "link/TraceRing.h"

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
class LinkMonitor : public QObject, public meterlink::LinkEventSink {
    Q_OBJECT
public:
    static constexpr auto kBatch = std::chrono::milliseconds(50);

    explicit LinkMonitor(std::size_t traceRows = meterlink::TraceRing::kCapacity,
                         QObject* parent = nullptr);

    void linkEvent(const meterlink::LinkEvent& event) override;

    [[nodiscard]] meterlink::LinkHealthSnapshot health() const;
    [[nodiscard]] meterlink::TraceRing& trace() { return m_trace; }

signals:
    void changed();

private:
    mutable std::mutex m_mutex;
    meterlink::LinkHealth m_health;
    meterlink::TraceRing m_trace;
    std::atomic<bool> m_pending{false};
    QTimer m_batch;
};

} // namespace app
