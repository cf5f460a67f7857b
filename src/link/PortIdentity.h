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

} // namespace meterlink
