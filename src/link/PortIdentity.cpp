/*
 * Recognises a USB serial adapter by vendor, product and serial number, so that a lost port can be
 * followed to a new device name. systemPorts builds the port list, and the lookups match a device
 * by its name or by its resolved link target. reopenTarget prefers the old name while the identity
 * behind it is unchanged. Otherwise it accepts another device only when exactly one port carries
 * the identity, both when the port was opened and now.
 */
#include "link/PortIdentity.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace meterlink {

namespace {

// The path with its links resolved (a /dev/serial/by-id name leads to /dev/ttyUSB0).
QString resolved(const QString& path) {
    // An empty canonical path, as for a path that does not exist, falls back to the path as given.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

std::vector<SystemPort> systemPorts() {
    std::vector<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SystemPort port;
        port.device = info.systemLocation();
        // Without both ids the identity stays empty; with ids but no serial number, known() is
        // false.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            port.identity = {info.vendorIdentifier(), info.productIdentifier(),
                             info.serialNumber()};
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

PortIdentity identityOf(const QString& device, const std::vector<SystemPort>& ports) {
    const QString wanted = resolved(device);
    for (const SystemPort& port : ports) {
        if (port.device == device || resolved(port.device) == wanted) {
            return port.identity;
        }
    }
    return {};
}

std::optional<QString> deviceWithIdentity(const PortIdentity& identity,
                                          const std::vector<SystemPort>& ports) {
    if (!identity.known()) {
        return std::nullopt;
    }
    std::optional<QString> found;
    for (const SystemPort& port : ports) {
        if (port.identity == identity) {
            // A second match makes the identity ambiguous, so no device is returned.
            if (found) {
                return std::nullopt;
            }
            found = port.device;
        }
    }
    return found;
}

bool identityUnique(const PortIdentity& identity, const std::vector<SystemPort>& ports) {
    return deviceWithIdentity(identity, ports).has_value();
}

std::optional<QString> reopenTarget(const LostPort& lost, bool oldNamePresent,
                                    const std::vector<SystemPort>& ports) {
    if (lost.device.isEmpty()) {
        return std::nullopt;
    }
    // Two empty identities compare equal, so a port without an identity can still be reopened
    // under its old name.
    if (oldNamePresent && identityOf(lost.device, ports) == lost.identity) {
        return lost.device;
    }
    if (!lost.identityWasUnique) {
        return std::nullopt;
    }
    const auto back = deviceWithIdentity(lost.identity, ports);
    if (!back || resolved(*back) == resolved(lost.device)) {
        return std::nullopt; // the old name, with another identity behind it now
    }
    return back;
}

} // namespace meterlink
