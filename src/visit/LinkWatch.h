#pragma once

#include "link/LinkEvent.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <mutex>

namespace visit {

// What an open visit hears from the link: every reply to the alarm word, whichever window asked
// for it, every change of the port, and the link answering again after it went silent (a cable
// moved to another meter behind the same adapter gives no port event). It passes the exchanges
// on to the visit's trace; after either of those it holds them back until the visit knows
// whether the meter there is its own. The signals come on the watch's own thread.
class LinkWatch : public QObject, public meterlink::LinkEventSink {
    Q_OBJECT
public:
    // Exchanges held back while the meter is asked who it is; more are left out.
    static constexpr std::size_t kMaxHeld = 10000;

    explicit LinkWatch(QObject* parent = nullptr) : QObject(parent) {}

    // On the link's thread.
    void linkEvent(const meterlink::LinkEvent& event) override;

    // The trace the exchanges go to; nullptr for none. Once it returns, a trace set before gets
    // nothing more.
    void setTrace(meterlink::LinkEventSink* trace);
    // After meterMayHaveChanged: what was held back goes to the trace (the meter is the visit's)
    // or is dropped, and the exchanges go to the trace directly again.
    void release(bool toTrace);

signals:
    // The alarms an answered alarm word holds, when it holds any, and when it was read.
    void alarmsRead(const QStringList& alarms, const QDateTime& at);
    // The port changed, or the link answers again after it went silent.
    void meterMayHaveChanged();

private:
    std::mutex m_mutex;
    meterlink::LinkEventSink* m_trace = nullptr;
    bool m_holding = false;
    bool m_silent = false; // the last exchange went unanswered
    std::deque<meterlink::LinkEvent> m_held;
};

} // namespace visit
