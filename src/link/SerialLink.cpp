#include "link/SerialLink.h"

#include "link/BlockingCheck.h"
#include "link/LinkEngine.h"
#include "link/Protocol.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>

#include <thread>

Q_LOGGING_CATEGORY(lcLink, "kr420.link", QtWarningMsg)

namespace meterlink {

namespace {

using Clock = std::chrono::steady_clock;

// How often a lost port is looked for while it is away: a stat, and the port list when the
// adapter has an identity to follow it by.
constexpr auto kWatchInterval = std::chrono::milliseconds(250);

// The link's logging category is one more consumer of its events.
class LogSink : public LinkEventSink {
public:
    void linkEvent(const LinkEvent& event) override {
        qCDebug(lcLink).noquote() << traceLine(event);
    }
};

// The meter speaks printable ASCII. Any other character keeps its UTF-8 bytes, which the engine
// refuses to send; Latin-1 would have turned "€" into a "?" that reaches the meter.
QByteArray wireText(const QString& text) {
    return text.toUtf8();
}

template <typename F> void onEngine(LinkEngine* engine, F&& f) {
    QMetaObject::invokeMethod(engine, std::forward<F>(f), Qt::QueuedConnection);
}

Outcome await(LinkEngine* engine, LinkEngine::Job job) {
    Q_ASSERT(QThread::currentThread() != engine->thread());
    auto done = std::make_shared<std::promise<Outcome>>();
    auto result = done->get_future();
    job.done = done;
    onEngine(engine, [engine, job = std::move(job)]() mutable { engine->enqueue(std::move(job)); });
    return result.get();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LinkEngine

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
        if (m_state == State::RetryPause) {
            startAttempt();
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
        job.done->set_value({});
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
    if (m_hasCurrent && m_current.done) {
        m_current.done->set_value({});
    }
    m_hasCurrent = false;
    for (auto& job : m_queue) {
        job.done->set_value({});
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
            if (m_stopped && !m_current.check) {
                refuseCurrent();
                break;
            }
            busy = true;
            m_current.attempt = 0;
            startAttempt();
            return;
        }
    }
}

void LinkEngine::finish(Outcome outcome) {
    m_replyTimer.stop();
    m_retryTimer.stop();
    const bool exchange = m_hasCurrent && m_current.kind == Job::Kind::Command;
    const LinkEvent event =
        exchange ? exchangeEvent(outcome.ok, m_current.request, outcome.reply, m_current.attempt)
                 : LinkEvent{};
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

void LinkEngine::portLost() {
    if (m_lost || m_device.isEmpty()) {
        return;
    }
    m_lost = true;
    publishPort(LinkEvent::Kind::PortLost, m_device);
    m_watchTimer.start();
}

void LinkEngine::watchLostPort() {
    if (!m_lost || m_port.isOpen()) {
        m_watchTimer.stop();
        return;
    }
    if (m_state == State::Probing || m_stopped) {
        return; // the port search may be talking to that very device
    }
    // The meter behind it is checked with the next request, before that request goes out.
    (void)reopenLost();
}

void LinkEngine::reportReopenFailure() {
    // A device that is back but will not open (another program took it, its modes changed) is
    // said once for each reason; one that is still away says nothing.
    if (platform::serialDeviceMissing(m_device)) {
        m_reopenError.clear();
        return;
    }
    if (m_openError != m_reopenError) {
        m_reopenError = m_openError;
        LinkEvent event;
        event.kind = LinkEvent::Kind::PortOpenFailed;
        event.wallMs = QDateTime::currentMSecsSinceEpoch();
        event.device = m_device;
        event.error = m_openError;
        event.reopen = true;
        publish(event);
    }
}

void LinkEngine::configure(QSerialPort& port, const QString& device) {
    port.setPortName(device);
    port.setBaudRate(QSerialPort::Baud115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

bool LinkEngine::openLinkPort(const QString& device) {
    if (m_port.isOpen()) {
        m_port.close();
    }
    m_device = device;
    if (device.isEmpty()) {
        m_openError = QStringLiteral("no port chosen");
        return false;
    }
    // A pulled adapter: opening it would only make and remove a lock file for nothing, four
    // times an exchange while the cable is out.
    if (platform::serialDeviceMissing(device)) {
        m_openError = QStringLiteral("No such file or directory");
        return false;
    }
    configure(m_port, device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        qCDebug(lcLink) << "cannot open" << device << m_port.errorString();
        m_openError = m_port.errorString();
        m_port.clearError();
        return false;
    }
    // A pseudo-terminal or a bare UART may not have modem lines; that is not an error here.
    m_port.setRequestToSend(false);
    m_port.clearError();
    const std::vector<SystemPort> ports = m_lister();
    m_identity = identityOf(device, ports);
    m_identityUnique = identityUnique(m_identity, ports);
    m_lost = false;
    m_reopenError.clear();
    m_watchTimer.stop();
    publishPort(LinkEvent::Kind::PortOpened, device);
    return true;
}

void LinkEngine::onPortError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError) {
        return;
    }
    // A pulled cable shows as a resource error, or as read or write errors (EIO) on the open
    // device; either way the port is closed so its notifier cannot spin, and the next request
    // reopens it.
    const bool lost = error == QSerialPort::ResourceError ||
                      error == QSerialPort::DeviceNotFoundError ||
                      error == QSerialPort::PermissionError || error == QSerialPort::ReadError ||
                      error == QSerialPort::WriteError;
    // A failed open reports its error here too; that is no loss of an open port.
    if (!lost || !m_port.isOpen()) {
        return;
    }
    qCDebug(lcLink) << "port error:" << m_port.errorString();
    // Close outside the port's own signal handling; the device is reopened as soon as it is
    // back, or by the next request.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_port.close();
            m_port.clearError();
            portLost();
            if (m_state == State::WaitingForReply || m_state == State::HeldWaiting) {
                m_gone = true;
                receiveReply();
            }
        },
        Qt::QueuedConnection);
}

bool LinkEngine::sendRequest(const QByteArray& request) {
    // The reply timeout runs from before the write.
    m_replyTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(kReplyTimeout));
    m_replyComplete = false;
    m_rxAssembly.clear();
    m_lastReply.clear();
    m_received.clear();
    if (!m_port.isOpen()) {
        m_replyTimer.stop();
        if (platform::serialDeviceMissing(m_device)) {
            m_attemptResult = LinkEvent::Result::DeviceGone;
            portLost();
        } else {
            m_attemptResult = LinkEvent::Result::PortError;
        }
        return false;
    }
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
    const QByteArray out = checksumDisabled ? request : request + ComputeChecksum(request);
    if (!writeToPort(out)) {
        m_replyTimer.stop();
        m_attemptResult = LinkEvent::Result::PortError;
        return false;
    }
    wireBytes += out.size();
    return true;
}

bool LinkEngine::writeToPort(const QByteArray& out) {
    // A request nearly always fits the driver's buffer whole. Written straight to the device it
    // costs this thread no wake-ups for the port's write notifier, which the port would switch on
    // and off again for every request. What the system does not take at once, and any error,
    // goes through the port as before (after anything the port still holds, to keep the order).
    qint64 done = 0;
    if (m_port.bytesToWrite() == 0) {
        done = std::max<qint64>(
            0, platform::writeSerialNow(m_port.handle(), out.constData(), out.size()));
    }
    if (done == out.size()) {
        return true;
    }
    const QByteArray rest = out.mid(done);
    if (m_port.write(rest) != rest.size()) {
        return false;
    }
    // After a short write the device's buffer is full: the port's notifier sends the rest as it
    // drains. Writing again at once would only meet a full buffer, which the port reports as an
    // error.
    if (done == 0) {
        m_port.flush();
    }
    return true;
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
    }
}

void LinkEngine::onReadyRead() {
    const QByteArray data = m_port.readAll();
    if (m_state != State::WaitingForReply && m_state != State::HeldWaiting) {
        return; // nobody is waiting: late or unsolicited bytes are dropped
    }
    if (m_replyComplete) {
        return;
    }
    wireBytes += data.size();
    m_rxAssembly += data;
    const bool overflow = m_rxAssembly.size() > kMaxAssembly;
    if (!overflow && !isReplyComplete(m_rxAssembly, checksumDisabled)) {
        return;
    }
    // No reply is that long: a failed attempt now, not a buffer that grows until the timeout.
    m_overflow = overflow;
    m_lastReply = overflow ? QByteArray() : m_rxAssembly;
    m_received = m_rxAssembly;
    m_rxAssembly.clear();
    m_replyComplete = !overflow;
    // Anything after the reply is dropped as it comes, and the next request clears the input.
    receiveReply();
}

void LinkEngine::onReplyTimeout() {
    if (m_state == State::WaitingForReply || m_state == State::HeldWaiting) {
        receiveReply();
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

void LinkEngine::heldSend(const QByteArray& request) {
    if (m_state != State::Held) {
        return;
    }
    m_heldResultReady = false;
    m_state = State::HeldWaiting;
    m_heldRequest = request;
    m_exchangeStart = Clock::now();
    m_exchangeWallMs = QDateTime::currentMSecsSinceEpoch();
    m_attemptResult = LinkEvent::Result::Ok;
    if (m_stopped || m_checkDue) {
        // A meter that is not known to be the one of the start gets nothing.
        m_attemptResult = LinkEvent::Result::NotSent;
        receiveReply();
        return;
    }
    if (!sendRequest(request)) {
        receiveReply();
    }
}

void LinkEngine::heldReceive(OutcomePromise done) {
    if (m_heldResultReady) {
        m_heldResultReady = false;
        done->set_value(std::move(m_heldResult));
        return;
    }
    if (m_state != State::HeldWaiting) {
        done->set_value({});
        return;
    }
    m_heldWaiter = std::move(done);
}

void LinkEngine::release() {
    if (m_state != State::Held && m_state != State::HeldWaiting) {
        return;
    }
    if (m_heldWaiter) {
        m_heldWaiter->set_value({});
        m_heldWaiter.reset();
    }
    m_heldResultReady = false;
    finish({true, {}});
}

void LinkEngine::startProbe() {
    if (m_probePort.isOpen()) {
        m_probePort.close();
    }
    configure(m_probePort, m_current.device);
    if (!m_probePort.open(QIODevice::ReadWrite)) {
        const QString error = m_probePort.errorString();
        m_probePort.clearError();
        finish({false, {}, error.isEmpty() ? QStringLiteral("cannot be opened") : error});
        return;
    }
    m_state = State::Probing;
    m_probeAssembly.clear();
    m_probeLast.clear();
    m_probePort.clear(QSerialPort::Input);
    // Written with its checksum whatever the checksum setting says.
    static const QByteArray kIdentify = QByteArrayLiteral("R 059\r43");
    if (m_probePort.write(kIdentify) != kIdentify.size()) {
        endProbe();
        return;
    }
    m_probePort.flush();
    m_probeTimer.start(m_current.wait);
}

void LinkEngine::onProbeReadyRead() {
    const QByteArray data = m_probePort.readAll();
    if (m_state != State::Probing) {
        return;
    }
    m_probeAssembly += data;
    if (!isReplyComplete(m_probeAssembly, false)) {
        return;
    }
    m_probeLast = m_probeAssembly;
    m_probeAssembly.clear();
    if (m_probeLast.contains("R 59")) {
        endProbe();
    }
}

void LinkEngine::endProbe() {
    m_probeTimer.stop();
    m_probePort.close();
    m_probePort.clearError();
    finish({m_probeLast.contains("R 59"), {}});
}

// ---------------------------------------------------------------------------------------------
// LinkHold

LinkHold::LinkHold(LinkEngine* engine) : m_engine(engine) {}

LinkHold::~LinkHold() {
    auto* engine = m_engine;
    onEngine(engine, [engine] { engine->release(); });
}

void LinkHold::SendRequest(const QString& request) {
    auto* engine = m_engine;
    onEngine(engine, [engine, out = wireText(request)] { engine->heldSend(out); });
}

bool LinkHold::ReceiveReply(QString& reply) {
    auto* engine = m_engine;
    auto done = std::make_shared<std::promise<Outcome>>();
    auto result = done->get_future();
    onEngine(engine, [engine, done] { engine->heldReceive(done); });
    const Outcome outcome = result.get();
    if (outcome.ok) {
        reply = QString::fromLatin1(outcome.reply);
    }
    return outcome.ok;
}

// ---------------------------------------------------------------------------------------------
// SerialLink

SerialLink::SerialLink()
    : m_thread(std::make_unique<QThread>()), m_engine(new LinkEngine),
      m_log(std::make_unique<LogSink>()) {
    m_thread->setObjectName(QStringLiteral("serial link"));
    m_engine->attach(m_log.get());
    m_engine->moveToThread(m_thread.get());
    m_thread->start();
}

SerialLink::~SerialLink() {
    // The engine goes with its thread: deferred deletions run when the thread finishes.
    auto* engine = m_engine;
    QMetaObject::invokeMethod(
        engine,
        [engine] {
            engine->abortAll();
            engine->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void SerialLink::shutdown() {
    auto* engine = m_engine;
    QMetaObject::invokeMethod(
        engine, [engine] { engine->abortAll(); }, Qt::BlockingQueuedConnection);
}

bool SerialLink::SendCommand(const QString& request, QString& reply) {
    checkNotBlockingUi("SerialLink::SendCommand");
    LinkEngine::Job job;
    job.kind = LinkEngine::Job::Kind::Command;
    job.request = wireText(request);
    const Outcome outcome = await(m_engine, std::move(job));
    reply = outcome.ok ? QString::fromLatin1(outcome.reply) : QString();
    return outcome.ok;
}

QString SerialLink::replyTo(const QString& request) {
    QString reply;
    (void)SendCommand(request, reply);
    return reply;
}

bool SerialLink::SendSetting(const QString& request, QString& reply) {
    const bool ok = SendCommand(request, reply);
    PauseMs(std::chrono::duration_cast<std::chrono::milliseconds>(kSettlePause));
    PauseMs(std::chrono::duration_cast<std::chrono::milliseconds>(kSettlePause));
    return ok;
}

void SerialLink::PauseMs(std::chrono::milliseconds duration) {
    checkNotBlockingUi("SerialLink::PauseMs");
    std::this_thread::sleep_for(duration);
}

bool SerialLink::openPort(const QString& device, QString* error) {
    LinkEngine::Job job;
    job.kind = LinkEngine::Job::Kind::Open;
    job.device = device;
    const Outcome outcome = await(m_engine, std::move(job));
    if (error != nullptr) {
        *error = outcome.error;
    }
    return outcome.ok;
}

void SerialLink::closePort() {
    LinkEngine::Job job;
    job.kind = LinkEngine::Job::Kind::Close;
    (void)await(m_engine, std::move(job));
}

bool SerialLink::probe(const QString& device, std::chrono::milliseconds wait, QString* openError) {
    checkNotBlockingUi("SerialLink::probe");
    LinkEngine::Job job;
    job.kind = LinkEngine::Job::Kind::Probe;
    job.device = device;
    job.wait = wait;
    const Outcome outcome = await(m_engine, std::move(job));
    if (openError != nullptr) {
        *openError = outcome.error;
    }
    return outcome.ok;
}

std::unique_ptr<LinkHold> SerialLink::hold() {
    checkNotBlockingUi("SerialLink::hold");
    LinkEngine::Job job;
    job.kind = LinkEngine::Job::Kind::Hold;
    (void)await(m_engine, std::move(job));
    return std::make_unique<LinkHold>(m_engine);
}

void SerialLink::attach(LinkEventSink& sink) {
    m_engine->attach(&sink);
}

void SerialLink::detach(LinkEventSink& sink) {
    m_engine->detach(&sink);
}

void SerialLink::setPortLister(PortLister lister) {
    auto* engine = m_engine;
    QMetaObject::invokeMethod(
        engine,
        [engine, lister = std::move(lister)]() mutable {
            engine->setPortLister(std::move(lister));
        },
        Qt::BlockingQueuedConnection);
}

void SerialLink::setChecksumDisabled(bool disabled) {
    m_engine->checksumDisabled = disabled;
}

bool SerialLink::ChecksumDisabled() const {
    return m_engine->checksumDisabled;
}

bool SerialLink::LinkBusy() const {
    return m_engine->busy;
}

long long SerialLink::goodReplies() const {
    return m_engine->goodReplies;
}

long long SerialLink::bytesOnWire() const {
    return m_engine->wireBytes;
}

} // namespace meterlink
