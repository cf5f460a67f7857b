/*
 * Gives callers on conversation threads blocking access to a LinkEngine that runs on a thread this
 * class starts itself. Each blocking call builds a LinkEngine::Job, posts it to the engine's
 * thread through onEngine, and waits on a promise that the engine sets when the job ends; a batch
 * waits in the same way on a promise of all its replies. Set-up and teardown go through blocking
 * queued calls, so they take effect on the engine's own thread before the caller goes on. The
 * checksum flag and the counters are instead read and written directly from the caller's thread.
 */
#include "link/SerialLink.h"

#include "link/BlockingCheck.h"
#include "link/LinkEngine.h"
#include "link/Protocol.h"

#include <QThread>

#include <thread>

namespace meterlink {

namespace {

// The link's logging category is one more consumer of its events.
class LogSink : public LinkEventSink {
public:
    // Runs on the link's thread for every event. noquote keeps the trace line's text as it is,
    // without the quotes and escapes a QString would otherwise get.
    void linkEvent(const LinkEvent& event) override {
        qCDebug(lcLink).noquote() << traceLine(event);
    }
};

// Posts one job and blocks until the engine sets its promise. The assertion catches a call made on
// the engine's own thread, which would wait for a job that could never run.
Outcome await(LinkEngine* engine, LinkEngine::Job job) {
    Q_ASSERT(QThread::currentThread() != engine->thread());
    // Shared between this frame and the job. The future is taken before the job moves away,
    // because the promise goes with the job.
    auto done = std::make_shared<std::promise<Outcome>>();
    auto result = done->get_future();
    job.done = done;
    onEngine(engine, [engine, job = std::move(job)]() mutable { engine->enqueue(std::move(job)); });
    return result.get();
}

} // namespace

// The log sink is attached before the thread starts, so it gets the first event. moveToThread
// comes before start, so the engine's queued calls run on m_thread from the beginning.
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
    // Blocking, so every pending job is failed before quit. Without this, a caller still waiting
    // in await could wait for a promise that is never set.
    onEngine(
        engine,
        [engine] {
            engine->abortAll();
            engine->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

// Unlike the destructor, this keeps the engine and its thread; only the exchanges are failed.
void SerialLink::shutdown() {
    auto* engine = m_engine;
    onEngine(
        engine, [engine] { engine->abortAll(); }, Qt::BlockingQueuedConnection);
}

// The reply's raw bytes are decoded as Latin-1. On failure the reply is set to empty, so a text
// from an earlier call never stays in it.
bool SerialLink::SendCommand(const QString& request, QString& reply) {
    checkNotBlockingUi("SerialLink::SendCommand");
    LinkEngine::Job job;
    job.kind = LinkEngine::Job::Kind::Command;
    job.request = wireText(request);
    const Outcome outcome = await(m_engine, std::move(job));
    reply = outcome.ok ? QString::fromLatin1(outcome.reply) : QString();
    return outcome.ok;
}

// An empty list returns at once, with no trip to the engine thread. Otherwise the engine fills
// batch->replies and sets the batch's own promise; reserve sizes that list for one reply per item.
BatchReplies SerialLink::SendBatch(BatchItems items) {
    checkNotBlockingUi("SerialLink::SendBatch");
    if (items.empty()) {
        return {};
    }
    Q_ASSERT(QThread::currentThread() != m_engine->thread());
    auto batch = std::make_shared<LinkEngine::Batch>();
    batch->items = std::move(items);
    batch->replies.reserve(batch->items.size());
    auto done = std::make_shared<std::promise<BatchReplies>>();
    auto result = done->get_future();
    batch->done = std::move(done);
    LinkEngine::Job job;
    job.kind = LinkEngine::Job::Kind::Command;
    job.batch = std::move(batch);
    auto* engine = m_engine;
    onEngine(engine, [engine, job = std::move(job)]() mutable { engine->enqueue(std::move(job)); });
    return result.get();
}

// The result of the exchange is dropped, so here a failed exchange and an empty reply look the
// same.
QString SerialLink::replyTo(const QString& request) {
    QString reply;
    (void)SendCommand(request, reply);
    return reply;
}

// The pauses also run after a failed exchange: 2 × 100 ms, so the call takes at least 200 ms
// longer than the exchange.
bool SerialLink::SendSetting(const QString& request, QString& reply) {
    const bool ok = SendCommand(request, reply);
    PauseMs(std::chrono::duration_cast<std::chrono::milliseconds>(kSettlePause));
    PauseMs(std::chrono::duration_cast<std::chrono::milliseconds>(kSettlePause));
    return ok;
}

// Only the calling thread sleeps; the engine thread goes on serving other callers.
void SerialLink::PauseMs(std::chrono::milliseconds duration) {
    checkNotBlockingUi("SerialLink::PauseMs");
    std::this_thread::sleep_for(duration);
}

// The engine's error text is copied even on success, so a caller's old error string is
// overwritten.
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

// Returns only after the engine has answered the Hold job; only then does the caller get the
// LinkHold object.
std::unique_ptr<LinkHold> SerialLink::hold() {
    checkNotBlockingUi("SerialLink::hold");
    LinkEngine::Job job;
    job.kind = LinkEngine::Job::Kind::Hold;
    (void)await(m_engine, std::move(job));
    return std::make_unique<LinkHold>(m_engine);
}

// attach and detach call the engine directly from the caller's thread, without going through
// onEngine.
void SerialLink::attach(LinkEventSink& sink) {
    m_engine->attach(&sink);
}

void SerialLink::detach(LinkEventSink& sink) {
    m_engine->detach(&sink);
}

// Blocking, so every exchange that starts after this returns uses the new lister.
void SerialLink::setPortLister(PortLister lister) {
    auto* engine = m_engine;
    onEngine(
        engine,
        [engine, lister = std::move(lister)]() mutable {
            engine->setPortLister(std::move(lister));
        },
        Qt::BlockingQueuedConnection);
}

// Written from the caller's thread, without posting to the engine; the three readers below read
// engine fields in the same way.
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
