#pragma once

#include "link/LinkBatch.h"
#include "link/LinkEvent.h"
#include "link/PortIdentity.h"

#include <QByteArray>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcLink)

namespace meterlink {

// The meter speaks printable ASCII. Any other character keeps its UTF-8 bytes, which the engine
// refuses to send; Latin-1 would have turned "€" into a "?" that reaches the meter.
inline QByteArray wireText(const QString& text) {
    return text.toUtf8();
}

struct Outcome {
    // Most jobs end with a result and a reply alone.
    Outcome(bool ok = false, QByteArray reply = {}, QString error = {})
        : ok(ok), reply(std::move(reply)), error(std::move(error)) {}

    bool ok = false;
    QByteArray reply; // reply line without CR and checksum
    QString error;    // a port that would not open: the system's reason
};

using OutcomePromise = std::shared_ptr<std::promise<Outcome>>;

class LinkEngine;

// Runs `f` on the engine's thread, after what is already queued there. Every call the engine
// gets from its event queue comes this way, so that it knows whether any are waiting.
template <typename F>
void onEngine(LinkEngine* engine, F&& f, Qt::ConnectionType type = Qt::QueuedConnection);

// The event-driven side of the link: a queue of jobs, one on the wire at a time. Lives on the
// link's thread; everything here runs there.
class LinkEngine : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, WaitingForReply, RetryPause, Held, HeldWaiting, Probing };

    // Requests of one conversation run back to back; `replies` grows as each one ends.
    struct Batch {
        BatchItems items;
        BatchReplies replies;
        std::shared_ptr<std::promise<BatchReplies>> done;
    };

    struct Job {
        enum class Kind { Command, Open, Close, Probe, Hold };
        Kind kind = Kind::Command;
        QByteArray request;
        QString device;
        std::chrono::milliseconds wait{0};
        int attempt = 0;
        OutcomePromise done;
        // The link's own check of the meter after a reopen: it goes out while others wait.
        bool check = false;
        std::function<void(const Outcome&)> then; // on the link's thread, after the event
        // A batch: `request` is its item on the wire.
        std::shared_ptr<Batch> batch;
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
    std::atomic<int> waitingCalls{0};      // posted by onEngine and not run yet

    // Consumers of the link's events; safe from any thread. After detach returns, the sink is
    // not called again.
    void attach(LinkEventSink* sink);
    void detach(LinkEventSink* sink);
    void setPortLister(PortLister lister) { m_lister = std::move(lister); }
    // The meter a reopened port must lead to; an empty identity checks nothing.
    void setExpectedMeter(MeterIdentity meter) { m_expected = std::move(meter); }
    // The user takes the meter behind the port as it is: requests go out again.
    void acceptMeter();

private:
    void next();
    // Starts the current job's attempt; true when the attempt ended its batch item at once (a
    // reply read when due, a cable that is out) and the caller goes on with the queue.
    bool attemptNow();
    void startAttempt();
    // The next item of the current batch to go out, past those whose condition says no; false
    // when none is left and the batch has its replies.
    bool takeBatchItem();
    // Ends a job that will not run: its caller hears a failure.
    static void failJob(Job& job);
    bool sendRequest(const QByteArray& request);
    bool writeToPort(const QByteArray& out);
    // After the write of a request whose reply length is known: waits until such a reply can
    // have come off the line and takes what is there.
    void readWhenDue(qsizetype requestBytes);
    void onReadyRead();
    void takeInput(const QByteArray& data);
    void onReplyTimeout();
    void receiveReply();
    void attemptFailed();
    void finish(Outcome outcome);
    void finishBatchItem(Outcome outcome, const LinkEvent& event);
    bool openLinkPort(const QString& device);
    static void configure(QSerialPort& port, const QString& device);
    void onPortError(QSerialPort::SerialPortError error);

    void publish(const LinkEvent& event);
    void publishPort(LinkEvent::Kind kind, const QString& device);
    [[nodiscard]] LinkEvent exchangeEvent(bool ok, const QByteArray& request,
                                          const QByteArray& reply, int attempts) const;
    void portLost();
    void watchLostPort();
    void reportReopenFailure();
    // Opens the lost port again where it may be found (its old name, or where its unique
    // identity is now); the meter behind it is checked before any other request.
    bool reopenLost();
    // Puts the check of the meter at the head of the queue, when one is due.
    void startCheck();
    void checkRead(const Outcome& outcome, bool serial);
    [[nodiscard]] bool checkQueued() const;
    // Another meter, or none that answers: nothing goes out until the user chooses.
    void stopForOtherMeter(const QString& serial);
    // A command that is not let on the wire while the link is stopped.
    void refuseCurrent();

    void startProbe();
    void onProbeReadyRead();
    void endProbe();

    QSerialPort m_port{this};
    QSerialPort m_probePort{this};
    QTimer m_replyTimer{this};
    QTimer m_retryTimer{this};
    QTimer m_probeTimer{this};
    QTimer m_watchTimer{this}; // looks for a lost device to come back
    State m_state = State::Idle;
    std::deque<Job> m_queue;
    Job m_current;
    bool m_hasCurrent = false;
    bool m_aborted = false;
    QString m_device; // reopened by the next request after the port was lost
    PortLister m_lister = systemPorts;
    PortIdentity m_identity;       // of m_device, when it has one
    bool m_identityUnique = false; // no other port had m_identity when m_device was opened
    MeterIdentity m_expected;
    bool m_checkDue = false; // reopened: the meter is checked before any other request
    QString m_checkedSerial; // read by the check under way
    bool m_checkedSerialOk = false;
    bool m_stopped = false; // another meter: no request goes out until the user chooses
    bool m_lost = false;    // the open port went away; m_watchTimer waits for it
    bool m_gone = false;    // the port of the attempt in progress went away under it
    QString m_openError;    // why the last open failed
    QString m_reopenError;  // the failed reopen of a lost device last reported

    QHash<QByteArray, qsizetype> m_replyLengths; // of the last good reply to each read
    QByteArray m_rxAssembly;
    QByteArray m_lastReply;
    bool m_replyComplete = false;
    bool m_readingNow = false; // a reply read when due is being taken
    // A batch item ended while its attempt was being started: whoever started it goes on with
    // the queue, rather than each item starting the next one deeper in the stack (a long batch
    // with the cable out would otherwise use up the thread's stack).
    bool m_starting = false;
    bool m_resume = false;
    OutcomePromise m_heldWaiter;
    Outcome m_heldResult;
    bool m_heldResultReady = false;
    QByteArray m_heldRequest;

    // The exchange in progress, for its event.
    std::chrono::steady_clock::time_point m_exchangeStart;
    qint64 m_exchangeWallMs = 0;
    LinkEvent::Result m_attemptResult = LinkEvent::Result::Ok;
    QByteArray m_received; // what the last attempt received
    bool m_overflow = false;

    std::mutex m_sinksMutex;
    std::vector<LinkEventSink*> m_sinks;

    QByteArray m_probeAssembly;
    QByteArray m_probeLast;
};

template <typename F> void onEngine(LinkEngine* engine, F&& f, Qt::ConnectionType type) {
    ++engine->waitingCalls;
    QMetaObject::invokeMethod(
        engine,
        [engine, f = std::forward<F>(f)]() mutable {
            --engine->waitingCalls;
            f();
        },
        type);
}

} // namespace meterlink
