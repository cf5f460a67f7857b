#pragma once

#include "link/LinkEvent.h"

#include <QFile>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace meterlink {

// Writes the link's trace to a file, one row a line. A thread of its own writes and flushes
// the rows as they come, so the link never waits for a disk and the file holds everything up
// to a crash or a pulled plug. It may be attached to a running link and detached again at any
// time (a service visit records a part of a run).
class TraceFile : public LinkEventSink {
public:
    // Rows waiting for a disk that does not keep up; more are counted and left out.
    static constexpr std::size_t kMaxWaiting = 10000;

    TraceFile() = default;
    ~TraceFile() override;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    enum class Start { Empty, Append };

    // Creates or empties the file and writes the column titles, or goes on at the end of a
    // trace written before (the titles only when the file is new or empty); false with the
    // reason when the file cannot be written.
    [[nodiscard]] bool open(const QString& path, QString* error = nullptr,
                            Start start = Start::Empty);
    // Writes the rows still waiting, then closes the file.
    void close();
    [[nodiscard]] bool isOpen() const;

    void linkEvent(const LinkEvent& event) override;

private:
    void writeRows();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<LinkEvent> m_waiting;
    std::size_t m_leftOut = 0;
    bool m_stopping = false;
    bool m_open = false;
    QFile m_file; // the writer's own while the file is open
    std::thread m_writer;
};

} // namespace meterlink
