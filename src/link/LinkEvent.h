#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace meterlink {

// Something that happened on the link: one exchange as it ended, or a change of its port.
// The link reports each one once, from its own thread, to every consumer attached to it (the
// logging category, the trace, the status line). Texts are ready to show: passwords masked,
// control characters written out.
struct LinkEvent {
    enum class Kind {
        Exchange,
        PortOpened,
        PortOpenFailed,
        PortLost,
        PortFollowed, // the lost device came back under another name and is used there
        PortClosed,
        // After a reopen the meter's serial number or identity was not the one of the start (or
        // could not be read): the link takes no requests until the user chooses. `reply` holds
        // the serial number read, empty when none was.
        OtherMeter,
        MeterAccepted, // the user took the meter behind the port: requests go out again
    };
    // How an exchange ended; a failed one gives the reason of its last attempt.
    enum class Result {
        Ok,
        Timeout,    // no complete reply within the reply time
        Checksum,   // the reply's checksum is wrong
        Echo,       // the reply does not echo the request's letter and number, or is malformed
        TooLong,    // more bytes than any reply has
        DeviceGone, // the device disappeared (a pulled cable)
        PortError,  // the port could not be opened or written
        NotSent,    // the request is not valid and was never written
    };

    Kind kind = Kind::Exchange;
    Result result = Result::Ok;
    qint64 wallMs = 0; // when it began, milliseconds since the epoch
    std::chrono::microseconds duration{0};
    int attempts = 0;
    QString request;  // without CR and checksum
    QString reply;    // the reply line; for a failure what the last attempt received, if anything
    QString device;   // port events: the device; PortFollowed: its new name
    QString previous; // PortFollowed: the name it had
    bool followable = false; // PortOpened: the device has a USB identity to follow it by
    QString error;           // PortOpenFailed: the system's reason
    bool reopen = false;     // PortOpenFailed: the lost device is back, tried by the link itself

    [[nodiscard]] bool ok() const { return result == Result::Ok; }
};

// "timeout", "checksum", ... ("ok" for a good exchange).
[[nodiscard]] QString resultText(LinkEvent::Result result);

// The columns of a trace row, in the order of the trace window and the trace file.
enum class TraceColumn { Time, Request, Reply, Attempts, Duration, Result };
inline constexpr int kTraceColumns = 6;
[[nodiscard]] QStringList traceColumnTitles();
// One field of a row; the time with the date when `withDate`.
[[nodiscard]] QString traceField(const LinkEvent& event, TraceColumn column, bool withDate);
// A row as one line of a trace file or a saved trace: the fields separated by tabs.
[[nodiscard]] QString traceLine(const LinkEvent& event);
[[nodiscard]] QString traceHeaderLine();

// A consumer of the link's events. linkEvent is called on the link's thread for every event,
// in order; it must return quickly and must not call back into the link.
class LinkEventSink {
public:
    virtual ~LinkEventSink() = default;
    virtual void linkEvent(const LinkEvent& event) = 0;
};

} // namespace meterlink
