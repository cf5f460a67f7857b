#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>

namespace meterlink {

struct Outcome {
    bool ok = false;
    QByteArray reply; // reply line without CR and checksum
};

using OutcomePromise = std::shared_ptr<std::promise<Outcome>>;

// The event-driven side of the link: a queue of jobs, one on the wire at a time. Lives on the
// link's thread; everything here runs there.
class LinkEngine : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, WaitingForReply, RetryPause, Held, HeldWaiting, Probing };

    struct Job {
        enum class Kind { Command, Open, Close, Probe, Hold };
        Kind kind = Kind::Command;
        QByteArray request;
        QString device;
        std::chrono::milliseconds wait{0};
        int attempt = 0;
        OutcomePromise done;
    };

    LinkEngine();

    void enqueue(Job job);
    // Fails every queued and running job; later jobs fail at once.
    void abortAll();

    // Steps of a held exchange.
    void heldSend(const QByteArray& request);
    void heldReceive(OutcomePromise done);
    void release();

    std::atomic<bool> checksumDisabled{false};
    std::atomic<bool> busy{false};
    std::atomic<long long> wireBytes{0};
    std::atomic<long long> goodReplies{0}; // exchanges that ended with a valid reply

private:
    void next();
    void startAttempt();
    bool sendRequest(const QByteArray& request);
    void onReadyRead();
    void onReplyTimeout();
    void receiveReply();
    void attemptFailed();
    void finish(Outcome outcome);
    bool openLinkPort(const QString& device);
    static void configure(QSerialPort& port, const QString& device);
    void onPortError(QSerialPort::SerialPortError error);

    void startProbe();
    void onProbeReadyRead();
    void endProbe();

    QSerialPort m_port{this};
    QSerialPort m_probePort{this};
    QTimer m_replyTimer{this};
    QTimer m_retryTimer{this};
    QTimer m_probeTimer{this};
    State m_state = State::Idle;
    std::deque<Job> m_queue;
    Job m_current;
    bool m_hasCurrent = false;
    bool m_aborted = false;
    QString m_device; // reopened by the next request after the port was lost

    QByteArray m_rxAssembly;
    QByteArray m_lastReply;
    bool m_replyComplete = false;
    OutcomePromise m_heldWaiter;
    Outcome m_heldResult;
    bool m_heldResultReady = false;

    QByteArray m_probeAssembly;
    QByteArray m_probeLast;
};

} // namespace meterlink
