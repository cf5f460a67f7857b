#pragma once

// Keeps what the link reports, for tests that run it against the software meter.

#include "link/LinkEvent.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace linktest {

// Keeps the link's events for a test; the link reports them from its own thread, just after
// the caller has its result.
class Recorder : public meterlink::LinkEventSink {
public:
    void linkEvent(const meterlink::LinkEvent& event) override {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }

    // The events of one kind so far, once there are `count` of them (or after 5 s).
    std::vector<meterlink::LinkEvent> waitFor(meterlink::LinkEvent::Kind kind,
                                              std::size_t count = 1) {
        for (int i = 0; i < 1000; ++i) {
            if (const auto found = of(kind); found.size() >= count) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return of(kind);
    }

    void clear() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    std::vector<meterlink::LinkEvent> of(meterlink::LinkEvent::Kind kind) {
        std::lock_guard lock(m_mutex);
        std::vector<meterlink::LinkEvent> found;
        for (const meterlink::LinkEvent& e : m_events) {
            if (e.kind == kind) {
                found.push_back(e);
            }
        }
        return found;
    }

    std::mutex m_mutex;
    std::vector<meterlink::LinkEvent> m_events;
};

} // namespace linktest
