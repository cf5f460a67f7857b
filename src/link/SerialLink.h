#pragma once

#include "link/LinkBatch.h"
#include "link/LinkEvent.h"
#include "link/PortIdentity.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

class QThread;

namespace meterlink {

class LinkEngine;

// Exclusive use of the link for single-attempt exchanges: while a hold exists no other
// exchange reaches the wire. Each SendRequest is followed by one ReceiveReply.
class LinkHold {
public:
    explicit LinkHold(LinkEngine* engine);
    ~LinkHold();
    LinkHold(const LinkHold&) = delete;
    LinkHold& operator=(const LinkHold&) = delete;

    // Writes the request (with its checksum unless checksums are off) and arms the reply timer.
    void SendRequest(const QString& request);
    // Waits for the reply to the last SendRequest; on success sets the reply line.
    [[nodiscard]] bool ReceiveReply(QString& reply);

private:
    LinkEngine* m_engine = nullptr;
};

// The one owner of the meter's serial port. It runs on its own thread and puts one exchange
// on the wire at a time; callers on conversation threads use the blocking calls below.
// None of the blocking calls may be made from the user-interface thread.
class SerialLink : public Exchanges {
public:
    SerialLink();
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // One validated exchange with up to four attempts. The request ends with CR. On success
    // `reply` is the reply line without CR and checksum; on failure it is empty.
    [[nodiscard]] bool SendCommand(const QString& request, QString& reply) override;
    // The requests one after the other, each exactly as by SendCommand (its attempts, checks and
    // trace row), with one wait of the caller for all of them. A request another conversation
    // makes meanwhile goes out after the item on the wire; the batch carries on after it.
    [[nodiscard]] BatchReplies SendBatch(BatchItems items);
    // The reply line of one SendCommand; empty when the exchange failed.
    [[nodiscard]] QString replyTo(const QString& request);
    // SendCommand followed by two 100 ms pauses, so the meter has time to act on a write.
    [[nodiscard]] bool SendSetting(const QString& request, QString& reply);
    // Sleeps the calling conversation; the link stays free for others meanwhile.
    static void PauseMs(std::chrono::milliseconds duration);

    // Opens the link's port at 115200 baud, 8N1, no handshake, RTS off. Later exchanges
    // reopen the same device by themselves if it was lost. A failed open sets `error` to the
    // system's reason, when given.
    [[nodiscard]] bool openPort(const QString& device, QString* error = nullptr);
    void closePort();

    // Writes the meter-identity request to a device on a separate port object and reports
    // whether the meter answered within `wait` (it stops as soon as the answer is in). A device
    // that would not open sets `openError` to the system's reason; one that opened leaves it
    // empty.
    [[nodiscard]] bool probe(const QString& device, std::chrono::milliseconds wait,
                             QString* openError = nullptr);

    // Exclusive use of the link for SendRequest/ReceiveReply pairs.
    [[nodiscard]] std::unique_ptr<LinkHold> hold();

    void setChecksumDisabled(bool disabled);
    [[nodiscard]] bool ChecksumDisabled() const;
    // True while an exchange owns the port.
    [[nodiscard]] bool LinkBusy() const;

    // Fails every pending and later exchange; used when the program ends.
    void shutdown();

    // Every exchange as it ends and every change of the port go to the attached consumers, on
    // the link's thread (the logging category "kr420.link" is one, always attached). Consumers
    // may come and go at any time; once detach returns, the consumer is not called again.
    void attach(LinkEventSink& sink);
    void detach(LinkEventSink& sink);
    // How the link lists the system's ports to follow a USB adapter that comes back under
    // another name; tests give their own list.
    void setPortLister(PortLister lister);

    // The meter a reopened port must lead to. After every reopen the meter's serial number and
    // identity are read again before any other request; another meter, or none that answers,
    // stops the link (an OtherMeter event): every exchange fails without reaching the wire until
    // useThisMeter or an openPort. An empty identity checks nothing.
    void setExpectedMeter(MeterIdentity meter);
    // The user takes the meter behind the port as it is: exchanges go out again.
    void useThisMeter();

    // Number of bytes written and read by the link; used by benchmarks.
    [[nodiscard]] long long bytesOnWire() const;
    // Exchanges so far that ended with a valid reply (for measurements).
    [[nodiscard]] long long goodReplies() const;

private:
    std::unique_ptr<QThread> m_thread;
    LinkEngine* m_engine = nullptr; // lives on m_thread
    std::unique_ptr<LinkEventSink> m_log;
};

} // namespace meterlink
