#include "app/LinkMonitor.h"

namespace app {

LinkMonitor::LinkMonitor(std::size_t traceRows, QObject* parent)
    : QObject(parent), m_trace(traceRows) {
    m_batch.setSingleShot(true);
    m_batch.setInterval(kBatch);
    connect(&m_batch, &QTimer::timeout, this, [this] {
        // Events from here on start the next batch.
        m_pending = false;
        emit changed();
    });
}

void LinkMonitor::linkEvent(const meterlink::LinkEvent& event) {
    {
        std::lock_guard lock(m_mutex);
        m_health.apply(event);
    }
    m_trace.linkEvent(event);
    if (!m_pending.exchange(true)) {
        QMetaObject::invokeMethod(&m_batch, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    }
}

meterlink::LinkHealthSnapshot LinkMonitor::health() const {
    std::lock_guard lock(m_mutex);
    return m_health.snapshot();
}

} // namespace app
