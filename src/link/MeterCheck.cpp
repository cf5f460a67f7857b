// The link after a lost port: where it may be opened again, and the check that the meter behind
// it is still the one the program started with.

#include "link/LinkEngine.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "platform/Platform.h"

#include <QDateTime>

#include <algorithm>

namespace meterlink {

namespace {

// What the meter is asked after a reopen: what the start-up read of it.
const QByteArray kSerialRequest = readRequest(Parameter::SerialNumber).toLatin1();
const QByteArray kVersionRequest = readRequest(Parameter::FirmwareVersion).toLatin1();

QString fieldOf(const Outcome& outcome) {
    return valueField(QString::fromLatin1(outcome.reply)).trimmed();
}

} // namespace

bool LinkEngine::reopenLost() {
    if (m_device.isEmpty() || m_stopped) {
        return false;
    }
    const bool present = !platform::serialDeviceMissing(m_device);
    if (!present) {
        m_reopenError.clear(); // a device that comes back is told about afresh
    }
    // The port list is asked only when it can decide something: it is slow to make.
    const std::vector<SystemPort> ports =
        present || m_identityUnique ? m_lister() : std::vector<SystemPort>{};
    const auto target = reopenTarget({m_device, m_identity, m_identityUnique}, present, ports);
    if (!target) {
        return false;
    }
    if (*target != m_device) {
        LinkEvent event;
        event.kind = LinkEvent::Kind::PortFollowed;
        event.wallMs = QDateTime::currentMSecsSinceEpoch();
        event.previous = m_device;
        event.device = *target;
        publish(event);
    }
    if (!openLinkPort(*target)) {
        if (*target == m_device) {
            reportReopenFailure(); // back, but something stands in the way: say what
        }
        return false;
    }
    m_checkDue = m_expected.known();
    return true;
}

bool LinkEngine::checkQueued() const {
    return (m_hasCurrent && m_current.check) ||
           std::any_of(m_queue.begin(), m_queue.end(), [](const Job& job) { return job.check; });
}

void LinkEngine::startCheck() {
    if (!m_checkDue || m_stopped || m_state != State::Idle || m_hasCurrent || !m_port.isOpen() ||
        checkQueued()) {
        return;
    }
    const auto read = [this](const QByteArray& request, bool serial) {
        Job job;
        job.kind = Job::Kind::Command;
        job.request = request;
        job.check = true;
        job.then = [this, serial](const Outcome& outcome) { checkRead(outcome, serial); };
        return job;
    };
    m_queue.push_front(read(kVersionRequest, false));
    m_queue.push_front(read(kSerialRequest, true));
}

void LinkEngine::checkRead(const Outcome& outcome, bool serial) {
    if (serial) {
        m_checkedSerialOk = outcome.ok;
        m_checkedSerial = outcome.ok ? fieldOf(outcome) : QString();
        return;
    }
    if (!m_checkDue || m_stopped) {
        return; // the user chose a port meanwhile
    }
    if (!m_port.isOpen()) {
        return; // lost again: checked when it is back
    }
    m_checkDue = false;
    const bool serialSame =
        m_expected.serial.isEmpty() || (m_checkedSerialOk && m_checkedSerial == m_expected.serial);
    const bool versionSame =
        m_expected.version.isEmpty() || (outcome.ok && fieldOf(outcome) == m_expected.version);
    if (!serialSame || !versionSame) {
        stopForOtherMeter(m_checkedSerialOk ? m_checkedSerial : QString());
    }
}

void LinkEngine::stopForOtherMeter(const QString& serial) {
    m_stopped = true;
    LinkEvent event;
    event.kind = LinkEvent::Kind::OtherMeter;
    event.wallMs = QDateTime::currentMSecsSinceEpoch();
    event.device = m_device;
    event.reply = serial;
    publish(event);
}

void LinkEngine::refuseCurrent() {
    const OutcomePromise done = std::move(m_current.done);
    m_current = Job{};
    m_hasCurrent = false;
    if (done) {
        done->set_value({});
    }
}

void LinkEngine::acceptMeter() {
    if (!m_stopped && !m_checkDue) {
        return;
    }
    m_stopped = false;
    m_checkDue = false;
    std::erase_if(m_queue, [](const Job& job) { return job.check; });
    publishPort(LinkEvent::Kind::MeterAccepted, m_device);
    next();
}

// ---------------------------------------------------------------------------------------------
// SerialLink

void SerialLink::setExpectedMeter(MeterIdentity meter) {
    auto* engine = m_engine;
    onEngine(
        engine,
        [engine, meter = std::move(meter)]() mutable {
            engine->setExpectedMeter(std::move(meter));
        },
        Qt::QueuedConnection);
}

void SerialLink::useThisMeter() {
    auto* engine = m_engine;
    onEngine(engine, [engine] { engine->acceptMeter(); });
}

} // namespace meterlink
