#pragma once

#include "link/LinkEvent.h"

#include <QString>

namespace meterlink {

// The link's condition as a technician sees it, built from the link's events alone.
struct LinkHealthSnapshot {
    enum class State {
        NotOpen,   // no port yet, or closed
        Open,      // the port is open, no exchange has ended since
        Connected, // the last exchange was answered
        NoAnswer,  // exchanges fail on an open port
        PortLost,  // the device is gone; it is reopened as soon as it is back
        // The reopened port leads to another meter, or to none that answers: nothing is asked
        // until the user chooses.
        OtherMeter,
    };
    State state = State::NotOpen;
    QString device;          // the device in use, or waited for
    QString followedFrom;    // the name the device had before it came back under another one
    bool followable = false; // the device has a USB identity to follow it by
    // PortLost: the device is back but would not open, with the system's reason.
    QString reopenFailed;
    QString reopenError;
    qint64 noAnswerSinceMs = 0; // NoAnswer: when the first failed exchange began
    int failedSince = 0;        // NoAnswer: failed exchanges since the last answered one
    QString otherSerial;        // OtherMeter: the serial number read, empty when none was

    // Since the start.
    long long exchanges = 0;
    long long retries = 0;  // attempts beyond the first
    long long failures = 0; // exchanges that ended without a valid reply
};

// Folds the link's events into a snapshot. Plain code: the caller keeps it on one thread or
// under a lock.
class LinkHealth {
public:
    void apply(const LinkEvent& event);
    [[nodiscard]] const LinkHealthSnapshot& snapshot() const { return m_snapshot; }

private:
    void exchangeEnded(const LinkEvent& event);

    LinkHealthSnapshot m_snapshot;
};

// "Connected", "No answer since 14:03:22 (3 failed exchanges)", "Port lost: waiting for
// ttyUSB0", "Port lost: ttyUSB0 is back but cannot be opened", ...
[[nodiscard]] QString stateText(const LinkHealthSnapshot& health);
// "Exchanges 1200, retries 3, failures 1".
[[nodiscard]] QString countersText(const LinkHealthSnapshot& health);
// The port as the user knows it: "COM3 (ttyUSB0)", with the name it had when it came back
// under another one ("COM3 (ttyUSB1, was ttyUSB0)"). Number 0: the device name alone.
[[nodiscard]] QString portText(int number, const LinkHealthSnapshot& health);

} // namespace meterlink
