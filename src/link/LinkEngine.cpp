// The link's queue of jobs and its state: which job is on the wire, its attempts, and what the
// consumers of the link's events hear about each exchange.

#include "link/LinkEngine.h"

#include "link/Protocol.h"
#include "platform/Platform.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcLink, "kr420.link", QtWarningMsg)

namespace meterlink {

namespace {

using Clock = std::chrono::steady_clock;

// How often a lost port is looked for while it is away: a stat, and the port list when the
// adapter has an identity to follow it by.
constexpr auto kWatchInterval = std::chrono::milliseconds(250);

// Reads whose reply length is kept: every parameter, with room to spare.
constexpr qsizetype kKnownReplies = 2 * (kMaxParameter + 1);

} // namespace

LinkEngine::LinkEngine() {
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    m_probeTimer.setSingleShot(true);
    m_probeTimer.setTimerType(Qt::PreciseTimer);
    m_watchTimer.setInterval(kWatchInterval);
    connect(&m_watchTimer, &QTimer::timeout, this, &LinkEngine::watchLostPort);
    connect(&m_port, &QSerialPort::readyRead, this, &LinkEngine::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &LinkEngine::onPortError);
    connect(&m_replyTimer, &QTimer::timeout, this, &LinkEngine::onReplyTimeout);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::RetryPause && attemptNow()) {
            next();
        }
    });
    connect(&m_probePort, &QSerialPort::readyRead, this, &LinkEngine::onProbeReadyRead);
    connect(&m_probeTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Probing) {
            endProbe();
        }
    });
}

void LinkEngine::enqueue(Job job) {
    if (m_aborted) {
        failJob(job);
        return;
    }
    m_queue.push_back(std::move(job));
    next();
}

void LinkEngine::abortAll() {
    m_aborted = true;
    m_replyTimer.stop();
    m_retryTimer.stop();
    m_probeTimer.stop();
    m_watchTimer.stop();
    m_lost = false;
    m_checkDue = false;
    if (m_heldWaiter) {
        m_heldWaiter->set_value({});
        m_heldWaiter.reset();
    }
    if (m_hasCurrent) {
        failJob(m_current);
    }
    m_current = Job{};
    m_hasCurrent = false;
    for (auto& job : m_queue) {
        failJob(job);
    }
    m_queue.clear();
    m_state = State::Idle;
    busy = false;
    m_port.close();
    m_probePort.close();
}

void LinkEngine::next() {
    while (m_state == State::Idle && !m_hasCurrent && !m_queue.empty()) {
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        m_hasCurrent = true;
        switch (m_current.kind) {
        case Job::Kind::Open: {
            // The user's choice replaces a lost device that was waited for, and whatever meter
            // is behind it is the one to use.
            m_lost = false;
            m_watchTimer.stop();
            m_stopped = false;
            m_checkDue = false;
            std::erase_if(m_queue, [](const Job& job) { return job.check; });
            const bool opened = openLinkPort(m_current.device);
            if (!opened) {
                publishPort(LinkEvent::Kind::PortOpenFailed, m_current.device);
            }
            finish({opened, {}, opened ? QString() : m_openError});
            break;
        }
        case Job::Kind::Close:
            m_port.close();
            m_lost = false;
            m_watchTimer.stop();
            publishPort(LinkEvent::Kind::PortClosed, m_device);
            finish({true, {}});
            break;
        case Job::Kind::Probe:
            startProbe();
            return;
        case Job::Kind::Hold:
            busy = true;
            m_state = State::Held;
            m_current.done->set_value({true, {}});
            m_current.done.reset();
            return;
        case Job::Kind::Command:
            if (m_current.batch && !takeBatchItem()) {
                break;
            }
            if (m_stopped && !m_current.check) {
                refuseCurrent();
                break;
            }
            busy = true;
            m_current.attempt = 0;
            if (!attemptNow()) {
                return;
            }
            break; // the item ended at once: on with the queue
        }
    }
}

bool LinkEngine::attemptNow() {
    const bool outer = std::exchange(m_starting, true);
    startAttempt();
    m_starting = outer;
    return std::exchange(m_resume, false);
}

void LinkEngine::failJob(Job& job) {
    if (job.done) {
        job.done->set_value({});
        job.done.reset();
    }
    if (job.batch && job.batch->done) {
        job.batch->replies.resize(job.batch->items.size());
        job.batch->done->set_value(std::move(job.batch->replies));
        job.batch->done.reset();
    }
}

bool LinkEngine::takeBatchItem() {
    Batch& batch = *m_current.batch;
    while (batch.replies.size() < batch.items.size()) {
        const BatchItem& item = batch.items.at(batch.replies.size());
        if (item.when && !item.when(batch.replies)) {
            batch.replies.push_back({false, {}, true});
        } else if (m_stopped) {
            batch.replies.emplace_back(); // refused, as the single request would be
        } else {
            m_current.request = wireText(item.request);
            return true;
        }
    }
    const auto done = std::move(batch.done);
    BatchReplies replies = std::move(batch.replies);
    m_current = Job{};
    m_hasCurrent = false;
    if (done) {
        done->set_value(std::move(replies));
    }
    return false;
}

void LinkEngine::finish(Outcome outcome) {
    m_replyTimer.stop();
    m_retryTimer.stop();
    const bool exchange = m_hasCurrent && m_current.kind == Job::Kind::Command;
    const LinkEvent event =
        exchange ? exchangeEvent(outcome.ok, m_current.request, outcome.reply, m_current.attempt)
                 : LinkEvent{};
    if (exchange && m_current.batch) {
        finishBatchItem(std::move(outcome), event);
        return;
    }
    // The link is free before the caller hears the result.
    const OutcomePromise done = std::move(m_current.done);
    const auto then = std::move(m_current.then);
    const Outcome result = then ? outcome : Outcome{};
    m_current = Job{};
    m_hasCurrent = false;
    m_state = State::Idle;
    busy = false;
    if (done) {
        done->set_value(std::move(outcome));
    }
    // Reported after the caller has its result, so the consumers never hold up a conversation.
    if (exchange) {
        publish(event);
    }
    if (then) {
        then(result);
    }
    next();
}

void LinkEngine::finishBatchItem(Outcome outcome, const LinkEvent& event) {
    Job job = std::move(m_current);
    m_current = Job{};
    m_hasCurrent = false;
    m_state = State::Idle;
    busy = false;
    Batch& batch = *job.batch;
    batch.replies.push_back(
        {outcome.ok, outcome.ok ? QString::fromLatin1(outcome.reply) : QString()});
    if (batch.replies.size() == batch.items.size()) {
        const auto done = std::move(batch.done);
        done->set_value(std::move(batch.replies));
    } else if (m_readingNow && waitingCalls > 0) {
        // The reply was read when due, while this item was being started: the requests other
        // conversations posted meanwhile are not in the queue yet. The rest goes behind them once
        // they are; taken at once, the whole batch would run before any of them.
        job.attempt = 0;
        onEngine(this, [this, job = std::move(job)]() mutable { enqueue(std::move(job)); });
    } else {
        // The rest goes behind what other conversations asked for meanwhile, as it would had it
        // come one request at a time: a batch holds the wire for one exchange at most. With no
        // call waiting, that is the queue as it stands, and the next item goes out without a
        // turn of the event loop.
        job.attempt = 0;
        m_queue.push_back(std::move(job));
    }
    publish(event);
    if (m_starting) {
        m_resume = true;
    } else {
        next();
    }
}

void LinkEngine::attach(LinkEventSink* sink) {
    std::lock_guard lock(m_sinksMutex);
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) {
        m_sinks.push_back(sink);
    }
}

void LinkEngine::detach(LinkEventSink* sink) {
    std::lock_guard lock(m_sinksMutex);
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void LinkEngine::publish(const LinkEvent& event) {
    std::lock_guard lock(m_sinksMutex);
    for (LinkEventSink* sink : m_sinks) {
        sink->linkEvent(event);
    }
}

void LinkEngine::publishPort(LinkEvent::Kind kind, const QString& device) {
    LinkEvent event;
    event.kind = kind;
    event.wallMs = QDateTime::currentMSecsSinceEpoch();
    event.device = device;
    event.followable = kind == LinkEvent::Kind::PortOpened && m_identityUnique;
    if (kind == LinkEvent::Kind::PortOpenFailed) {
        event.error = m_openError;
    }
    publish(event);
}

LinkEvent LinkEngine::exchangeEvent(bool ok, const QByteArray& request, const QByteArray& reply,
                                    int attempts) const {
    LinkEvent event;
    event.result = ok ? LinkEvent::Result::Ok : m_attemptResult;
    event.wallMs = m_exchangeWallMs;
    event.duration =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_exchangeStart);
    event.attempts = attempts;
    // A request that is not sent may be of any length; the trace keeps what a reply may hold.
    QByteArray line = request.left(kMaxAssembly);
    CutAtCR(line);
    event.request = traceText(line);
    event.reply = traceReply(line, ok ? reply : m_received.left(kMaxAssembly));
    return event;
}

void LinkEngine::startAttempt() {
    if (!m_current.check) {
        if (!m_port.isOpen() && !m_device.isEmpty()) {
            (void)reopenLost();
        }
        if (m_checkDue && m_port.isOpen()) {
            // The meter behind a reopened port is checked before this request goes out: the
            // request waits behind the check.
            Job job = std::move(m_current);
            job.attempt = 0;
            m_current = Job{};
            m_hasCurrent = false;
            m_state = State::Idle;
            busy = false;
            m_queue.insert(std::find_if(m_queue.begin(), m_queue.end(),
                                        [](const Job& queued) { return !queued.check; }),
                           std::move(job));
            startCheck();
            next();
            return;
        }
    }
    if (++m_current.attempt == 1) {
        m_exchangeStart = Clock::now();
        m_exchangeWallMs = QDateTime::currentMSecsSinceEpoch();
    }
    m_state = State::WaitingForReply;
    m_attemptResult = LinkEvent::Result::Ok;
    m_received.clear();
    const bool valid = isValidRequest(m_current.request);
    if (!valid) {
        m_attemptResult = LinkEvent::Result::NotSent;
    }
    if (!valid || !sendRequest(m_current.request)) {
        if (!m_port.isOpen() && platform::serialDeviceMissing(m_device)) {
            // The cable is out: more attempts cannot reach the meter, and retrying would keep
            // the link busy for nothing while it stays out.
            finish({false, {}});
            return;
        }
        attemptFailed();
        return;
    }
    // Only a batch's items wait for their reply this way: a single request is answered as soon
    // as its reply is in, which a window that reads a few values and shows them is waiting for.
    if (m_current.batch) {
        readWhenDue(m_current.request.size() + (checksumDisabled ? 0 : 2));
    }
}

void LinkEngine::receiveReply() {
    const bool complete = m_replyComplete && (checksumDisabled || VerifyChecksum(m_lastReply));
    m_replyTimer.stop();
    if (!m_replyComplete && !m_overflow) {
        m_received = m_rxAssembly; // what came before the time ran out
    }
    // Why the attempt failed, unless the send step has said so already.
    if (m_attemptResult == LinkEvent::Result::Ok && !complete) {
        using R = LinkEvent::Result;
        m_attemptResult = m_gone            ? R::DeviceGone
                          : m_overflow      ? R::TooLong
                          : m_replyComplete ? R::Checksum
                                            : R::Timeout;
    }
    m_replyComplete = false;
    m_overflow = false;
    m_gone = false;
    QByteArray line = m_lastReply;
    CutAtCR(line);

    if (m_state == State::HeldWaiting) {
        m_state = State::Held;
        const LinkEvent event = exchangeEvent(complete, m_heldRequest, line, 1);
        Outcome result{complete, complete ? line : QByteArray()};
        if (m_heldWaiter) {
            m_heldWaiter->set_value(std::move(result));
            m_heldWaiter.reset();
        } else {
            m_heldResult = std::move(result);
            m_heldResultReady = true;
        }
        publish(event);
        return;
    }
    if (complete && replyMatches(m_current.request, line)) {
        ++goodReplies;
        if (m_current.request.startsWith('R') &&
            (m_replyLengths.size() < kKnownReplies || m_replyLengths.contains(m_current.request))) {
            m_replyLengths.insert(m_current.request, m_received.size());
        }
        finish({true, line});
    } else {
        if (complete) {
            m_attemptResult = LinkEvent::Result::Echo;
        }
        attemptFailed();
    }
}

void LinkEngine::attemptFailed() {
    if (m_current.attempt >= kAttempts) {
        finish({false, {}});
        return;
    }
    m_state = State::RetryPause;
    m_retryTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(kRetryPause));
}

} // namespace meterlink
