// Exclusive use of the link for single-attempt exchanges, and the search's probe of a port on a
// port object of its own.

#include "link/LinkEngine.h"
#include "link/SerialLink.h"

#include "link/Protocol.h"

#include <QDateTime>

namespace meterlink {

namespace {

using Clock = std::chrono::steady_clock;

// How the meter's answer to the port search begins.
const QByteArray kModelEcho = readEcho(Parameter::ModelName).toLatin1();

} // namespace

// Acts only while holding. It moves to HeldWaiting and starts the exchange's clock. When the meter
// is stopped or not yet checked, or the write fails, receiveReply runs at once with nothing on the
// wire.
void LinkEngine::heldSend(const QByteArray& request) {
    if (m_state != State::Held) {
        return;
    }
    // Drops an earlier result so heldReceive waits for this request's result.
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

// A ready result is handed over and consumed. When nothing is on the wire, the caller gets an
// empty, failed Outcome at once, so its blocked get() returns. Otherwise the promise waits in
// m_heldWaiter.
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

// Ends the hold job through finish with success. A receiver still waiting is answered with a
// failure first, so its blocked thread wakes.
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

// The probe opens its own port object, so the link's m_port is left as it is. An open failure
// finishes the job with the system's reason, or a fixed text when the reason is empty.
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
    // Discards input already waiting, so old bytes are not taken for the answer.
    m_probePort.clear(QSerialPort::Input);
    // Written with its checksum whatever the checksum setting says.
    static const QByteArray kIdentify = [] {
        const QByteArray request = readRequest(Parameter::ModelName).toLatin1();
        return request + ComputeChecksum(request);
    }();
    // A short write ends the probe. m_probeLast was just cleared, so the job finishes with false.
    if (m_probePort.write(kIdentify) != kIdentify.size()) {
        endProbe();
        return;
    }
    m_probePort.flush();
    m_probeTimer.start(m_current.wait);
}

void LinkEngine::onProbeReadyRead() {
    // The data is read before the state check, so input arriving after the probe ended is still
    // drained.
    const QByteArray data = m_probePort.readAll();
    if (m_state != State::Probing) {
        return;
    }
    m_probeAssembly += data;
    if (!isReplyComplete(m_probeAssembly, false)) {
        return;
    }
    // A complete reply without the model echo is kept and the probe goes on reading. Only one with
    // the echo ends it early.
    m_probeLast = m_probeAssembly;
    m_probeAssembly.clear();
    if (m_probeLast.contains(kModelEcho)) {
        endProbe();
    }
}

void LinkEngine::endProbe() {
    m_probeTimer.stop();
    m_probePort.close();
    m_probePort.clearError();
    // Success means the last complete reply contains the model echo.
    finish({m_probeLast.contains(kModelEcho), {}});
}

// ---------------------------------------------------------------------------------------------
// LinkHold

LinkHold::LinkHold(LinkEngine* engine) : m_engine(engine) {}

LinkHold::~LinkHold() {
    auto* engine = m_engine;
    // Posts the release and does not wait for it to run.
    onEngine(engine, [engine] { engine->release(); });
}

void LinkHold::SendRequest(const QString& request) {
    auto* engine = m_engine;
    // The text is converted to bytes on the caller's thread and moved into the queued call.
    onEngine(engine, [engine, out = wireText(request)] { engine->heldSend(out); });
}

bool LinkHold::ReceiveReply(QString& reply) {
    auto* engine = m_engine;
    auto done = std::make_shared<std::promise<Outcome>>();
    auto result = done->get_future();
    onEngine(engine, [engine, done] { engine->heldReceive(done); });
    // Blocks the calling thread until the engine answers. Called on the engine's own thread, the
    // queued heldReceive could never run. The reply is left unchanged on failure.
    const Outcome outcome = result.get();
    if (outcome.ok) {
        reply = QString::fromLatin1(outcome.reply);
    }
    return outcome.ok;
}

} // namespace meterlink
