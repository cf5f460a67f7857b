#include "visit/LinkWatch.h"

#include "app/Alarms.h"
#include "link/Protocol.h"

namespace visit {

namespace {

constexpr int kAlarmWordParameter = 106;
// Every condition the alarm word can hold gets a line.
constexpr int kAllAlarms = 16;

bool readsAlarmWord(const meterlink::LinkEvent& event) {
    return event.kind == meterlink::LinkEvent::Kind::Exchange && event.ok() &&
           event.request.startsWith(u'R') &&
           meterlink::requestParameter(event.request.toLatin1()) == kAlarmWordParameter;
}

// No meter answered: the cable may be on its way to another one.
bool goesUnanswered(const meterlink::LinkEvent& event) {
    using Result = meterlink::LinkEvent::Result;
    return event.result == Result::Timeout || event.result == Result::DeviceGone;
}

} // namespace

void LinkWatch::linkEvent(const meterlink::LinkEvent& event) {
    using Kind = meterlink::LinkEvent::Kind;
    const bool newPort = event.kind == Kind::PortOpened || event.kind == Kind::PortFollowed;
    bool answersAgain = false;
    {
        std::lock_guard lock(m_mutex);
        if (event.kind == Kind::PortLost ||
            (event.kind == Kind::Exchange && goesUnanswered(event))) {
            m_silent = true;
        } else if (event.kind == Kind::Exchange && event.ok() && m_silent) {
            m_silent = false;
            answersAgain = true; // this very reply may come from another meter
        }
        if ((newPort || answersAgain) && m_trace != nullptr) {
            m_holding = true; // the meter on this port may be another one
        }
        if (m_holding) {
            if (m_held.size() < kMaxHeld) {
                m_held.push_back(event);
            }
        } else if (m_trace != nullptr) {
            m_trace->linkEvent(event);
        }
    }
    if (newPort || answersAgain) {
        emit meterMayHaveChanged();
    }
    if (readsAlarmWord(event)) {
        QStringList alarms;
        const app::AlarmUpdate update =
            app::decodeAlarms(true, event.reply, app::AlarmWording::MainWindow, kAllAlarms);
        for (const app::AlarmLine& line : update.lines) {
            if (line.colour == app::AlarmLine::Colour::Red) {
                alarms << line.text;
            }
        }
        // An alarm word that holds none notes nothing: it does not travel to the window, which
        // would wake with each live refresh for it.
        if (!alarms.isEmpty()) {
            emit alarmsRead(alarms, QDateTime::fromMSecsSinceEpoch(event.wallMs));
        }
    }
}

void LinkWatch::setTrace(meterlink::LinkEventSink* trace) {
    std::lock_guard lock(m_mutex);
    m_trace = trace;
    if (trace == nullptr) {
        m_holding = false;
        m_held.clear();
    }
}

void LinkWatch::release(bool toTrace) {
    std::lock_guard lock(m_mutex);
    if (toTrace && m_trace != nullptr) {
        for (const meterlink::LinkEvent& event : m_held) {
            m_trace->linkEvent(event);
        }
    }
    m_held.clear();
    m_holding = false;
}

} // namespace visit
