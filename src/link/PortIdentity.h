#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace meterlink {

// A USB serial adapter as the system's port list describes it: what stays the same when the
// adapter comes back under another device name.
struct PortIdentity {
    quint16 vendor = 0;
    quint16 product = 0;
    QString serialNumber;

    // Only a USB device with a serial number can be told from another adapter of its make; a
    // built-in UART or a pseudo-terminal has no identity at all.
    [[nodiscard]] bool known() const {
        return (vendor != 0 || product != 0) && !serialNumber.isEmpty();
    }
    friend bool operator==(const PortIdentity&, const PortIdentity&) = default;
};

// The meter behind a port, as read at start-up: its serial number (parameter 34) and its model
// and firmware (parameter 23), the value fields of the replies. A field left empty is not
// compared.
struct MeterIdentity {
    QString serial;
    QString version;
    [[nodiscard]] bool known() const { return !serial.isEmpty() || !version.isEmpty(); }
};

struct SystemPort {
    QString device; // the device path ("/dev/ttyUSB0")
    PortIdentity identity;
};

// Lists the serial ports of the system; the link takes a different one in tests.
using PortLister = std::function<std::vector<SystemPort>()>;
[[nodiscard]] std::vector<SystemPort> systemPorts();

// The identity of a device (given by any path that leads to it), when the list has one.
[[nodiscard]] PortIdentity identityOf(const QString& device, const std::vector<SystemPort>& ports);

// The device through which the adapter of that identity is present now; nothing when none is,
// or when more than one device claims it.
[[nodiscard]] std::optional<QString> deviceWithIdentity(const PortIdentity& identity,
                                                        const std::vector<SystemPort>& ports);

// True when exactly one port of the list has this identity, and the identity is one to follow a
// device by at all.
[[nodiscard]] bool identityUnique(const PortIdentity& identity,
                                  const std::vector<SystemPort>& ports);

// A port the link had open and lost, as it knew it when it opened it.
struct LostPort {
    QString device;
    PortIdentity identity;
    bool identityWasUnique = false; // no other port of the system had its identity then
};

// Where the lost port may be opened again now, if anywhere: its old name, when that name is
// present and the identity behind it is the one it had (or neither has one); otherwise the one
// port that has its identity, when the identity was unique when the port was opened and is
// unique now. Two adapters that share an identity (clones, or a chip with a fixed serial
// number) are never told apart by it.
[[nodiscard]] std::optional<QString> reopenTarget(const LostPort& lost, bool oldNamePresent,
                                                  const std::vector<SystemPort>& ports);

} // namespace meterlink
