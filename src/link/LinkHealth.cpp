/*
 * Folds the link's events, one at a time, into a LinkHealthSnapshot and formats that snapshot for
 * display. apply dispatches on the event kind. Port events set the device, the name it was
 * followed from, and any failed reopen. Exchange events go to exchangeEnded, which keeps the
 * counters and moves the state between Connected, NoAnswer and PortLost. The text functions only
 * read the snapshot.
 */
#include "link/LinkHealth.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace meterlink {

namespace {

using State = LinkHealthSnapshot::State;

// Keeps the last path element: "/dev/ttyUSB0" gives "ttyUSB0".
QString shortName(const QString& device) {
    return QFileInfo(device).fileName();
}

} // namespace

void LinkHealth::apply(const LinkEvent& event) {
    auto& h = m_snapshot;
    using K = LinkEvent::Kind;
    switch (event.kind) {
    case K::Exchange:
        exchangeEnded(event);
        break;
    case K::PortOpened:
        // The same name as before means the device opened where a PortFollowed already put it, so
        // followedFrom is kept.
        if (event.device != h.device) {
            h.followedFrom.clear(); // a port the user chose, not the lost one come back
        }
        h.state = State::Open;
        h.device = event.device;
        h.followable = event.followable;
        // An opened port starts with no failure count and no reopen failure.
        h.failedSince = 0;
        h.reopenFailed.clear();
        h.reopenError.clear();
        break;
    case K::PortOpenFailed:
        // Before any port is open, a failed open names the device tried. While the port is lost,
        // only the link's own reopen attempts are recorded. Other failures leave the snapshot as
        // it is.
        if (h.state == State::NotOpen) {
            h.device = event.device;
        } else if (h.state == State::PortLost && event.reopen) {
            h.reopenFailed = event.device;
            h.reopenError = event.error;
        }
        break;
    case K::PortLost:
        // A new loss drops any reopen failure left from an earlier one.
        h.device = event.device;
        h.reopenFailed.clear();
        h.reopenError.clear();
        if (h.state != State::OtherMeter) { // stopped stays stopped until the user chooses
            h.state = State::PortLost;
        }
        break;
    case K::OtherMeter:
        h.state = State::OtherMeter;
        h.device = event.device;
        h.otherSerial = event.reply;
        break;
    case K::MeterAccepted:
        // Open rather than Connected: Connected waits until an exchange is answered.
        h.state = State::Open;
        h.failedSince = 0;
        break;
    case K::PortFollowed:
        // Only the names change; the state stays as it was.
        h.followedFrom = event.previous;
        h.device = event.device;
        break;
    case K::PortClosed:
        // The device and the counters are kept, so the last port can still be shown.
        h.state = State::NotOpen;
        break;
    }
}

void LinkHealth::exchangeEnded(const LinkEvent& event) {
    auto& h = m_snapshot;
    ++h.exchanges;
    // Attempts beyond the first: 3 attempts add 2. max keeps 0 or 1 attempts from subtracting.
    h.retries += std::max(0, event.attempts - 1);
    using R = LinkEvent::Result;
    if (event.result == R::Ok) {
        // A good reply sets Connected before the OtherMeter check below, so it leaves OtherMeter
        // as well.
        h.state = State::Connected;
        h.failedSince = 0;
        return;
    }
    // Every failure is counted, even those that leave the state unchanged.
    ++h.failures;
    if (h.state == State::OtherMeter) {
        return; // stopped stays stopped until the user chooses
    }
    switch (event.result) {
    case R::NotSent:
        return; // the meter never saw it: it says nothing about the link
    case R::DeviceGone:
    case R::PortError:
        h.state = State::PortLost;
        return;
    default:
        break;
    }
    if (h.state == State::PortLost) {
        return; // an exchange that was on the wire as the device went
    }
    // The first failure after any other state records its start time and resets the count, which
    // the increment then makes 1. Three failures in a row give failedSince 3 and the start time of
    // the first.
    if (h.state != State::NoAnswer) {
        h.state = State::NoAnswer;
        h.noAnswerSinceMs = event.wallMs;
        h.failedSince = 0;
    }
    ++h.failedSince;
}

QString stateText(const LinkHealthSnapshot& h) {
    switch (h.state) {
    case State::NotOpen:
        return QStringLiteral("Not connected");
    case State::Open:
        return QStringLiteral("Port open");
    case State::Connected:
        return QStringLiteral("Connected");
    case State::NoAnswer:
        // Singular only for exactly one: "1 failed exchange", "2 failed exchanges".
        return QStringLiteral("No answer since %1 (%2 failed exchange%3)")
            .arg(QDateTime::fromMSecsSinceEpoch(h.noAnswerSinceMs).toString(u"hh:mm:ss"))
            .arg(h.failedSince)
            .arg(h.failedSince == 1 ? QString() : QStringLiteral("s"));
    case State::PortLost:
        // A device that is back but would not open is reported instead of the waiting text.
        if (!h.reopenFailed.isEmpty()) {
            return QStringLiteral("Port lost: %1 is back but cannot be opened")
                .arg(shortName(h.reopenFailed));
        }
        return QStringLiteral("Port lost: waiting for ") + shortName(h.device);
    case State::OtherMeter:
        return QStringLiteral("Another meter is connected (serial %1); readings stopped")
            .arg(h.otherSerial.isEmpty() ? QStringLiteral("not read") : h.otherSerial);
    }
    return {};
}

QString countersText(const LinkHealthSnapshot& h) {
    return QStringLiteral("Exchanges %1, retries %2, failures %3")
        .arg(h.exchanges)
        .arg(h.retries)
        .arg(h.failures);
}

QString portText(int number, const LinkHealthSnapshot& h) {
    QString name = shortName(h.device);
    if (!h.followedFrom.isEmpty()) {
        name += QStringLiteral(", was ") + shortName(h.followedFrom);
    }
    // A number of 0 or below means no port number is known. Number 5 with device "ttyUSB1" gives
    // "COM5 (ttyUSB1)".
    if (number <= 0) {
        return name;
    }
    return QStringLiteral("COM%1 (%2)").arg(number).arg(name);
}

} // namespace meterlink
