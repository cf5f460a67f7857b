#pragma once

#include "link/LinkEvent.h"

#include <QFile>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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

    // The first write error since the file was opened ("No space left on device", a file whose
    // folder was removed); empty while every row is written. Nothing more is written after it:
    // a trace with a hole would pass for a whole one.
    [[nodiscard]] QString error() const;
    // Called once, on the writer's thread, when the first write error happens; it must return
    // quickly and must not call back into this file. Once a new handler (or none) is set, the
    // old one is not called again.
    void setErrorHandler(std::function<void(const QString&)> handler);

    void linkEvent(const LinkEvent& event) override;

private:
    void writeRows();
    void failed(const QString& why);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<LinkEvent> m_waiting;
    std::size_t m_leftOut = 0;
    bool m_stopping = false;
    bool m_open = false;
    QString m_error;
    std::function<void(const QString&)> m_onError;
    QString m_path;
    QFile m_file; // the writer's own while the file is open
    std::thread m_writer;
};

} // namespace meterlink
