/*
 * Writes link events to a file through a writer thread of its own. linkEvent only queues each
 * event under the mutex and wakes the writer. writeRows takes the whole queue at once, formats it
 * with traceLine, and writes and flushes it without holding the lock. open starts the writer only
 * after the file is open and its titles are written. close sets the stop flag and joins the writer
 * once it has written what remains. The first write error is kept by failed, which drops the
 * waiting rows and stops all writing until the next open.
 */
#include "link/TraceFile.h"

#include <QFileInfo>

#include <utility>
#include <vector>

namespace meterlink {

// Joining here matters: a std::thread that is still joinable when destroyed ends the program.
TraceFile::~TraceFile() {
    close();
}

// Closing first stops and joins any earlier writer before m_file gets a new name.
bool TraceFile::open(const QString& path, QString* error, Start start) {
    close();
    m_file.setFileName(path);
    const QIODevice::OpenMode mode =
        start == Start::Append ? QIODevice::Append : QIODevice::Truncate;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Text | mode)) {
        if (error != nullptr) {
            *error = m_file.errorString();
        }
        return false;
    }
    // Appending to a non-empty trace keeps its existing titles; a new or truncated file gets them
    // once.
    if (m_file.size() == 0) {
        const QByteArray header = traceHeaderLine().toUtf8() + '\n';
        // A full disk or device refuses the first line already: say so now, not at the end.
        if (m_file.write(header) != header.size() || !m_file.flush()) {
            if (error != nullptr) {
                *error = m_file.errorString();
            }
            m_file.close();
            return false;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_stopping = false;
        m_leftOut = 0;
        m_error.clear();
        // The absolute path stays valid for the writer's existence check even if the working
        // directory changes later.
        m_path = QFileInfo(path).absoluteFilePath();
    }
    m_writer = std::thread([this] { writeRows(); });
    return true;
}

// The stop flag is set under the lock and then signalled, so the writer cannot miss it. The join
// means m_file is closed only after the writer's last batch has been written.
void TraceFile::close() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_open) {
            return;
        }
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
    m_file.close();
    // m_open stays true until after the join. Meanwhile m_stopping makes linkEvent turn events
    // away.
    std::lock_guard lock(m_mutex);
    m_open = false;
}

bool TraceFile::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

QString TraceFile::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void TraceFile::setErrorHandler(std::function<void(const QString&)> handler) {
    std::lock_guard lock(m_mutex);
    m_onError = std::move(handler);
}

void TraceFile::failed(const QString& why) {
    // Told under the lock, so a handler taken away is never called afterwards.
    std::lock_guard lock(m_mutex);
    // Only the first error counts. Waiting rows are dropped because nothing more will be written.
    if (!m_error.isEmpty()) {
        return;
    }
    m_error = why;
    m_waiting.clear();
    if (m_onError) {
        m_onError(why);
    }
}

void TraceFile::linkEvent(const LinkEvent& event) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_open || m_stopping || !m_error.isEmpty()) {
            return;
        }
        // At kMaxWaiting (10000) waiting rows, further events are only counted, and the count is
        // reported in the next batch.
        if (m_waiting.size() >= kMaxWaiting) {
            ++m_leftOut;
            return;
        }
        m_waiting.push_back(event);
    }
    // The notify comes after the lock is released, so the woken writer does not block on it at
    // once.
    m_wake.notify_one();
}

void TraceFile::writeRows() {
    std::vector<LinkEvent> rows;
    for (;;) {
        std::size_t leftOut = 0;
        bool stopping = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            rows.assign(std::make_move_iterator(m_waiting.begin()),
                        std::make_move_iterator(m_waiting.end()));
            m_waiting.clear();
            // The swap takes the count of rows left out and resets the shared counter to zero in
            // one step.
            std::swap(leftOut, m_leftOut);
            // The stop flag is read in the same locked step as the rows, so the final batch holds
            // every event queued before close.
            stopping = m_stopping;
        }
        QByteArray text;
        if (leftOut > 0) {
            text += "# " + QByteArray::number(static_cast<qulonglong>(leftOut)) +
                    " rows left out: the disk did not keep up\n";
        }
        for (const LinkEvent& row : rows) {
            text += traceLine(row).toUtf8() + '\n';
        }
        // Once an error is recorded, later batches are discarded rather than leaving a hole in the
        // file.
        if (!text.isEmpty() && error().isEmpty()) {
            if (m_file.write(text) != text.size() || !m_file.flush()) {
                failed(m_file.errorString());
            } else if (!QFileInfo::exists(m_path)) {
                // Still written, but to a file no one can find any more.
                failed(QStringLiteral("%1 was removed").arg(m_path));
            }
        }
        if (stopping) {
            return;
        }
    }
}

} // namespace meterlink
