#include "app/LinkMonitor.h"

#include <QAbstractEventDispatcher>

namespace app {

LinkMonitor::LinkMonitor(std::size_t traceRows, QObject* parent)
    : QObject(parent), m_trace(traceRows) {
    m_batch.setSingleShot(true);
    connect(&m_batch, &QTimer::timeout, this, &LinkMonitor::show);
    m_sweep.setSingleShot(true);
    m_sweep.setInterval(kLatest);
    connect(&m_sweep, &QTimer::timeout, this, [this] {
        // Quiet from here on: the next event wakes the thread again. (Cleared before the look
        // at m_unshown, so that an event in between is either seen here or wakes the thread.)
        m_sweeping = false;
        if (m_unshown) {
            show();
        }
    });
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &LinkMonitor::beforeSleep);
        m_lazy = true;
    }
}

void LinkMonitor::linkEvent(const meterlink::LinkEvent& event) {
    bool urgent = true;
    {
        std::lock_guard lock(m_mutex);
        const auto before = m_health.snapshot().state;
        m_health.apply(event);
        urgent = !m_lazy || event.kind != meterlink::LinkEvent::Kind::Exchange ||
                 event.result != meterlink::LinkEvent::Result::Ok ||
                 m_health.snapshot().state != before;
    }
    m_trace.linkEvent(event);
    m_unshown = true;
    if (urgent || !m_sweeping) {
        wake();
    }
}

void LinkMonitor::wake() {
    if (!m_woken.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_batch.isActive()) {
                    m_batch.start(kBatch);
                }
            },
            Qt::QueuedConnection);
    }
}

void LinkMonitor::traceStopped(const QString& why) {
    {
        std::lock_guard lock(m_mutex);
        m_traceError = why;
    }
    m_unshown = true;
    wake();
}

QString LinkMonitor::traceError() const {
    std::lock_guard lock(m_mutex);
    return m_traceError;
}

void LinkMonitor::beforeSleep() {
    // Not more often than a batch: what comes sooner waits for the batch timer.
    if (!m_unshown) {
        return;
    }
    const auto since =
        std::chrono::milliseconds(m_lastShown.isValid() ? m_lastShown.elapsed() : kBatch.count());
    if (since >= kBatch) {
        show();
    } else if (!m_batch.isActive()) {
        m_woken = true;
        m_batch.start(kBatch - since);
    }
}

void LinkMonitor::show() {
    // A batch under way has nothing left to show; events from here on start the next one.
    m_batch.stop();
    m_woken = false;
    m_unshown = false;
    m_lastShown.start();
    // Quiet events from now on are shown at the latest when this runs out.
    m_sweeping = true;
    m_sweep.start();
    emit changed();
}

meterlink::LinkHealthSnapshot LinkMonitor::health() const {
    std::lock_guard lock(m_mutex);
    return m_health.snapshot();
}

} // namespace app
