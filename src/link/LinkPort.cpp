// The link's port: opening it, writing a request, assembling the reply as it comes, and noticing
// when the device goes away and comes back.

#include "link/LinkEngine.h"

#include "link/Protocol.h"
#include "platform/Platform.h"

#include <QDateTime>

#include <algorithm>
#include <thread>
#include <utility>

namespace meterlink {

namespace {

// One character at 115200 baud with a start and a stop bit.
constexpr auto kCharacterTime = std::chrono::nanoseconds(1'000'000'000LL * 10 / 115200);

} // namespace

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
    // The port's read notification can come after the next request has cleared the input it
    // was for: the port then reads nothing and takes that for an error. A device that is still
    // there and not hung up has lost nothing; the port is only told to go on reading.
    const bool readFailed = error == QSerialPort::ReadError || error == QSerialPort::ResourceError;
    if (readFailed && !platform::serialDeviceMissing(m_device) &&
        platform::serialDeviceUp(m_port.handle())) {
        qCDebug(lcLink) << "read notification without input:" << m_port.errorString();
        m_port.clearError();
        onEngine(
            this,
            [this] {
                if (m_port.isOpen()) {
                    onReadyRead(); // nothing to take but the port's reading started again
                }
            },
            Qt::QueuedConnection);
        return;
    }
    qCDebug(lcLink) << "port error:" << m_port.errorString();
    // Close outside the port's own signal handling; the device is reopened as soon as it is
    // back, or by the next request.
    onEngine(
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
    // Stale input goes, from the driver and from the port's own buffer alike.
    m_port.clear(QSerialPort::Input);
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

void LinkEngine::readWhenDue(qsizetype requestBytes) {
    const auto known = m_replyLengths.constFind(m_current.request);
    if (known == m_replyLengths.cend() || m_state != State::WaitingForReply) {
        return;
    }
    // A reply comes off the line a chunk at a time, and waking for each chunk costs more than
    // the reply. The request and a reply as long as the last one take this long at line speed;
    // what has not come by then is waited for as usual. A few characters' slack lets a reply
    // that was on time be whole when it is read; more costs every exchange time for little.
    constexpr qsizetype kSlack = 3;
    std::this_thread::sleep_for(kCharacterTime * (requestBytes + *known + kSlack));
    char buffer[kMaxAssembly + 1];
    const qint64 got = platform::readSerialNow(m_port.handle(), buffer, sizeof buffer);
    if (got > 0) {
        const bool outer = std::exchange(m_readingNow, true);
        takeInput(QByteArray(buffer, static_cast<qsizetype>(got)));
        m_readingNow = outer;
    }
}

void LinkEngine::onReadyRead() {
    takeInput(m_port.readAll());
}

void LinkEngine::takeInput(const QByteArray& data) {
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

} // namespace meterlink
